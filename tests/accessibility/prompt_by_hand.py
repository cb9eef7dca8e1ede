"""The editor in a person's hands on a desktop with a window manager: hits drawn with the mouse,
Clear beat chosen from the Edit menu with the mouse, and the prompt answered with one click on the
top cell of the column. The accessibility bus tells where everything is and reads the result back:
the whole column is empty, the hit beside it stays, and the prompt stood off the grid and the
control bar's controls while it waited."""
import subprocess
import sys
import time

import pyatspi

from bus_client import check, children, find, pump, role, run_client, states

COLUMN = 12  # beat 2: under the middle of the window, where a prompt near the top would stand
HITS = [(0, COLUMN), (5, COLUMN), (12, COLUMN), (24, COLUMN)]
BESIDE = (3, COLUMN + 2)


def xdotool(*args):
    subprocess.run(["xdotool"] + [str(a) for a in args], check=True)


def extents(acc):
    e = acc.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return e.x, e.y, e.width, e.height


def overlaps(a, b):
    ax, ay, aw, ah = a
    bx, by, bw, bh = b
    return ax < bx + bw and bx < ax + aw and ay < by + bh and by < ay + ah


def framed(caption_start, seconds=10):
    """Waits until the window manager has put its frame around the window whose caption starts so."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^" + caption_start],
                               capture_output=True, text=True).stdout.split()
        for window in found:
            extents_set = subprocess.run(["xprop", "-id", window, "_NET_FRAME_EXTENTS"],
                                         capture_output=True, text=True).stdout
            if "=" in extents_set:
                return True
        pump(0.1)
    return False


def settled(acc, seconds=10):
    """Waits until `acc` stays where it is for a second: the window manager maximizes the frame after
    framing it, and every place moves with it."""
    deadline = time.monotonic() + seconds
    last, since = None, time.monotonic()
    while time.monotonic() < deadline:
        now = extents(acc)
        if now != last:
            last, since = now, time.monotonic()
        elif time.monotonic() - since >= 1.0:
            return True
        pump(0.1)
    return False


def click(acc):
    x, y, w, h = extents(acc)
    xdotool("mousemove", "--sync", x + w // 2, y + h // 2)
    xdotool("click", 1)


def checked(cell):
    return "checked" in states(cell)


def menu_item(parent, name):
    """The item `name` of a menu bar or an open menu (names as Qt gives them, blanks trimmed)."""
    for child in children(parent):
        if child is None:
            continue
        if role(child) == "menu item" and child.name.strip() == name:
            return child
        # An item's popup is its child.
        found = menu_item(child, name)
        if found is not None:
            return found
    return None


def window_named(app, name):
    for top in children(app):
        if top is not None and top.name == name:
            return top
    return None


def answer_clear_beat_with_one_click(frame, windows):
    app = frame.parent
    grid = find(frame, "table", "Pattern #1  - Untitled")
    table = grid.queryTable()
    cell = table.getAccessibleAt
    check(framed("Kelvorama Professional  - ") and settled(grid), "the frame is not framed or keeps moving")

    for line, step in HITS + [BESIDE]:
        click(cell(line, step))
    check(pump(5, lambda: all(checked(cell(l, s)) for l, s in HITS + [BESIDE])),
          "the clicks did not draw every hit")

    # Edit > Clear beat, with the mouse.
    bar = next(c for c in children(frame) if c is not None and role(c) == "menu bar")
    click(menu_item(bar, "Edit"))
    check(pump(5, lambda: menu_item(bar, "Clear beat") is not None
                   and "showing" in states(menu_item(bar, "Clear beat"))), "the Edit menu did not open")
    click(menu_item(bar, "Clear beat"))
    check(pump(5, lambda: window_named(app, "Clear Beat") is not None), "no Clear Beat prompt came up")
    prompt = window_named(app, "Clear Beat")
    if prompt is not None:
        check(not overlaps(extents(prompt), extents(grid)), "the prompt covers the grid")
        controls = windows["control bar"]
        covered = [c.name for c in children(controls) if c is not None and overlaps(extents(prompt), extents(c))]
        check(not covered, "the prompt covers the control bar's %r" % covered)

    # One click on the top cell of the column answers it.
    click(cell(0, COLUMN))
    check(pump(5, lambda: not any(checked(cell(l, s)) for l, s in HITS)),
          "the column still holds hits after one click: %r" % [(l, s) for l, s in HITS if checked(cell(l, s))])
    check(checked(cell(*BESIDE)), "the hit beside the column went too")
    check(pump(5, lambda: window_named(app, "Clear Beat") is None), "the prompt stayed")
    check(cell(0, COLUMN).name.endswith("no hit"), "the top cell reads %r" % cell(0, COLUMN).name)


if __name__ == "__main__":
    sys.exit(run_client(answer_clear_beat_with_one_click))
