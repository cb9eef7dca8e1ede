"""What the tests on the accessibility bus share: checks that collect their failures, a pump for the
bus's events, and the walk of the editor's tree as a screen reader sees it. Run under the system
python3, which has pyatspi."""
import argparse
import sys
import time

import pyatspi
from gi.repository import GLib

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAIL: " + what, file=sys.stderr)
    return condition


def pump(seconds, until=lambda: False):
    """Lets the bus deliver events for up to `seconds`; stops early once `until()` holds."""
    context = GLib.MainContext.default()
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        while context.pending():
            context.iteration(False)
        if until():
            return True
        time.sleep(0.02)
    return until()


def children(acc):
    return [acc.getChildAtIndex(i) for i in range(acc.childCount)]


def role(acc):
    return acc.getRoleName()


# Containers whose items are content, not controls of the window.
LEAVES = {"table", "list", "combo box", "menu bar"}


def find(acc, wanted_role, name):
    for child in children(acc):
        if child is None:
            continue
        if role(child) == wanted_role and child.name == name:
            return child
        if role(child) not in LEAVES:
            hit = find(child, wanted_role, name)
            if hit is not None:
                return hit
    return None


def states(acc):
    return {pyatspi.stateToString(s) for s in acc.getState().getStates()}


def text_of(acc):
    t = acc.queryText()
    return t.getText(0, t.characterCount)


def press(acc, action="Press"):
    actions = acc.queryAction()
    for i in range(actions.nActions):
        if actions.getName(i) == action:
            return actions.doAction(i)
    check(False, "%s %r offers no %s action" % (role(acc), acc.name, action))
    return False


def wait_for_frame(pid, seconds):
    """The frame of the editor with process id `pid`, once its first pattern window is there."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        desktop = pyatspi.Registry.getDesktop(0)
        for app in children(desktop):
            if app is None or app.name != "Kelvorama Professional" or app.get_process_id() != pid:
                continue
            for top in children(app):
                # Qt's 1x1 leader window carries the bare name: the frame is the one with a caption.
                if top is not None and role(top) == "frame" and top.name.startswith("Kelvorama Professional  -"):
                    if find(top, "table", "Pattern #1  - Untitled") is not None:
                        return top
        time.sleep(0.2)
    return None


def editor_frame():
    """The frame of the editor whose process id the runner passes as --pid, or None once it has not
    come up on the bus in 30 seconds (said on stderr)."""
    parser = argparse.ArgumentParser()
    parser.add_argument("--pid", type=int, required=True)
    frame = wait_for_frame(parser.parse_args().pid, 30)
    if frame is None:
        print("the editor did not appear on the accessibility bus", file=sys.stderr)
    return frame
