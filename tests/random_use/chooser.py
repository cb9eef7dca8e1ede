"""Choosing the next action from what is on the screen, by weighted chance, so that real work gets
done: patterns drawn and played, songs built, files saved, opened and saved again, dialogs filled in
and answered, and now and then what a person does not do (a screen reader's action aimed past a
modal dialog, a window dragged to the edge, a name the file type does not expect)."""
import os

from bus_client import children, role
from saved_files import KIND_OF_EXTENSION
from scene import SCREEN, rect, safe_states, walk_controls

# Weighted values for text fields, by what a field is likely to want.
NUMBERS = ["1", "2", "3", "4", "6", "8", "12", "16", "0", "5", "10", "25", "60", "90", "99", "100", "120", "127",
           "200", "300", "999", "-3", "", "x", "4a"]
WORDS = ["Groove", "Fill", "Intro", "Verse 2", "Break!", "", "A very long pattern title that runs on", "Snare",
         "kit", "123"]


def weighted(rng, pairs):
    """One of the things in [(weight, thing)], by weight; None for an empty list."""
    pairs = [(w, t) for w, t in pairs if w > 0]
    if not pairs:
        return None
    total = sum(w for w, _ in pairs)
    x = rng.uniform(0, total)
    for w, thing in pairs:
        x -= w
        if x <= 0:
            return thing
    return pairs[-1][1]


def try_in_turn(rng, builders):
    """Calls builders [(weight, fn)] in weighted random order until one builds an action."""
    left = list(builders)
    while left:
        fn = weighted(rng, left)
        action = fn()
        if action is not None:
            return action
        left = [(w, f) for w, f in left if f is not fn]
    return None


def visible(acc):
    r = rect(acc)
    return r is not None and r[2] > 0 and r[3] > 0 and r[0] < SCREEN[0] and r[1] < SCREEN[1] and r[0] + r[2] > 0


