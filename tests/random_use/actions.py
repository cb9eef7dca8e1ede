"""Carrying out one action of the list. Each action is a plain dict, so that the list prints, saves
and replays:
  {"do": "click", "target": T, "button": 1, "at": [FX, FY], "count": 1}   the mouse, at a point of
                                                                          T's rectangle (fractions)
  {"do": "drag", "target": T, "at": [FX, FY], "to": T2, "to_at": [FX, FY]}
  {"do": "drag", "target": T, "at": [FX, FY], "by": [DX, DY]}
  {"do": "key", "keys": "ctrl+z"}                                         the keyboard (xdotool names)
  {"do": "fill", "target": T, "text": "...", "then": "Return"}            click a field, replace its
                                                                          text by typing, then a key
  {"do": "fill", "target": T, "file": NAME, ...}                          the same with the full path
                                                                          of NAME in the run's folder
  {"do": "bus", "target": T, "action": "Press"}                           an action through the bus,
                                                                          as a screen reader sends it
  {"do": "settext", "target": T, "text": "...", "then_press": NAME}       a field's text through the bus,
                                                                          then the window's button NAME
  {"do": "click_keys", "target": T, "keys": "Down Return"}                click, then keys (a list)
  {"do": "read", "target": T}                                            read a window as a screen
                                                                          reader's review does: every
                                                                          node, its name, states, text
  {"do": "wait", "seconds": S}
An action may carry "saves": KIND (a save dialog answered: what lands under the typed name is of
that kind) and "opens": NAME (a file of the run's folder opened)."""
import os
import time

from bus_client import action_names, pump
import desktop_input
from scene import SCREEN, rect


def point(r, at):
    x = r[0] + int(r[2] * at[0])
    y = r[1] + int(r[3] * at[1])
    return min(max(x, 0), SCREEN[0] - 1), min(max(y, 0), SCREEN[1] - 1)


def read_tree(acc, budget=4000):
    """Visits up to `budget` nodes under `acc` the way a screen reader reviews a window; answers how
    many it read."""
    seen = 0
    stack = [acc]
    while stack and seen < budget:
        node = stack.pop()
        if node is None:
            continue
        seen += 1
        node.name, node.getRoleName(), node.getState()
        try:
            text = node.queryText()
            text.getText(0, min(text.characterCount, 200))
        except NotImplementedError:
            pass
        stack.extend(node.getChildAtIndex(i) for i in reversed(range(min(node.childCount, budget))))
    return seen


class Performer:
    def __init__(self, bus, files):
        self.bus = bus
        self.files = files

    def perform(self, action, scene):
        """Carries the action out; answers what happened ("done", or why not)."""
        do = action["do"]
        if do == "wait":
            pump(action["seconds"])
            return "done"
        if do == "key":
            desktop_input.key(action["keys"])
            return "done"
        target = scene.resolve(action["target"]) if "target" in action else None
        if "target" in action and target is None:
            return "not there"
        if "file" in action:
            action = dict(action, text=os.path.join(self.files.folder, action["file"]))
        if "saves" in action:
            self.files.expect(action["file"], action["saves"])
        if do == "bus":
            names = action_names(target)
            if action["action"] not in names:
                return "no action %s" % action["action"]
            what = "%s %s" % (target.getRoleName(), action["action"])
            self.bus.do_action(target, names.index(action["action"]), what)
            return "sent"
        if do == "read":
            return "read %d nodes" % read_tree(target)
        if do == "settext":
            target.queryEditableText().setTextContents(action["text"])
            if action.get("then_press"):
                button = scene.resolve(dict(action["target"], role="push button", name=action["then_press"], nth=0))
                if button is None or "Press" not in action_names(button):
                    return "no button %s" % action["then_press"]
                self.bus.do_action(button, action_names(button).index("Press"), "push button Press")
            return "done"
        r = rect(target)
        if r is None or r[2] <= 0 or r[3] <= 0:
            return "not on the screen"
        x, y = point(r, action.get("at", [0.5, 0.5]))
        if do == "click":
            desktop_input.click(x, y, action.get("button", 1), action.get("count", 1))
            return "done"
        if do == "click_keys":
            desktop_input.click(x, y)
            time.sleep(0.2)
            desktop_input.key(action["keys"])
            return "done"
        if do == "fill":
            desktop_input.click(x, y)
            time.sleep(0.1)
            desktop_input.key("ctrl+a BackSpace")
            desktop_input.type_text(action["text"])
            if action.get("then"):
                desktop_input.key(action["then"])
            return "done"
        if do == "drag":
            if "by" in action:
                x2, y2 = point((x + action["by"][0], y + action["by"][1], 0, 0), [0, 0])
            else:
                to = scene.resolve(action["to"])
                r2 = rect(to) if to is not None else None
                if r2 is None:
                    return "not there"
                x2, y2 = point(r2, action.get("to_at", [0.5, 0.5]))
            desktop_input.drag(x, y, x2, y2, action.get("button", 1))
            return "done"
        return "unknown action"
