#!/usr/bin/python3
"""A player who only listens: plays the running game from what AT-SPI shows.

Finds the game on the accessibility bus, reads the board as the table a
screen reader reads, and plays a level with the stored solution's keys,
pressed on the keyboard. After every key it waits for the report the game
tells on the keeper's square, reads the whole board again and checks it
against the rules: the board before and the key give the board after, the
report and the boxes left. The level's first board must be the one the level
tool shows. The level ends in the result box, read and closed with Enter.

Usage: listening_player.py CRATORY_LEVELS SOLUTIONS LEVEL [NEXT_LEVEL]
  Plays LEVEL, the level the game shows at start; with NEXT_LEVEL, checks
  after the result box that the board shown is that level's start.
Exit status 0 when every check passed; 1, with the reason, when one failed.
"""

import subprocess
import sys
import warnings

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

# Debian's bindings mark the interface getters deprecated, with no
# replacement in this version.
warnings.filterwarnings("ignore", category=DeprecationWarning)

ROWS, COLS = 14, 16
NAMES = {
    "墙": "#",
    "地板": "-",
    "目标": ".",
    "箱子": "$",
    "目标上的箱子": "*",
    "搬运工": "@",
    "目标上的搬运工": "+",
}
STEPS = {"l": (0, -1, "向左走"), "r": (0, 1, "向右走"), "u": (-1, 0, "向上走"), "d": (1, 0, "向下走")}
KEYS = {"l": "Left", "u": "Up", "r": "Right", "d": "Down", "Return": "Return"}
# Each wait handles one event at a time and gives up after this many: far
# more than any key raises (a handful), so only a game that stopped telling
# runs out of them. A wait with no event at all ends at the hang guard.
MAX_EVENTS_PER_WAIT = 5000
HANG_GUARD_MS = 60000


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


class Bus:
    """The events the game sends, queued in the order they come."""

    def __init__(self):
        self.queue = []
        self.listener = Atspi.EventListener.new(self._heard)
        for kind in (
            "object:property-change:accessible-description",
            "object:property-change:accessible-name",
            "object:state-changed:focused",
            "object:children-changed",
            "window:activate",
            "window:create",
            "focus:",
        ):
            self.listener.register(kind)
        self.context = GLib.MainContext.default()

    def _heard(self, event):
        self.queue.append(event)

    def wait(self, what, matches):
        """Handles events until one matches; returns it."""
        for _ in range(MAX_EVENTS_PER_WAIT):
            while self.queue:
                event = self.queue.pop(0)
                if matches(event):
                    return event
            hung = []
            guard = GLib.timeout_add(HANG_GUARD_MS, lambda: hung.append(True) or False)
            self.context.iteration(True)
            if hung:
                raise Failure(f"no event at all while waiting for {what}")
            GLib.source_remove(guard)
        raise Failure(f"{MAX_EVENTS_PER_WAIT} events came and none was {what}")

    def drain(self):
        while self.context.iteration(False):
            pass
        self.queue.clear()


def find_game(bus):
    desktop = Atspi.get_desktop(0)

    def game():
        for i in range(desktop.get_child_count()):
            app = desktop.get_child_at_index(i)
            if app is None:
                continue
            for j in range(app.get_child_count()):
                frame = app.get_child_at_index(j)
                if frame is not None and frame.get_name().startswith("Cratory V"):
                    return app, frame
        return None

    found = game()
    if found is None:
        bus.wait("the game's window", lambda e: game() is not None)
        found = game()
    app, frame = found
    # Every read goes to the game: nothing is answered from what was read before.
    app.set_cache_mask(Atspi.Cache.NONE)
    return frame


def children(node):
    return [node.get_child_at_index(i) for i in range(node.get_child_count())]


def descendants(node):
    for child in children(node):
        if child is not None:
            yield child
            yield from descendants(child)


def find_role(node, role):
    if node.get_role() == role:
        return node
    if node.get_role() == Atspi.Role.TABLE_CELL:
        return None
    for child in children(node):
        if child is not None:
            found = find_role(child, role)
            if found is not None:
                return found
    return None