class Chooser:
    def __init__(self, rng, files):
        self.rng = rng
        self.files = files
        self.names_made = 0

    def choose(self, scene):
        if scene.open_menus():
            return self.in_open_menu(scene)
        dialog = scene.dialog()
        if dialog is not None:
            outside = self.rng.random() < 0.12
            return (self.past_the_dialog(scene) if outside else None) or self.in_dialog(scene, dialog[0])
        return self.in_the_editor(scene)

    # The editor without a dialog.

    def in_the_editor(self, scene):
        return try_in_turn(self.rng, [
            (34, lambda: self.grid_click(scene, active=True)),
            (4, lambda: self.grid_click(scene, active=False)),
            (2, lambda: self.grid_click(scene, active=True, button=3)),
            (3, lambda: self.grid_drag(scene)),
            (5, lambda: self.grid_bus(scene)),
            (4, lambda: self.grid_keys()),
            (4, lambda: {"do": "key", "keys": "space"}),
            (5, lambda: self.pattern_button(scene)),
            (5, lambda: self.menu_bar_click(scene)),
            (1.5, lambda: self.menu_bar_show(scene)),
            (6, lambda: self.menu_item_by_bus(scene)),
            (0.5, lambda: self.help_menu_click()),
            (6, lambda: self.shortcut()),
            (5, lambda: self.control_bar(scene)),
            (12, lambda: self.tool_window(scene)),
            (5, lambda: self.song_work(scene)),
            (3, lambda: self.window_management(scene)),
            (1.5, lambda: self.screen_reader_review(scene)),
            (1, lambda: {"do": "wait", "seconds": round(self.rng.uniform(0.5, 3), 1)}),
        ])

    def pick_pattern_window(self, scene, active):
        windows = [m for m in scene.pattern_windows() if "collapsed" not in m[2]]
        if active:
            windows = [m for m in windows if "active" in m[2]]
        return self.rng.choice(windows) if windows else None

    def table_size(self, window):
        table = next((c for c, r, _ in walk_controls(window) if r == "table"), None)
        if table is None:
            return None
        t = table.queryTable()
        return t.nRows, t.nColumns

    def random_cell(self, scene, active):
        chosen = self.pick_pattern_window(scene, active)
        if chosen is None:
            return None
        size = self.table_size(chosen[0])
        if not size or not size[0] or not size[1]:
            return None
        # The kick, snare and hi-hat lines get most of the hits, as in real grooves.
        row = weighted(self.rng, [(4, 0), (4, 2), (4, 6), (1, self.rng.randrange(size[0]))])
        return {"in": ["mdi", chosen[1]], "cell": [min(row, size[0] - 1), self.rng.randrange(size[1])]}

    def grid_click(self, scene, active, button=1):
        cell = self.random_cell(scene, active)
        return cell and {"do": "click", "target": cell, "button": button}

    def grid_drag(self, scene):
        start = self.random_cell(scene, True)
        if start is None:
            return None
        end = dict(start, cell=[max(0, start["cell"][0] + self.rng.randint(-2, 2)),
                                max(0, start["cell"][1] + self.rng.randint(-6, 6))])
        return {"do": "drag", "target": start, "to": end}

    def grid_bus(self, scene):
        cell = self.random_cell(scene, self.rng.random() < 0.7)
        return cell and {"do": "bus", "target": cell, "action": "Press"}

    def grid_keys(self):
        moves = [self.rng.choice(["Up", "Down", "Left", "Right"]) for _ in range(self.rng.randint(1, 6))]
        return {"do": "key", "keys": " ".join(moves + [self.rng.choice(["space", "Return", "Escape", "space"])])}

    def pattern_button(self, scene):
        chosen = self.pick_pattern_window(scene, self.rng.random() < 0.85)
        if chosen is None:
            return None
        name = weighted(self.rng, [(3, "Title"), (4, "Play"), (1, "Record"), (4, "Stop")])
        target = {"in": ["mdi", chosen[1]], "role": "push button", "name": name, "nth": 0}
        return self.press_somehow(target, bus_share=0.3)

    def press_somehow(self, target, bus_share):
        if self.rng.random() < bus_share:
            return {"do": "bus", "target": target, "action": "Press"}
        return {"do": "click", "target": target}

    def bar_items(self, scene):
        bars = scene.menu_bars()
        return [c for c in children(bars[0]) if c is not None and c.name.strip()] if bars else []

    def menu_bar_click(self, scene):
        items = self.bar_items(scene)
        if not items:
            return None
        return {"do": "click", "target": {"menu": [self.rng.choice(items).name.strip()]}}

    def menu_bar_show(self, scene):
        items = self.bar_items(scene)
        if not items:
            return None
        return {"do": "bus", "target": {"menu": [self.rng.choice(items).name.strip()]}, "action": "ShowMenu"}

    def menu_leaves(self, scene, weight_of=None):
        """[(weight, path)] of every command of the menu bar."""
        weight_of = weight_of or menu_weight
        leaves = []

        def walk(node, path):
            for child in children(node):
                if child is None or role(child) != "menu item" or not child.name.strip():
                    continue
                here = path + [child.name.strip()]
                if child.childCount:
                    walk(child.getChildAtIndex(0), here)
                else:
                    leaves.append((weight_of(here), here))

        for item in self.bar_items(scene):
            walk(item.getChildAtIndex(0) if item.childCount else item, [item.name.strip()])
        return leaves

    def menu_item_by_bus(self, scene, weight_of=None):
        path = weighted(self.rng, self.menu_leaves(scene, weight_of))
        return path and {"do": "bus", "target": {"menu": path}, "action": "Press"}

    def help_menu_click(self):
        # The Help menu stands in a corner of the menu bar that the bus does not show.
        return {"do": "click", "target": {"menu": []}, "at": [0.985, 0.5]}

    def shortcut(self):
        keys = weighted(self.rng, [
            (4, "ctrl+z"), (3, "ctrl+y"), (1, "ctrl+shift+z"), (2, "ctrl+s"), (1, "ctrl+n"), (1, "ctrl+o"),
            (1, "alt+f"), (1, "alt+e"), (1, "alt+s"), (1, "alt+w"), (2, "ctrl+Tab"), (1, "ctrl+shift+Tab"),
            (1, "ctrl+F6"), (2, "Tab"), (1, "shift+Tab"), (1, "Escape"), (1, "Return"), (0.5, "F1"),
            (0.3, "ctrl+F4"), (0.2, "alt+F4"),
        ])
        return {"do": "key", "keys": keys}

    def control_bar(self, scene):
        found = walk_controls(scene.window(["frame"]))
        weights = {"New Pattern": 3, "Div/Beat": 1.5, "Midi Configure": 0.7, "Tempo": 1.5, "Exit": 0.15, "Channel": 1}
        pairs = []
        for acc, r, name in found:
            if r == "radio button":
                pairs.append((1.5, (acc, r, name)))
            elif name in weights:
                pairs.append((weights[name], (acc, r, name)))
        chosen = weighted(self.rng, pairs)
        if chosen is None:
            return None
        acc, r, name = chosen
        target = scene.describe(acc, ["frame"])
        if r == "combo box":
            return self.combo_pick(target)
        return self.press_somehow(target, bus_share=0.25)

    def combo_pick(self, target):
        if self.rng.random() < 0.3:
            return {"do": "click", "target": target}
        downs = " ".join(["Down"] * self.rng.randint(0, 5))
        return {"do": "click_keys", "target": target, "keys": (downs + " Return").strip()}

    def tool_window(self, scene):
        tools = [m for m in scene.mdi_windows() if not m[1].startswith("Pattern #")]
        # Pattern windows take part too, for their buttons and the window as a whole.
        chosen = weighted(self.rng, [(1, m) for m in tools])
        if chosen is None:
            return None
        window, caption, st = chosen
        where = ["mdi", caption]
        if "collapsed" in st:
            if self.rng.random() < 0.5:
                return {"do": "bus", "target": {"in": where}, "action": self.rng.choice(["Restore", "Activate"])}
            return {"do": "click", "target": {"in": where}, "count": self.rng.choice([1, 2])}
        return self.poke_controls(scene, window, where) or {"do": "click", "target": {"in": where}, "at": [0.5, 0.02]}

    def screen_reader_review(self, scene):
        windows = [["frame"]] + [["mdi", caption] for _, caption, _ in scene.mdi_windows()]
        return {"do": "read", "target": {"in": self.rng.choice(windows)}}

    def song_work(self, scene):
        """Strings patterns into the song: the song window's Add and Insert, now and then its Play."""
        song = next((m for m in scene.mdi_windows() if m[1] == "Song"), None)
        if song is None:
            return None
        if "collapsed" in song[2]:
            return {"do": "bus", "target": {"in": ["mdi", "Song"]}, "action": "Restore"}
        if self.rng.random() < 0.3:
            patterns = next((c for c, r, n in walk_controls(song[0]) if r == "list" and n == "Pattern Selection"), None)
            if patterns is not None and patterns.childCount:
                return {"do": "click", "target": {"in": ["mdi", "Song"], "list": "Pattern Selection",
                                                  "item": self.rng.randrange(patterns.childCount)}}
        name = weighted(self.rng, [(5, "Add"), (2, "Insert"), (1, "Delete"), (1, "Play Song"), (1, "Stop Song")])
        return self.press_somehow({"in": ["mdi", "Song"], "role": "push button", "name": name, "nth": 0}, 0.3)

    def window_management(self, scene):
        windows = [m for m in scene.mdi_windows() if "collapsed" not in m[2]]
        if not windows:
            return None
        _, caption, _ = self.rng.choice(windows)
        where = {"in": ["mdi", caption]}
        kind = weighted(self.rng, [(3, "move"), (2, "activate"), (1, "close"), (1, "maximize"), (1, "minimize")])
        if kind == "move":
            # Toward the lower right now and then, where dialogs opened from the window land off the screen.
            far = self.rng.random() < 0.3
            by = [self.rng.randint(200, 900), self.rng.randint(200, 700)] if far else \
                [self.rng.randint(-200, 200), self.rng.randint(-150, 150)]
            return {"do": "drag", "target": where, "at": [0.3, 0.015], "by": by}
        if kind == "activate":
            return {"do": "bus", "target": where, "action": "Activate"}
        # The title bar's buttons of an MDI window, from its right end.
        offset = {"close": 16, "maximize": 36, "minimize": 56}[kind]
        window = scene.window(where["in"])
        r = rect(window) if window is not None else None
        if not r or r[2] <= offset:
            return None
        return {"do": "click", "target": where, "at": [round(1 - offset / r[2], 4), round(11 / max(r[3], 1), 4)]}

    # Inside a window: its own controls.

    def poke_controls(self, scene, window, where):
        found = [(acc, r, name) for acc, r, name in walk_controls(window)
                 if r != "table" and "showing" in safe_states(acc) and visible(acc)]
        pairs = []
        for item in found:
            r, name = item[1], item[2]
            if r == "push button":
                pairs.append((button_weight(name), item))
            elif r in ("text", "spin button"):
                pairs.append((3, item))
            elif r in ("list", "combo box"):
                pairs.append((3, item))
            elif r in ("radio button", "check box", "page tab"):
                pairs.append((2, item))
        chosen = weighted(self.rng, pairs)
        if chosen is None:
            return None
        acc, r, name = chosen
        target = scene.describe(acc, where)
        if r == "push button":
            return self.press_somehow(target, bus_share=0.25)
        if r in ("text", "spin button"):
            return self.fill_field(target, name)
        if r == "combo box":
            return self.combo_pick(target)
        if r == "list":
            n = acc.childCount
            if not n:
                return {"do": "click", "target": target}
            item = {"in": where, "list": name, "item": self.rng.randrange(min(n, 40))}
            if self.rng.random() < 0.25:
                return {"do": "bus", "target": item, "action": "Toggle"}
            return {"do": "click", "target": item, "count": self.rng.choice([1, 1, 1, 2])}
        return {"do": "click", "target": target}

    def fill_field(self, target, name):
        words = any(w in name.lower() for w in ("name", "title", "description")) or not name
        pool = WORDS if words and self.rng.random() < 0.8 else NUMBERS
        text = self.rng.choice(pool)
        then = weighted(self.rng, [(3, "Tab"), (3, "Return"), (2, ""), (1, "Escape")])
        if self.rng.random() < 0.2:
            return {"do": "settext", "target": target, "text": text}
        return {"do": "fill", "target": target, "text": text, "then": then}

    # An open popup menu.

    def in_open_menu(self, scene):
        popup = scene.open_menus()[-1]
        items = [c for c in children(popup) if c is not None and role(c) in ("menu item", "list item")
                 and c.name.strip() and visible(c)]
        how = weighted(self.rng, [(12, "click"), (2, "bus"), (4, "key"), (1, "away")])
        if how == "key" or not items:
            keys = ["Down", "Up", "Return", "Escape", "Right", "Left", "Down Return"]
            return {"do": "key", "keys": self.rng.choice(keys)}
        if how == "away":
            return {"do": "click", "target": {"in": ["frame"]}, "at": [0.9, 0.9]}
        item = self.rng.choice(items)
        path = scene.menu_path(item) if role(item) == "menu item" else None
        if not path or scene.resolve({"menu": path}) is None:
            r = rect(item)
            return {"do": "key", "keys": "Escape"} if r is None else {"do": "click", "target": {"in": ["frame"]},
                                                                      "at": point_in_frame(scene, r)}
        target = {"menu": path}
        if how == "bus":
            return {"do": "bus", "target": target, "action": "Press"}
        return {"do": "click", "target": target}

    # A dialog is up.

    def in_dialog(self, scene, dialog):
        where = ["top", dialog.name, scene.top_index(dialog)]
        found = walk_controls(dialog)
        if any(r == "text" and n == "File name:" for _, r, n in found):
            return self.answer_file_dialog(where, found)
        buttons = [(acc, n) for acc, r, n in found if r == "push button"]
        only_buttons = all(r == "push button" for _, r, _ in found)
        if role(dialog) == "alert" or (only_buttons and buttons and len(buttons) <= 4):
            return self.answer_message_box(scene, dialog, where, buttons)
        how = weighted(self.rng, [(10, "poke"), (3, "ok"), (1.5, "cancel"), (1, "keys"), (0.5, "read")])
        if how == "read":
            return {"do": "read", "target": {"in": where}}
        if how == "poke":
            action = self.poke_controls(scene, dialog, where)
            if action is not None:
                return action
        if how == "keys":
            return {"do": "key", "keys": self.rng.choice(["Tab", "shift+Tab", "space", "Down", "Up"])}
        if how == "cancel":
            return self.rng.choice([{"do": "key", "keys": "Escape"},
                                    self.press_named(scene, where, buttons, ("Cancel", "No", "Close"))])
        return self.press_named(scene, where, buttons, ("OK", "Yes", "Save", "Open", "Close")) or \
            {"do": "key", "keys": "Return"}

    def press_named(self, scene, where, buttons, names):
        for acc, n in buttons:
            if n in names:
                return self.press_somehow(scene.describe(acc, where), bus_share=0.25)
        return None

    def answer_message_box(self, scene, dialog, where, buttons):
        question = " ".join(c.name for c in children(dialog) if c is not None and role(c) == "label")
        pairs = []
        for acc, n in buttons:
            w = 1.0
            if "Save changes" in question:
                w = {"Yes": 3.5, "No": 4.5, "Cancel": 2}.get(n, 1)
            elif "already exists" in question or "replace" in question.lower():
                w = {"Yes": 4, "No": 1}.get(n, 1)
            pairs.append((w, (acc, n)))
        how = weighted(self.rng, [(6, "click"), (2.5, "bus"), (1.5, "key")])
        if how == "key" or not pairs:
            return {"do": "key", "keys": self.rng.choice(["Return", "Escape", "space"])}
        acc, _ = weighted(self.rng, pairs)
        target = scene.describe(acc, where)
        return {"do": "bus", "target": target, "action": "Press"} if how == "bus" else {"do": "click", "target": target}

    def answer_file_dialog(self, where, found):
        types = [n for _, r, n in found if r == "combo box" and "(*." in n]
        pattern = types[0].split("(", 1)[1].split(")")[0].split()[0] if types else "*"
        saving = any(r == "push button" and n == "Save" for _, r, n in found)
        extension = pattern[1:] if pattern.startswith("*.") else ""
        # With nothing of its type to open, a person gives up soon.
        nothing_to_open = not saving and not self.files.names({extension})
        if self.rng.random() < (0.5 if nothing_to_open else 0.08):
            return {"do": "key", "keys": "Escape"}
        name = self.save_name(extension) if saving else self.open_name(extension)
        field = {"in": where, "role": "text", "name": "File name:", "nth": 0}
        action = {"do": "fill", "target": field, "file": name, "then": "Return"}
        if self.rng.random() < 0.2:
            action = {"do": "settext", "target": field, "file": name, "then_press": "Save" if saving else "Open"}
        if saving:
            action["saves"] = KIND_OF_EXTENSION.get(extension, "unknown")
        elif os.path.exists(os.path.join(self.files.folder, name)):
            action["opens"] = name
        return action

    def new_name(self, stem, extension):
        self.names_made += 1
        return "%s%d%s" % (stem, self.names_made, extension)

    def save_name(self, extension):
        existing = self.files.names({extension})
        stem = {".kvp": "song", ".mid": "export", ".kbr": "kit", ".cnv": "conv"}.get(extension, "take")
        if extension == ".wav":
            extension = self.rng.choice([".wav", ".flac", ".ogg"])
        choice = weighted(self.rng, [(5, "new"), (3 if existing else 0, "existing"), (1.5, "bare"), (1, "spaces"),
                                     (0.6, "other type"), (0.6, "capitals")])
        if choice == "existing":
            return self.rng.choice(existing)
        if choice == "bare":
            return self.new_name(stem, "")
        if choice == "spaces":
            return self.new_name("my " + stem + " ", extension)
        if choice == "other type":
            return self.new_name(stem, self.rng.choice([".mid", ".txt", ".kvp", ".wav"]))
        if choice == "capitals":
            return self.new_name(stem.upper(), extension.upper())
        return self.new_name(stem, extension)

    def open_name(self, extension):
        mine = self.files.names({extension})
        others = [n for n in self.files.names() if not n.endswith(extension)]
        choice = weighted(self.rng, [(8 if mine else 0, "mine"), (1 if others else 0, "other"), (1, "missing")])
        if choice == "mine":
            return self.rng.choice(mine)
        if choice == "other":
            return self.rng.choice(others)
        return "missing" + extension

    # While a dialog is up: what a screen reader can still reach behind it.

    def past_the_dialog(self, scene):
        return try_in_turn(self.rng, [
            (6, lambda: self.menu_item_by_bus(scene, behind_dialog_weight)),
            (1, lambda: self.menu_bar_show(scene)),
            (2, lambda: self.bus_press_behind(scene)),
            (1, lambda: self.grid_bus(scene)),
            (1, lambda: self.shortcut()),
        ])

    def bus_press_behind(self, scene):
        windows = [["frame"]] + [["mdi", caption] for _, caption, st in scene.mdi_windows() if "collapsed" not in st]
        where = self.rng.choice(windows)
        window = scene.window(where)
        if window is None:
            return None
        buttons = [(acc, n) for acc, r, n in walk_controls(window) if r == "push button"]
        if not buttons:
            return None
        acc, _ = self.rng.choice(buttons)
        return {"do": "bus", "target": scene.describe(acc, where), "action": "Press"}


