#!/usr/bin/python3
"""Waits for something on a private X display, from the server's own events.

Usage: x_wait.py [--alive PID]... [--limit SECONDS] -- CHECK [ARG]...

Runs CHECK at once and again after every batch of changes the X server
reports, until CHECK exits 0; its output is then passed on. The changes
watched are those of the root window (a window manager names itself there and
keeps its list of windows and the active one there), and the structure and
properties of every window below it, client windows in their frames included
(names, types, allowed actions). A window's change is seen from the moment it
exists: each new window is watched, and CHECK runs after the watch is in place.

Ends with 0 when CHECK passed; 1 when a process given with --alive ended
first (CHECK is run once more after it ended, so a state it reached on its
way out still counts); 2 when nothing passed CHECK within the limit, which only
ends a hung run (90 s unless given: inside the tests' own limits, so the test
still says what it waited for); 3 when the display cannot be opened; 4 when
this helper itself fails, so that no fault of its own reads as an answer.
"""

import ctypes
import os
import select
import subprocess
import sys
import time
import traceback

PROPERTY_CHANGE_MASK = 1 << 22
SUBSTRUCTURE_NOTIFY_MASK = 1 << 19
CREATE_NOTIFY, MAP_NOTIFY, REPARENT_NOTIFY = 16, 19, 21
# In Xlib's XEvent union, the window a Create, Map or Reparent event is about
# sits after type, serial, send_event, display and the parent or event window.
WINDOW_OFFSET = 40

xlib = ctypes.CDLL("libX11.so.6")
xlib.XOpenDisplay.restype = ctypes.c_void_p
xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
xlib.XDefaultRootWindow.restype = ctypes.c_ulong
xlib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
xlib.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
xlib.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
xlib.XConnectionNumber.argtypes = [ctypes.c_void_p]
xlib.XPending.argtypes = [ctypes.c_void_p]
xlib.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
xlib.XQueryTree.argtypes = [
    ctypes.c_void_p,
    ctypes.c_ulong,
    ctypes.POINTER(ctypes.c_ulong),
    ctypes.POINTER(ctypes.c_ulong),
    ctypes.POINTER(ctypes.POINTER(ctypes.c_ulong)),
    ctypes.POINTER(ctypes.c_uint),
]
xlib.XFree.argtypes = [ctypes.c_void_p]
ERROR_HANDLER = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)
# A window that is gone before it is watched is no error: it changes nothing.
ignore_errors = ERROR_HANDLER(lambda display, error: 0)
xlib.XSetErrorHandler.argtypes = [ERROR_HANDLER]


def parse(argv):
    alive, limit = [], 90.0
    while argv and argv[0] != "--":
        option, value, argv = argv[0], argv[1], argv[2:]
        if option == "--alive":
            alive.append(int(value))
        elif option == "--limit":
            limit = float(value)
        else:
            sys.exit(f"x_wait.py: unknown option {option}")
    if len(argv) < 2:
        sys.exit(__doc__)
    return alive, limit, argv[1:]


def watch(display, window):
    xlib.XSelectInput(display, window, PROPERTY_CHANGE_MASK | SUBSTRUCTURE_NOTIFY_MASK)


def watch_tree(display, window):
    watch(display, window)
    root, parent = ctypes.c_ulong(), ctypes.c_ulong()
    kids, count = ctypes.POINTER(ctypes.c_ulong)(), ctypes.c_uint()
    if xlib.XQueryTree(display, window, root, parent, kids, count):
        below = [kids[i] for i in range(count.value)]
        if kids:
            xlib.XFree(kids)
        for kid in below:
            watch_tree(display, kid)


def passes(check):
    run = subprocess.run(check, stdout=subprocess.PIPE, check=False)
    if run.returncode == 0:
        sys.stdout.buffer.write(run.stdout)
        return True
    return False


def main():
    alive, limit, check = parse(sys.argv[1:])
    xlib.XSetErrorHandler(ignore_errors)
    display = xlib.XOpenDisplay(None)
    if not display:
        print(f"x_wait.py: cannot open display {os.environ.get('DISPLAY')}", file=sys.stderr)
        return 3
    watch_tree(display, xlib.XDefaultRootWindow(display))
    # The server has taken every watch before CHECK first looks.
    xlib.XSync(display, 0)
    ends = {}
    for pid in alive:
        try:
            ends[os.pidfd_open(pid)] = pid
        except ProcessLookupError:
            ends[-1 - pid] = pid
    connection = xlib.XConnectionNumber(display)
    event = ctypes.create_string_buffer(192)
    deadline = time.monotonic() + limit
    while True:
        if passes(check):
            return 0
        gone = [pid for fd, pid in ends.items() if fd < 0]
        if gone:
            print(f"x_wait.py: process {gone[0]} ended while waiting for: {' '.join(check)}", file=sys.stderr)
            return 1
        while not xlib.XPending(display):
            left = deadline - time.monotonic()
            if left <= 0:
                print(f"x_wait.py: nothing passed in {limit:g} s: {' '.join(check)}", file=sys.stderr)
                return 2
            ready, _, _ = select.select([connection] + [fd for fd in ends if fd >= 0], [], [], left)
            ended = [fd for fd in ready if fd in ends]
            for fd in ended:
                pid = ends.pop(fd)
                ends[-1 - pid] = pid
                os.close(fd)
            if ended:
                break
        new = False
        while xlib.XPending(display):
            xlib.XNextEvent(display, event)
            kind = ctypes.c_int.from_buffer(event).value
            if kind in (CREATE_NOTIFY, MAP_NOTIFY, REPARENT_NOTIFY):
                watch(display, ctypes.c_ulong.from_buffer(event, WINDOW_OFFSET).value)
                new = True
        if new:
            xlib.XSync(display, 0)


if __name__ == "__main__":
    try:
        sys.exit(main())
    except Exception:  # any fault of this helper
        traceback.print_exc()
        sys.exit(4)
