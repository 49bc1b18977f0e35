#!/usr/bin/env python3
"""Draws every level of a level file on one PNG, ten to a row, numbered.

usage: contact_sheet.py LEVELS.txt OUT.png [CELL_PIXELS]

Uses the game's 30x30 sprites from resources/images when they are there
(any format ImageMagick reads), plain colours otherwise. Needs `convert`.
"""
import os
import subprocess
import sys

ROWS, COLS = 14, 16
SPRITES = {'_': 'black', '#': 'qiang', '-': 'diban', '$': 'ybox', '*': 'rbox',
           '.': 'boxok', '@': 'pushd1'}
COLOURS = {'_': (20, 20, 24), '#': (120, 72, 48), '-': (214, 206, 186),
           '$': (222, 160, 40), '*': (70, 170, 70), '.': (220, 70, 70),
           '@': (40, 90, 220)}
DIGITS = {  # 3x5 bitmap digits
    '0': '111101101101111', '1': '010110010010111', '2': '111001111100111',
    '3': '111001111001111', '4': '101101111001001', '5': '111100111001111',
    '6': '111100111101111', '7': '111001010010010', '8': '111101111101111',
    '9': '111101111001111'}


def read_levels(path):
    lines = open(path, encoding='utf-8').read().splitlines()
    levels, i = [], 0
    while i < len(lines):
        line = lines[i]
        if not line or line.startswith(';'):
            i += 1
            continue
        levels.append((line, lines[i + 1:i + 1 + ROWS]))
        i += ROWS + 1
    return levels


def read_ppm(data):
    # binary P6 from `convert ... ppm:-`
    parts, pos = [], 0
    while len(parts) < 4:
        while data[pos:pos + 1].isspace():
            pos += 1
        if data[pos:pos + 1] == b'#':
            pos = data.index(b'\n', pos)
            continue
        end = pos
        while not data[end:end + 1].isspace():
            end += 1
        parts.append(data[pos:end])
        pos = end
    w, h = int(parts[1]), int(parts[2])
    pix = data[pos + 1:]
    return w, h, [[tuple(pix[(y * w + x) * 3:(y * w + x) * 3 + 3]) for x in range(w)]
                  for y in range(h)]


def load_tiles(image_dir, cell):
    tiles = {}
    for ch, name in SPRITES.items():
        tile = None
        for ext in ('png', 'bmp'):
            path = os.path.join(image_dir, name + '.' + ext)
            if os.path.exists(path):
                data = subprocess.run(['convert', path, '-resize', f'{cell}x{cell}!', 'ppm:-'],
                                      check=True, capture_output=True).stdout
                tile = read_ppm(data)[2]
                break
        if tile is None:
            c = COLOURS[ch]
            tile = [[c] * cell for _ in range(cell)]
            if ch in '$*':  # a darker rim tells a box from floor
                d = tuple(v // 2 for v in c)
                for k in range(cell):
                    tile[0][k] = tile[-1][k] = tile[k][0] = tile[k][-1] = d
        tiles[ch] = tile
    return tiles


def main():
    levels_path, out_path = sys.argv[1], sys.argv[2]
    cell = int(sys.argv[3]) if len(sys.argv) > 3 else 12
    here = os.path.dirname(os.path.abspath(__file__))
    tiles = load_tiles(os.path.join(here, '..', 'resources', 'images'), cell)
    levels = read_levels(levels_path)
    per_row = int(os.environ.get('SHEET_PER_ROW', '10'))
    label_h, gap = 9, 4
    lw, lh = COLS * cell, ROWS * cell
    cols = min(per_row, len(levels))
    rows_n = (len(levels) + per_row - 1) // per_row
    width = cols * (lw + gap) + gap
    height = rows_n * (lh + label_h + gap) + gap
    img = [[(255, 255, 255)] * width for _ in range(height)]
    for n, (name, grid) in enumerate(levels):
        ox = gap + (n % per_row) * (lw + gap)
        oy = gap + (n // per_row) * (lh + label_h + gap)
        label = name[3:] if name.upper().startswith('BOX') else name
        for k, ch in enumerate(label):
            bits = DIGITS.get(ch)
            if not bits:
                continue
            for b, on in enumerate(bits):
                if on == '1':
                    y, x = oy + 1 + b // 3, ox + k * 4 + b % 3
                    img[y][x] = (0, 0, 0)
        for r in range(ROWS):
            row = grid[r] if r < len(grid) else ''
            for c in range(COLS):
                ch = row[c] if c < len(row) else '_'
                tile = tiles.get(ch, tiles['_'])
                for y in range(cell):
                    dst = img[oy + label_h + r * cell + y]
                    dst[ox + c * cell:ox + (c + 1) * cell] = tile[y]
    header = f'P6 {width} {height} 255\n'.encode()
    body = bytes(v for row in img for px in row for v in px)
    subprocess.run(['convert', 'ppm:-', out_path], input=header + body, check=True)


if __name__ == '__main__':
    main()