def check_frame(frame):
    """The parts around the board carry names, and nothing else stands between."""
    toolbar = find_role(frame, Atspi.Role.TOOL_BAR)
    check(toolbar is not None and toolbar.get_name() == "工具栏", "the tool bar is not named 工具栏")
    commands = [(c.get_role_name(), c.get_name()) for c in children(toolbar)]
    expected = ["选关", "开始", "撤销", "声音", "更新", "帮助", "关于", "退出"]
    check(
        [name for _, name in commands] == expected,
        f"the tool bar holds {commands}, not the eight commands alone",
    )
    status = find_role(frame, Atspi.Role.STATUS_BAR)
    check(status is not None and status.get_name() == "状态栏", "the status bar is not named 状态栏")
    check(status.get_child_count() == 2, "the status bar does not hold its two panels")


def table_of(frame):
    table = find_role(frame, Atspi.Role.TABLE)
    check(table is not None, "the board is no table: a screen reader hears a picture")
    check(table.get_name() == "棋盘", f"the board is named {table.get_name()!r}")
    t = table.get_table_iface()
    check(t is not None, "the board has no table interface")
    check(
        (t.get_n_rows(), t.get_n_columns()) == (ROWS, COLS),
        f"the board is {t.get_n_rows()} x {t.get_n_columns()}, not {ROWS} x {COLS}",
    )
    return table


def read_board(table):
    """The board as text, one line a row, from the cells' names and states."""
    t = table.get_table_iface()
    rows = []
    for r in range(ROWS):
        line = ""
        for c in range(COLS):
            cell = t.get_accessible_at(r, c)
            name = cell.get_name()
            visible = cell.get_state_set().contains(Atspi.StateType.VISIBLE)
            if name == "":
                check(not visible, f"cell ({r + 1}, {c + 1}) is shown but has no name")
                line += "_"
            else:
                check(name in NAMES, f"cell ({r + 1}, {c + 1}) is named {name!r}")
                check(visible, f"cell ({r + 1}, {c + 1}) ({name}) is hidden")
                line += NAMES[name]
        rows.append(line)
    return rows


def keeper_of(board):
    found = [(r, c) for r in range(ROWS) for c in range(COLS) if board[r][c] in "@+"]
    check(len(found) == 1, f"{len(found)} keepers on the board")
    return found[0]


def boxes_left(board):
    return sum(line.count("$") for line in board)


def apply_rules(board, key):
    """The board after the key, the report's first part, and the moves made."""
    dr, dc, walk = STEPS[key.lower()]
    cells = [list(line) for line in board]
    r, c = keeper_of(board)

    def at(row, col):
        return cells[row][col] if 0 <= row < ROWS and 0 <= col < COLS else "#"

    t = at(r + dr, c + dc)
    if t in "-.":
        what = walk
    elif t in "$*" and at(r + 2 * dr, c + 2 * dc) in "-.":
        what = "推箱子"
        beyond = at(r + 2 * dr, c + 2 * dc)
        cells[r + 2 * dr][c + 2 * dc] = "*" if beyond == "." else "$"
        t = "." if t == "*" else "-"
    else:
        return board, "走不动", 0
    cells[r + dr][c + dc] = "+" if t == "." else "@"
    cells[r][c] = "." if cells[r][c] == "+" else "-"
    return ["".join(line) for line in cells], what, 1


def level_start(levels_tool, level):
    shown = subprocess.run(
        [levels_tool, "show", str(level)], check=True, capture_output=True, text=True
    ).stdout.splitlines()
    return shown[-ROWS:]


def press(key):
    """A real key press on the focused window, as the keyboard makes it."""
    subprocess.run(["xdotool", "key", "--clearmodifiers", KEYS[key]], check=True)


def is_report(event):
    return (
        event.type == "object:property-change:accessible-description"
        and event.source.get_role() == Atspi.Role.TABLE_CELL
    )


