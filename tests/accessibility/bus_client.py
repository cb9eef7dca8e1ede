"""What every client of the editor on the accessibility bus needs: walking the tree, reading states
and texts, pressing actions, letting the bus deliver its events, and finding the editor's frame."""
import time

import pyatspi
from gi.repository import GLib

APP_NAME = "Kelvorama Professional"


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


def action_names(acc):
    try:
        actions = acc.queryAction()
    except NotImplementedError:
        return []
    return [actions.getName(i) for i in range(actions.nActions)]


def press(acc, action="Press"):
    """Runs the named action and waits for its answer; False when `acc` offers no such action."""
    names = action_names(acc)
    if action not in names:
        return False
    return acc.queryAction().doAction(names.index(action))


def related(acc, relation):
    return [r.getTarget(i) for r in acc.getRelationSet()
            if r.getRelationType() == relation for i in range(r.getNTargets())]


def controls_and_panes(acc):
    """The children of `acc`, and those of its fillers and panels, in tree order."""
    out = []
    for child in children(acc):
        if child is not None:
            out.append(child)
            if role(child) in ("filler", "panel"):
                out.extend(controls_and_panes(child))
    return out


def editor_application(pid):
    """The editor with process id `pid` as the bus lists it, or None."""
    for app in children(pyatspi.Registry.getDesktop(0)):
        if app is not None and app.name == APP_NAME and app.get_process_id() == pid:
            return app
    return None


def editor_frame(app):
    """The editor's frame window. Qt's 1x1 leader window carries the bare name: the frame is the one
    with a caption."""
    for top in children(app):
        if top is not None and role(top) == "frame" and top.name.startswith(APP_NAME + "  -"):
            return top
    return None


def wait_for_frame(pid, seconds, first_window="Pattern #1  - Untitled"):
    """The frame of the editor with process id `pid`, once its first pattern window is there."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        app = editor_application(pid)
        top = editor_frame(app) if app is not None else None
        if top is not None and find(top, "table", first_window) is not None:
            return top
        time.sleep(0.2)
    return None
