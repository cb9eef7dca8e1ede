"""The loudness chosen as a person chooses it, on the running editor under a window manager: each
loudness button clicked with the mouse (xdotool), then each reached with the arrow keys; after every
choice a click into the grid draws a hit, whose loudness the grid's cell tells on the accessibility
bus. Saved with Ctrl+S through the Save As dialog, the project file holds every hit with the
loudness it was drawn with."""
import os
import struct
import subprocess
import sys
import tempfile

import pyatspi

from bus_client import check, children, find, pump, role, run_client, states

PATTERN = "Pattern #1  - Untitled"


def xdotool(*args):
    subprocess.run(["xdotool", *args], check=True)


def centre(acc, dx=None):
    """The screen point a person aims at: the middle of `acc`, or `dx` pixels in from its left."""
    x, y, w, h = acc.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return x + (w // 2 if dx is None else dx), y + h // 2


def click(acc, dx=None):
    x, y = centre(acc, dx)
    xdotool("mousemove", "--sync", str(x), str(y), "click", "1")


def loudness_button(bar, loudness):
    return find(bar, "radio button", "Loudness %d" % loudness)


def draw_hit(grid, line, step, loudness):
    """Clicks the empty cell and reads its loudness back from the cell; answers whether it held."""
    cell = grid.queryTable().getAccessibleAt(line, step)
    click(cell)
    wanted = "loudness %d" % loudness
    return check(pump(5, lambda: cell.name.endswith(wanted)),
                 "cell %d/%d after drawing at %d: %r" % (line, step, loudness, cell.name))


def choose_with_the_mouse(bar, grid, hits):
    for step, loudness in enumerate((30, 60, 90, 127, 60)):
        button = loudness_button(bar, loudness)
        # On the button's circle, where a person clicks it.
        click(button, dx=8)
        check(pump(5, lambda: "checked" in states(button)), "Loudness %d is not checked after a click" % loudness)
        if draw_hit(grid, 0, step, loudness):
            hits[(0, step)] = loudness
        # Drawing repaints the bar: the choice still shows.
        check("checked" in states(button), "Loudness %d snapped back after drawing" % loudness)


def choose_with_the_keys(bar, grid, hits):
    # From 127, below and right: 30 and 90 stand on top, 60 and 127 below them.
    start = loudness_button(bar, 127)
    click(start, dx=8)
    pump(5, lambda: "focused" in states(start))
    moves = (("Left", 60), ("Up", 30), ("Right", 90), ("Down", 127), ("Left", 60))
    for step, (key, loudness) in enumerate(moves):
        xdotool("key", key)
        button = loudness_button(bar, loudness)
        check(pump(5, lambda: "checked" in states(button) and "focused" in states(button)),
              "%s did not choose Loudness %d: %r" % (key, loudness, sorted(states(button))))
        if draw_hit(grid, 1, step, loudness):
            hits[(1, step)] = loudness
        check("checked" in states(button), "Loudness %d snapped back after drawing" % loudness)
        # Back to the group for the next key, as a keyboard user tabs back: the focus sits on the
        # choice just made.
        button.queryComponent().grabFocus()
        pump(5, lambda: "focused" in states(button))


def saved_hits(path):
    """Pattern 0's hits in a project file: 4-byte records after the 636-byte header, the pattern's
    20 title bytes after its first record."""
    data = open(path, "rb").read()
    hits, offset, last = {}, 636, None
    while offset + 4 <= len(data):
        pattern, line, step, loudness = struct.unpack_from("4B", data, offset)
        offset += 4
        if pattern != last:
            offset += 20
            last = pattern
        if pattern == 0:
            hits[(line, step)] = loudness
    return hits


def focused_text(acc):
    """The text field under `acc` that has the keyboard focus, or None."""
    for child in children(acc):
        if child is None:
            continue
        if role(child) == "text" and "focused" in states(child):
            return child
        found = focused_text(child)
        if found is not None:
            return found
    return None


def save_as(frame, path):
    xdotool("key", "ctrl+s")
    if not check(pump(10, lambda: find_dialog(frame) is not None), "no Save As dialog after Ctrl+S"):
        return False
    # Typed only once the window manager has given the dialog the focus, into its file name field.
    if not check(pump(10, lambda: focused_text(find_dialog(frame)) is not None), "the Save As dialog has no focus"):
        return False
    xdotool("type", "--delay", "20", path)
    xdotool("key", "Return")
    return check(pump(10, lambda: os.path.exists(path)), "the project was not saved to %s" % path)


def find_dialog(frame):
    app = frame.getApplication()
    for i in range(app.childCount):
        top = app.getChildAtIndex(i)
        if top is not None and top.name == "Save As File":
            return top
    return None


def main(frame, windows):
    bar = windows["control bar"]
    grid = find(windows[PATTERN], "table", PATTERN)
    hits = {}
    choose_with_the_mouse(bar, grid, hits)
    choose_with_the_keys(bar, grid, hits)
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "by-hand.kvp")
        if save_as(frame, path):
            saved = saved_hits(path)
            check(saved == hits,
                  "the saved hits %r differ from the drawn %r" % (sorted(saved.items()), sorted(hits.items())))
    check(len(hits) == 10, "only %d of the 10 hits were drawn" % len(hits))


if __name__ == "__main__":
    sys.exit(run_client(main))