def describes(table, text):
    def matches(event):
        return table.get_description() == text

    return matches


def play(bus, table, levels_tool, level, solution):
    board = read_board(table)
    start = level_start(levels_tool, level)
    check(board == start, f"level {level} reads\n" + "\n".join(board) + "\nnot\n" + "\n".join(start))
    check(
        table.get_description() == f"当前是第{level}关，你的移动步数为0",
        f"the board's description reads {table.get_description()!r}",
    )
    moves = 0
    for i, key in enumerate(solution):
        expected, what, moved = apply_rules(board, key)
        moves += moved
        press(key.lower())
        event = bus.wait(f"the report of key {i + 1} ({key})", is_report)
        cell = event.source
        report = cell.get_description()
        want = f"{what}，还有{boxes_left(expected)}个箱子不在目标上"
        check(report == want, f"key {i + 1} ({key}): told {report!r}, not {want!r}")
        board = read_board(table)
        check(
            board == expected,
            f"key {i + 1} ({key}): the board reads\n" + "\n".join(board) + "\nnot\n" + "\n".join(expected),
        )
        index = cell.get_index_in_parent()
        check(
            divmod(index, COLS) == keeper_of(board),
            f"key {i + 1}: the report is on cell {index}, not on the keeper's square",
        )
        check(
            cell.get_state_set().contains(Atspi.StateType.FOCUSED),
            f"key {i + 1}: the keeper's square is not the current cell",
        )
        if boxes_left(board) > 0:
            check(
                table.get_description() == f"当前是第{level}关，你的移动步数为{moves}",
                f"key {i + 1}: the board's description reads {table.get_description()!r}",
            )
        print(f"key {i + 1} {key}: {report}")
    check(boxes_left(board) == 0, f"the solution of level {level} left boxes off the targets")
    return moves


def result_box(bus, frame):
    """Waits for the result box and gives its text."""

    def box():
        app = frame.get_application()
        for w in children(app):
            if w is not None and w.get_name() == "Cratory" and w.get_role() in (
                Atspi.Role.DIALOG,
                Atspi.Role.ALERT,
            ):
                return w
        return None

    found = box()
    if found is None:
        bus.wait("the result box", lambda e: box() is not None)
        found = box()
    texts = [n.get_name() for n in descendants(found) if n.get_role() == Atspi.Role.LABEL]
    texts = [t for t in texts if t]
    check(len(texts) == 1, f"the result box shows the texts {texts}")
    text = texts[0]
    print(f"result box: {text!r}")
    return found, text


def main():
    levels_tool, solutions_file, level = sys.argv[1], sys.argv[2], int(sys.argv[3])
    next_level = int(sys.argv[4]) if len(sys.argv) > 4 else None
    solutions = {}
    with open(solutions_file, encoding="utf-8") as f:
        for line in f:
            if line.strip() and not line.startswith(";"):
                fields = line.split("\t")
                solutions[int(fields[0])] = fields[1]
    Atspi.init()
    bus = Bus()
    try:
        frame = find_game(bus)
        check_frame(frame)
        table = table_of(frame)
        # A key into a wall first: refused, and told so.
        keys = ("r" if level == 1 else "") + solutions[level]
        moves = play(bus, table, levels_tool, level, keys)
        box, text = result_box(bus, frame)
        check(
            text.startswith("最好步数:") and f"您的步数:{moves}" in text,
            f"the result box reads {text!r}",
        )
        if next_level is not None:
            press("Return")
            want = f"当前是第{next_level}关，你的移动步数为0"
            bus.wait(f"level {next_level}", describes(table, want))
            board = read_board(table)
            start = level_start(levels_tool, next_level)
            check(board == start, "after the result box the board reads\n" + "\n".join(board))
            print(f"level {next_level} follows")
    except Failure as failure:
        print(f"FAIL: {failure}")
        return 1
    print(f"PASS: level {level} played by ear")
    return 0


if __name__ == "__main__":
    sys.exit(main())
