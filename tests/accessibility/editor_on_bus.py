"""The running editor as a screen reader meets it on the accessibility bus: every interactive control
of the frame, the control bar, a pattern window and the four tool windows has its role and name;
Play pressed through the Action interface changes the play indicator and Stop ends it; a grid cell
toggled through AT-SPI reads back its hit; a kit row selected through AT-SPI fills the kit fields;
a minimized tool window says so and restores through its action."""
import sys

import pyatspi

from bus_client import check, children, controls, find, press, pump, related, role, run_client, states, text_of

# Per window (found by its caption): the interactive controls, role and name, in tree order.
EXPECTED = {
    "control bar": [
        ("push button", "New Pattern"), ("push button", "Div/Beat"), ("push button", "Midi Configure"),
        ("push button", "Tempo"), ("push button", "Exit"), ("combo box", "Channel"),
        ("radio button", "Loudness 30"), ("radio button", "Loudness 60"), ("radio button", "Loudness 90"),
        ("radio button", "Loudness 127"),
    ],
    "Pattern #1  - Untitled": [
        ("push button", "Title"), ("push button", "Play"), ("push button", "Record"), ("push button", "Stop"),
        ("table", "Pattern #1  - Untitled"),
    ],
    "Drum Kit - standard": [
        ("list", "Instruments"), ("text", "Instrument Name"), ("text", "Key"), ("push button", "Load"),
        ("push button", "Save as..."), ("push button", "Set as Default"), ("push button", "Convert D/K"),
    ],
    "Song": [
        ("list", "Song Vector"), ("list", "Pattern Selection"), ("push button", "Insert"), ("push button", "Delete"),
        ("push button", "Add"), ("push button", "ClipCopy"), ("push button", "Play Song"),
        ("push button", "Stop Song"), ("push button", "Back to Start"),
    ],
    "Pattern List": [("list", "Patterns"), ("push button", "Retrieve Pattern")],
    "Librarian: <no file>": [
        ("push button", "View File"), ("push button", "Import"), ("push button", "Audition"),
        ("push button", "Stop Audit."), ("list", "Library Patterns"), ("text", "Tempo"),
    ],
}

# Lists and fields with a caption beside them, and the caption that names them.
LABELLED = [
    ("control bar", "combo box", "Channel", "Channel:"),
    ("control bar", "label", "Pattern", "Pattern:"),
    ("control bar", "label", "Beat", "Beat:"),
    ("control bar", "label", "Tempo", "Tempo:"),
    ("Song", "list", "Song Vector", "Song Vector:"),
    ("Song", "list", "Pattern Selection", "Pattern Selection:"),
    ("Drum Kit - standard", "list", "Instruments", "Instruments"),
    ("Pattern List", "label", "Free Patterns", "Free Patterns:"),
    ("Librarian: <no file>", "text", "Tempo", "Tempo:"),
]


def check_tree(windows):
    for caption, expected in EXPECTED.items():
        window = windows.get(caption)
        if not check(window is not None, "no window %r" % caption):
            continue
        seen = [(role(c), c.name) for c in controls(window)]
        check(seen == expected, "%s: controls %r, expected %r" % (caption, seen, expected))
    bar = windows["control bar"]
    group = find(bar, "panel", "Loudness")
    if check(group is not None, "no Loudness group"):
        radios = [c.name for c in children(group) if role(c) == "radio button"]
        check(radios == ["Loudness 30", "Loudness 60", "Loudness 90", "Loudness 127"], "Loudness group holds %r" % radios)
    for caption, wanted_role, name, label in LABELLED:
        control = find(windows[caption], wanted_role, name)
        if not check(control is not None, "%s: no %s %r" % (caption, wanted_role, name)):
            continue
        captions = [c for c in children(control.parent) if c is not None and role(c) == "label" and c.name == label]
        targets = [t.name for c in captions for t in related(c, pyatspi.RELATION_LABEL_FOR)]
        check(targets == [name], "%s: caption %r labels %r" % (caption, label, targets))
        # Item views report only the caption's side of the relation; every other control both.
        if wanted_role != "list":
            back = [t.name for t in related(control, pyatspi.RELATION_LABELLED_BY)]
            check(back == [label], "%s: %r labelled by %r" % (caption, name, back))
    tempo = find(bar, "label", "Tempo")
    check(tempo is not None and text_of(tempo) == "100", "the Tempo read-out does not read 100")
    # The channel list tells its choice through its list of choices, as a reader looks for it.
    channel = find(bar, "combo box", "Channel")
    if check(channel is not None and channel.childCount == 1, "the channel list has no list of choices"):
        choices = channel.getChildAtIndex(0)
        chosen = [choices.getChildAtIndex(i).name for i in range(choices.childCount)
                  if "selected" in states(choices.getChildAtIndex(i))]
        check(chosen == ["10"], "the channel list's chosen item: %r" % chosen)
        actions = channel.queryAction()
        names = [actions.getName(i) for i in range(actions.nActions)]
        check("ShowMenu" in names, "the channel list offers no action to open it: %r" % names)
    picture = find(windows["Pattern #1  - Untitled"], "push button", "Play")
    check(picture is not None and "enabled" in states(picture) and "focusable" in states(picture),
          "the Play button is not an enabled, focusable push button")
    check(picture is not None and picture.description == "Plays the pattern over and over",
          "the Play button's description: %r" % (picture and picture.description))
    menus = [c for c in children(windows["frame"]) if c is not None and role(c) == "menu bar"]
    if check(len(menus) == 1, "the frame has %d menu bars" % len(menus)):
        top = [(role(c), c.name.strip()) for c in children(menus[0])]
        check(top[:2] == [("menu item", "File"), ("menu item", "Edit")], "the menus begin with %r" % top[:2])
        check(all(name for _, name in top), "a menu without a name: %r" % top)


