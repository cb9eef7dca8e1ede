"""What the clients of the running editor on the accessibility bus share: checks that collect
failures, the bus's event pump, walking and searching the tree, and finding the editor's frame and
its windows."""
import argparse
import sys
import time

import pyatspi
from gi.repository import GLib

APP_NAME = "Kelvorama Professional"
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


INTERACTIVE = {"push button", "radio button", "check box", "combo box", "list", "text", "table"}
# Containers whose items are content, not controls of the window.
LEAVES = {"table", "list", "combo box", "menu bar"}


def controls(acc):
    """Every interactive control under `acc` as (role, name), in tree order."""
    found = []
    for child in children(acc):
        if child is None:
            continue
        if role(child) in INTERACTIVE:
            found.append(child)
        if role(child) not in LEAVES and role(child) != "frame":
            found.extend(controls(child))
    return found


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


def action_names(acc):
    try:
        actions = acc.queryAction()
    except NotImplementedError:
        return []
    return [actions.getName(i) for i in range(actions.nActions)]


def press(acc, action="Press"):
    actions = acc.queryAction()
    for i in range(actions.nActions):
        if actions.getName(i) == action:
            return actions.doAction(i)
    check(False, "%s %r offers no %s action" % (role(acc), acc.name, action))
    return False


def related(acc, relation):
    return [r.getTarget(i) for r in acc.getRelationSet()
            if r.getRelationType() == relation for i in range(r.getNTargets())]


def editor_application(pid):
    """The editor with process id `pid` as the bus lists it, or None."""
    for app in children(pyatspi.Registry.getDesktop(0)):
        if app is not None and app.name == APP_NAME and app.get_process_id() == pid:
            return app
    return None


def editor_frame(app):
    """The editor's frame. Qt's 1x1 leader window carries the bare name: the frame is the one with a
    caption."""
    for top in children(app):
        if top is not None and role(top) == "frame" and top.name.startswith(APP_NAME + "  -"):
            return top
    return None


def wait_for_frame(pid, seconds):
    """The frame of the editor with process id `pid`, once its first pattern window is there."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        app = editor_application(pid)
        top = editor_frame(app) if app is not None else None
        if top is not None and find(top, "table", "Pattern #1  - Untitled") is not None:
            return top
        time.sleep(0.2)
    return None


def windows_of(frame):
    area = next(c for c in controls_and_panes(frame) if role(c) == "layered pane")
    found = {child.name: child for child in children(area) if child is not None}
    bar = next(c for c in children(children(frame)[0]) if c is not None and find(c, "push button", "New Pattern"))
    found["control bar"] = bar
    found["frame"] = frame
    return found


def controls_and_panes(acc):
    out = []
    for child in children(acc):
        if child is not None:
            out.append(child)
            if role(child) in ("filler", "panel"):
                out.extend(controls_and_panes(child))
    return out


def run_client(checks):
    """The client's entry: finds the editor whose process id the command line gives, runs
    `checks(frame, windows)` on it and answers the exit code."""
    parser = argparse.ArgumentParser()
    parser.add_argument("--pid", type=int, required=True)
    args = parser.parse_args()
    frame = wait_for_frame(args.pid, 30)
    if frame is None:
        print("the editor did not appear on the accessibility bus", file=sys.stderr)
        return 1
    checks(frame, windows_of(frame))
    print("%d failures" % len(failures))
    return 1 if failures else 0

