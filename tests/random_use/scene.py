"""What is on the screen of the editor, as the bus shows it, and the controls an action can aim at.

A target is described by where it lives, not by a handle, so that an action list replays:
  {"in": ["frame"]}                      the frame's own controls (the control bar)
  {"in": ["mdi", CAPTION]}               a window of the MDI area
  {"in": ["top", NAME, N]}               the N-th top-level window of that name (dialogs, menus)
plus one of
  "role"/"name"/"nth"                    the nth control of that role and name there, in tree order
  "cell": [ROW, COLUMN]                  a cell of the window's grid
  "list": NAME, "item": N                the N-th item of a list (or of a combo box's list)
  "menu": [TITLE, ..., ITEM]             a menu item, from the frame's menu bar down ([] for the bar)
or nothing more for the window itself."""
import os

import pyatspi

from bus_client import APP_NAME, children, controls_and_panes, editor_frame, role, states

# The screen run_on_bus.sh starts the X server with.
SCREEN = tuple(int(n) for n in os.environ.get("KV_SCREEN", "1280x1024").split("x"))
DIALOG_ROLES = {"dialog", "alert", "file chooser", "window"}
CONTROL_ROLES = {"push button", "toggle button", "radio button", "check box", "combo box", "text", "password text",
                 "spin button", "list", "table", "tree", "page tab", "slider", "scroll bar", "menu item"}
# Whose children are items rather than controls of the window.
ITEM_HOLDERS = {"table", "list", "tree", "tree table", "combo box", "menu bar", "popup menu", "menu"}


def rect(acc):
    """(x, y, width, height) on the screen, or None."""
    try:
        e = acc.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    except Exception:
        return None
    return (e.x, e.y, e.width, e.height)


def safe_states(acc):
    try:
        return states(acc)
    except Exception:
        return set()


def walk_controls(acc, into_frames=False):
    """(control, role, name) under `acc` in tree order: not into item holders, nor (unless asked)
    into the MDI area's windows."""
    found = []
    for child in children(acc):
        if child is None:
            continue
        r = role(child)
        if r in CONTROL_ROLES:
            found.append((child, r, child.name))
        if r in ITEM_HOLDERS or (r in ("frame", "layered pane") and not into_frames):
            continue
        found.extend(walk_controls(child, into_frames))
    return found