def menu_weight(path):
    """How often a command of the menu is chosen: saving and opening are real work, leaving and
    the About box are not."""
    leaf = path[-1]
    if leaf in ("Exit",):
        return 0.15
    if leaf in ("About", "Index", "Generalities", "Commercial"):
        return 0.3
    if leaf in ("Save", "Save As...", "Open", "Format 0", "Format 1"):
        return 2.5
    if leaf in ("Undo", "Redo", "Clone Pattern", "Copy a line", "Move a line", "Auto Generator", "Clear beat",
                "Clear a line"):
        return 1.5
    if leaf[:1].isdigit():  # a recent project
        return 1.5
    return 1.0


def behind_dialog_weight(path):
    """Behind a dialog, the commands that take windows away from under it matter most."""
    leaf = path[-1]
    if leaf in ("New", "Open", "Close All Patterns", "Delete Pattern", "Import MIDI file...", "Exit") or \
            leaf[:1].isdigit():
        return 3
    return 1


def button_weight(name):
    if name in ("Exit",):
        return 0.1
    if name in ("Add", "Insert", "Play Song", "Stop Song", "Retrieve Pattern", "Play", "Stop"):
        return 3
    return 1.5


def point_in_frame(scene, r):
    frame = rect(scene.window(["frame"])) or (0, 0) + SCREEN
    return [round((r[0] + r[2] / 2 - frame[0]) / frame[2], 4), round((r[1] + r[3] / 2 - frame[1]) / frame[3], 4)]