def check_play_and_stop(windows):
    bar = windows["control bar"]
    pattern = windows["Pattern #1  - Untitled"]
    indicator = find(bar, "label", "Play Indicator")
    beat = find(bar, "label", "Beat")
    if not check(indicator is not None and beat is not None, "no play indicator or beat read-out"):
        return
    check(text_of(indicator) == "stopped", "indicator before Play: %r" % text_of(indicator))
    values = []
    pyatspi.Registry.registerEventListener(
        lambda e: values.append(e.source.name), "object:property-change:accessible-value")
    press(find(pattern, "push button", "Play"))
    check(pump(10, lambda: text_of(indicator) == "playing"), "indicator while playing: %r" % text_of(indicator))
    check(pump(10, lambda: "Beat" in values), "no value change of the Beat read-out while playing")
    press(find(pattern, "push button", "Stop"))
    check(pump(10, lambda: text_of(indicator) == "stopped"), "indicator after Stop: %r" % text_of(indicator))


def check_grid_toggle(windows):
    grid = find(windows["Pattern #1  - Untitled"], "table", "Pattern #1  - Untitled")
    cell = grid.queryTable().getAccessibleAt(2, 4)
    check(cell.name == "Pattern #1, Snare 38, beat 1 division 5, no hit", "cell before: %r" % cell.name)
    changes = []
    pyatspi.Registry.registerEventListener(lambda e: changes.append(e.source.name), "object:state-changed:checked")
    press(cell)
    check(pump(5, lambda: "checked" in states(cell)), "the toggled cell is not checked")
    check(cell.name == "Pattern #1, Snare 38, beat 1 division 5, loudness 127", "cell after: %r" % cell.name)
    check(pump(5, lambda: changes), "no change event for the toggled cell")


def check_kit_selection_and_restore(windows):
    kit = windows["Drum Kit - standard"]
    check("collapsed" in states(kit) and kit.description == "minimized", "the kit window does not say it is minimized")
    check("active" not in states(kit), "the minimized kit window says it is active")
    rows = find(kit, "list", "Instruments")
    name = find(kit, "text", "Instrument Name")
    # Qt offers no Selection interface here: a list item selects through its Toggle action.
    press(rows.getChildAtIndex(2), "Toggle")
    check(pump(5, lambda: "selected" in states(rows.getChildAtIndex(2))), "kit row 3 is not selected")
    check(pump(5, lambda: text_of(name) == "Snare"), "kit name field after selecting row 3: %r" % text_of(name))
    press(kit, "Restore")
    check(pump(5, lambda: "collapsed" not in states(kit) and "active" in states(kit)),
          "the restored kit window is not active: %r" % sorted(states(kit)))


def main(frame, windows):
    check_tree(windows)
    check_play_and_stop(windows)
    check_grid_toggle(windows)
    check_kit_selection_and_restore(windows)


if __name__ == "__main__":
    sys.exit(run_client(main))
