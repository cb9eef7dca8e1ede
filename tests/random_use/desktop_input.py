"""The mouse and the keyboard of the X server, as a person uses them (xdotool)."""
import subprocess
import time


def xdotool(*args):
    subprocess.run(["xdotool"] + [str(a) for a in args], check=True, timeout=20, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)


# Not "mousemove --sync": it waits for a motion that never comes when the pointer is there already.
def move(x, y):
    xdotool("mousemove", x, y)
    time.sleep(0.05)


def click(x, y, button=1, count=1):
    move(x, y)
    xdotool("click", "--repeat", count, "--delay", 80, button)


def drag(x1, y1, x2, y2, button=1):
    move(x1, y1)
    xdotool("mousedown", button)
    steps = 6
    for i in range(1, steps + 1):
        time.sleep(0.03)
        xdotool("mousemove", x1 + (x2 - x1) * i // steps, y1 + (y2 - y1) * i // steps)
    xdotool("mouseup", button)


def key(keys):
    xdotool("key", "--clearmodifiers", "--delay", 60, *keys.split())


def type_text(text):
    xdotool("type", "--clearmodifiers", "--delay", 20, text)


def visible_windows(pid):
    """The X windows of process `pid` on the screen."""
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(pid)], capture_output=True, text=True,
                           timeout=20)
    return found.stdout.split()