class Scene:
    """One look at the editor's windows. Reading it costs bus calls, so each part is read once, when
    first asked for."""

    def __init__(self, app):
        self.app = app
        self._tops = None
        self._mdi = None
        self.frame = None

    def tops(self):
        """[(acc, role, name)] of the editor's top-level windows, the frame first."""
        if self._tops is None:
            self._tops = []
            self.frame = editor_frame(self.app)
            for top in children(self.app):
                if top is None:
                    continue
                r = role(top)
                if r == "frame" and top.name == APP_NAME:
                    continue  # Qt's 1x1 leader window
                self._tops.append((top, r, top.name))
        return self._tops

    def dialogs(self):
        """Every top-level window besides the frame that is showing, oldest first."""
        return [(t, r, n) for t, r, n in self.tops() if t is not self.frame and "showing" in safe_states(t)]

    def dialog(self):
        """The window that holds the keyboard over the frame: the active one, else the newest. A window
        without a control is a notice or a prompt that waits for a click into a grid, not a dialog."""
        shown = [d for d in self.dialogs() if (d[1] in DIALOG_ROLES or d[1] == "frame") and walk_controls(d[0])]
        if not shown:
            return None
        active = [d for d in shown if "active" in safe_states(d[0])]
        return (active or shown)[-1]

    def top_index(self, acc):
        """The N of {"in": ["top", NAME, N]} for a top-level window."""
        same = [t for t, _, n in self.tops() if n == acc.name]
        return next(i for i, t in enumerate(same) if t == acc)

    def mdi_area(self):
        if self.frame is None:
            self.tops()
        if self.frame is None:
            return None
        return next((c for c in controls_and_panes(self.frame) if role(c) == "layered pane"), None)

    def mdi_windows(self):
        """[(acc, caption, states)] of the windows in the MDI area."""
        if self._mdi is None:
            area = self.mdi_area()
            self._mdi = [(w, w.name, safe_states(w)) for w in (children(area) if area else []) if w is not None]
        return self._mdi

    def pattern_windows(self):
        return [m for m in self.mdi_windows() if m[1].startswith("Pattern #")]

    def menu_bars(self):
        """The frame's menu bars: the main one and the Help menu at its right end."""
        if self.frame is None:
            self.tops()
        bars = [c for c in children(self.frame) if c is not None and role(c) == "menu bar"] if self.frame else []
        for bar in list(bars):
            bars.extend(c for _, c in _descendants_of_role(bar, "menu bar"))
        return bars

    def open_menus(self):
        """Popup menus on the screen (of the menu bar, of a window's system menu, of a combo box)."""
        shown = []
        for bar in self.menu_bars():
            for _, popup in _descendants_of_role(bar, "popup menu"):
                if "showing" in safe_states(popup) and (rect(popup) or (0, 0, 0, 0))[2] > 0:
                    shown.append(popup)
        for t, r, _ in self.dialogs():
            if r in ("popup menu", "menu", "window") and (rect(t) or (0, 0, 0, 0))[2] > 0:
                shown.append(t)
        return shown

    # Targets.

    def window(self, where):
        kind = where[0]
        if kind == "frame":
            self.tops()
            return self.frame
        if kind == "mdi":
            return next((w for w, caption, _ in self.mdi_windows() if caption == where[1]), None)
        if kind == "top":
            same = [t for t, _, n in self.tops() if n == where[1]]
            return same[where[2]] if where[2] < len(same) else None
        return None

    def resolve(self, target):
        """The accessible a target describes, or None when it is not there now."""
        try:
            if "menu" in target:
                return self._menu_item(target["menu"])
            holder = self.window(target["in"])
            if holder is None:
                return None
            if "cell" in target:
                table = next((c for c, r, _ in walk_controls(holder) if r == "table"), None)
                if table is None:
                    return None
                return table.queryTable().getAccessibleAt(*target["cell"])
            if "list" in target:
                lists = [c for c, r, n in walk_controls(holder) if r in ("list", "combo box") and n == target["list"]]
                if not lists:
                    return None
                items = lists[0]
                if role(items) == "combo box" and items.childCount:
                    items = items.getChildAtIndex(0)
                return items.getChildAtIndex(target["item"]) if target["item"] < items.childCount else None
            if "role" in target:
                same = [c for c, r, n in walk_controls(holder, into_frames=target["in"][0] != "frame")
                        if r == target["role"] and n == target["name"]]
                return same[target["nth"]] if target["nth"] < len(same) else None
            return holder
        except Exception:
            return None

    def describe(self, acc, holder_where):
        """The {"in", "role", "name", "nth"} target of a control found under `holder_where`."""
        holder = self.window(holder_where)
        same = [c for c, r, n in walk_controls(holder, into_frames=holder_where[0] != "frame")
                if r == role(acc) and n == acc.name]
        nth = next((i for i, c in enumerate(same) if c == acc), 0)
        return {"in": holder_where, "role": role(acc), "name": acc.name, "nth": nth}

    def _menu_item(self, path):
        for bar in self.menu_bars():
            node = bar
            for title in path:
                if role(node) == "menu item" and node.childCount:
                    node = node.getChildAtIndex(0)
                node = next((c for c in children(node) if c is not None and c.name.strip() == title), None)
                if node is None:
                    break
            if node is not None:
                return node
        return None

    def menu_path(self, item):
        """The "menu" target of a menu item of the menu bar."""
        path = []
        node = item
        while node is not None and role(node) != "menu bar":
            if role(node) == "menu item":
                path.append(node.name.strip())
            node = node.parent
        return list(reversed(path))


def _descendants_of_role(acc, wanted, depth=0):
    out = []
    if depth > 6:
        return out
    for child in children(acc):
        if child is None:
            continue
        if role(child) == wanted:
            out.append((depth, child))
        out.extend(_descendants_of_role(child, wanted, depth + 1))
    return out
