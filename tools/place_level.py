#!/usr/bin/env python3
"""Puts a hand-made level in its slot of the built-in set, or notes the class
of the generated ones.

    place_level.py N HANDMADE.txt LEVELS.txt SOLUTIONS.txt
    place_level.py notes REPORT.tsv LEVELS.txt

HANDMADE.txt holds the levels drawn by hand, in the text format of the level
file: for each, its comment lines (the first names its idea), a line
"; solution<TAB>KEYS<TAB>PROOF" with its solution and what it is proven
fewest in (moves, pushes or best), then "BOX<N>" and its 14 rows. Level N's
block in LEVELS.txt, with the comment lines just above it, gives way to the
hand-made one, and its line in SOLUTIONS.txt to the solution. The slot and
swap steps of scripts/make-levels.sh come first; a hand-made level is placed
after them, so that a level drawn by hand is kept exactly as drawn.
"""
import re
import sys

ROWS = 14


def blocks(lines):
    """(first line of the comments above, BOX line index, n) for each level."""
    out = []
    for i, line in enumerate(lines):
        m = re.fullmatch(r'BOX(\d+)', line)
        if not m:
            continue
        start = i
        while start > 0 and lines[start - 1].startswith(';'):
            start -= 1
        out.append((start, i, int(m.group(1))))
    return out


def handmade_level(path, n):
    lines = open(path, encoding='utf-8').read().split('\n')
    for start, at, number in blocks(lines):
        if number != n:
            continue
        comments = lines[start:at]
        solution = [c for c in comments if c.startswith('; solution\t')]
        if not solution or not comments or comments[0] == solution[0]:
            sys.exit(f'{path}: BOX{n} wants an idea comment and a solution line above it')
        keys, proof = solution[0].split('\t')[1:3]
        if proof not in ('moves', 'pushes', 'best'):
            sys.exit(f'{path}: BOX{n}: unknown proof {proof!r}')
        ideas = [c for c in comments if c is not solution[0]]
        # The level file has no code for the keeper on a target: the target
        # would be lost, and the set would break its own rules only later.
        if any('+' in row for row in lines[at + 1:at + 1 + ROWS]):
            sys.exit(f'{path}: BOX{n}: the keeper starts on a target (+), which the '
                     f'level file cannot hold')
        return ideas + lines[at:at + 1 + ROWS], keys, proof
    sys.exit(f'{path}: no BOX{n}')


def class_note(row):
    """The comment for a generated level, from its row of the report."""
    cls, orders = row[6], row[7]
    solving, _, every = orders.partition('/')
    if cls == 'idea':
        return (f'; generated; needs an idea: no order of one trip per box solves it '
                f'({row[1]} boxes)')
    if cls == 'forced':
        return (f'; generated; forced order: {solving} of {every} orders of one trip per box '
                f'solve it')
    if cls == 'cleanup':
        return (f'; generated; clean-up: {solving} of {every} orders of one trip per box solve '
                f'it, no idea needed')
    return '; generated; class not measured within the budget'


def notes(report_path, levels_path):
    """Every level without a comment of its own gets one saying its class as
    the report measured it; the hand-made ones keep the idea they carry."""
    rows = {}
    for line in open(report_path, encoding='utf-8'):
        cells = line.rstrip('\n').split('\t')
        if cells[0].isdigit() and len(cells) >= 8:
            rows[int(cells[0])] = cells
    lines = open(levels_path, encoding='utf-8').read().split('\n')
    for start, at, n in reversed(blocks(lines)):
        own = start < at and start > 0 and lines[start - 1] == ''
        generated = own and lines[start].startswith('; generated;')
        if own and not generated:
            continue
        if n == 1:
            note = '; the first lesson, as given: four boxes, each pushed straight home'
        elif n in rows:
            note = class_note(rows[n])
        else:
            continue
        lines[start if generated else at:at] = [note]
    open(levels_path, 'w', encoding='utf-8').write('\n'.join(lines))


def main():
    if len(sys.argv) == 4 and sys.argv[1] == 'notes':
        notes(sys.argv[2], sys.argv[3])
        return
    if len(sys.argv) != 5:
        sys.exit(__doc__)
    n = int(sys.argv[1])
    block, keys, proof = handmade_level(sys.argv[2], n)
    levels_path, solutions_path = sys.argv[3], sys.argv[4]
    lines = open(levels_path, encoding='utf-8').read().split('\n')
    found = [b for b in blocks(lines) if b[2] == n]
    if not found:
        sys.exit(f'{levels_path}: no BOX{n}')
    start, at, _ = found[0]
    # The comments above a level are its own only when a blank line or
    # another level's rows come before them; a file-level comment stays.
    if start > 0 and lines[start - 1] != '':
        start = at
    lines[start:at + 1 + ROWS] = block
    open(levels_path, 'w', encoding='utf-8').write('\n'.join(lines))
    solutions = open(solutions_path, encoding='utf-8').read().split('\n')
    key = f'{n}\t'
    at = [i for i, s in enumerate(solutions) if s.startswith(key)]
    if not at:
        sys.exit(f'{solutions_path}: no line for level {n}')
    solutions[at[0]] = f'{n}\t{keys}\t{proof}'
    open(solutions_path, 'w', encoding='utf-8').write('\n'.join(solutions))
    print(f'{n}\thand-made\t{proof}')


if __name__ == '__main__':
    main()
