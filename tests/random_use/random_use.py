"""Random use of the editor through the mouse, the keys and the accessibility bus, seeded, with
every saved file read back. A run fails on a crash, a sanitizer report, a program that stops
answering for longer than the hang limit, a bus action of ours that holds its caller as long, a
dialog that reaches past the screen, and a saved file that does not read back. A failure prints the
seed and the action list; --replay runs that list again, and the same seed chooses the same actions
again as long as the editor shows the same windows.

Runs inside run_on_bus.sh (KV_CLIENT_STARTS_EDITOR=1, KV_WINDOW_MANAGER=openbox): see
random_use.sh."""
import argparse
import collections
import json
import os
import random
import subprocess
import sys
import time
import traceback

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "accessibility"))

import gi  # noqa: E402

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402

from actions import Performer  # noqa: E402
from bus_calls import BusCalls  # noqa: E402
from bus_client import editor_application, editor_frame, find, pump  # noqa: E402
from chooser import Chooser  # noqa: E402
import desktop_input  # noqa: E402
from editor_process import Editor  # noqa: E402
from saved_files import SavedFiles  # noqa: E402
from scene import DIALOG_ROLES, SCREEN, Scene, rect, walk_controls  # noqa: E402
from screenshot import save_screen  # noqa: E402

# Qt's own menu items run their command inside the bus call (a modal dialog holds the answer until
# it closes); only the actions of the program's own controls must answer at once.
QT_BLOCKING_ACTIONS = ("menu item Press",)


class Failure(Exception):
    pass


class Run:
    def __init__(self, args, seed, replay=None):
        self.args = args
        self.seed = seed
        self.replay = list(replay) if replay is not None else None
        session = os.path.join(args.session, "seed-%d" % seed)
        files = os.path.join(session, "files")
        os.makedirs(files, exist_ok=True)
        self.editor = Editor(args.kvpro, session)
        self.files = SavedFiles(files, args.reader, self.editor.config)
        self.bus = BusCalls()
        self.chooser = Chooser(random.Random(seed), self.files)
        self.performer = Performer(self.bus, self.files)
        self.log = []
        self.app = None
        self.started = time.monotonic()
        self.slowest_ping = 0.0
        self.notes = []

    # The editor's life.

    def start_editor(self):
        pid = self.editor.start()
        deadline = time.monotonic() + self.args.start_seconds
        while time.monotonic() < deadline:
            if not self.editor.running():
                raise Failure("the editor ended while starting: %s" % self.editor.exit_text())
            app = editor_application(pid)
            frame = editor_frame(app) if app is not None else None
            if frame is not None and find(frame, "table", "Pattern #1  - Untitled") is not None:
                self.app = app
                pump(0.5)
                return
            if app is not None and Scene(app).dialog() is not None:
                # A question before the first window (the autosave's recovery): the run answers it.
                self.app = app
                return
            pump(0.3)
        raise Failure("the editor did not appear on the bus within %d s" % self.args.start_seconds)

    def frame(self):
        return editor_frame(self.app)

    # One step.

    def next_action(self):
        if self.replay is not None:
            while self.replay and self.replay[0]["do"] == "restart":
                self.replay.pop(0)
            if not self.replay:
                return None
            action = self.replay.pop(0)
            return {k: v for k, v in action.items() if k not in ("n", "t", "s", "outcome")}
        for _ in range(3):
            try:
                return self.chooser.choose(Scene(self.app)) or {"do": "wait", "seconds": 0.5}
            except Exception:
                # Something went away under the look (a dialog closing); look again.
                pump(0.3)
        return {"do": "wait", "seconds": 0.5}

    def step(self, action, choosing):
        entry = dict(action, n=len(self.log) + 1, t=round(time.monotonic() - self.started, 1))
        self.log.append(entry)
        performing = time.monotonic()
        try:
            entry["outcome"] = self.performer.perform(action, Scene(self.app))
        except Exception as e:  # a window gone between the look and the act is part of random use
            entry["outcome"] = "error: %s" % str(e).splitlines()[0][:200]
        checking = time.monotonic()
        self.check_after(entry)
        # Seconds spent choosing, acting and checking: where a slow step spent its time.
        entry["s"] = [round(choosing, 1), round(checking - performing, 1), round(time.monotonic() - checking, 1)]

    def check_after(self, entry):
        pump(0.25)
        self.check_editor()
        if not self.editor.running():
            return
        # The frame answers from the window's thread; before it exists, the application's root does.
        ping = self.bus.ping(self.frame() or self.app, self.args.hang_seconds)
        if ping is None:
            self.check_editor()
            if not desktop_input.visible_windows(self.editor.process.pid):
                # Its windows are gone: the program is on its way out, and must get there.
                ended = self.editor.wait_for_end(self.args.exit_seconds)
                self.notes.append("the editor took more than %d s to end after its windows closed"
                                  % self.args.hang_seconds)
                if ended:
                    self.check_editor()
                    return
                self.stack_of_hang()
                raise Failure("the editor did not end within %d s after its windows closed" % self.args.exit_seconds)
            self.stack_of_hang()
            raise Failure("the editor did not answer for %d s (a hang)" % self.args.hang_seconds)
        self.slowest_ping = max(self.slowest_ping, ping)
        self.bus.collect()
        for call in self.bus.waiting_longer_than(self.args.hang_seconds):
            if call.what not in QT_BLOCKING_ACTIONS:
                raise Failure("a bus action (%s) has held its caller for more than %d s"
                              % (call.what, self.args.hang_seconds))
        self.check_dialogs_on_screen()
        problems = self.files.check_new(entry["n"])
        if problems:
            raise Failure("; ".join(problems))

    def check_dialogs_on_screen(self):
        """A dialog that reaches past the screen keeps controls from the user (and Esc may be the
        only other way out)."""
        for acc, r, name in Scene(self.app).dialogs():
            where = rect(acc)
            if r not in DIALOG_ROLES or where is None or where[2] <= 0:
                continue
            x, y, w, h = where
            if x < 0 or y < 0 or x + w > SCREEN[0] or y + h > SCREEN[1]:
                raise Failure("the %s %r reaches past the %dx%d screen: x %d, y %d, %d x %d"
                              % (r, name, SCREEN[0], SCREEN[1], x, y, w, h))

    def check_editor(self):
        self.editor.read_output()
        if self.editor.sanitizer_report:
            # Let the report finish before it is shown.
            self.editor.wait_for_end(30)
            self.editor.read_output()
            raise Failure("sanitizer report: %s" % self.editor.sanitizer_report)
        if self.editor.running():
            return
        if self.editor.process.returncode != 0:
            raise Failure("the editor ended: %s" % self.editor.exit_text())
        # Left through Exit: as a person would, start it again.
        self.log.append({"do": "restart", "n": len(self.log) + 1, "t": round(time.monotonic() - self.started, 1)})
        self.start_editor()

    def stack_of_hang(self):
        """Where every thread of the stuck program stands, for the report."""
        if not self.editor.running():
            return
        try:
            result = subprocess.run(["gdb", "-p", str(self.editor.process.pid), "-batch", "-nx", "-ex",
                                     "thread apply all bt 30"], capture_output=True, text=True, timeout=120)
            self.notes.append("stacks of the stuck editor:\n" + result.stdout[-20000:])
        except (OSError, subprocess.SubprocessError) as e:
            self.notes.append("no stacks of the stuck editor: %s" % e)
        self.editor.kill()

    # The end of a run: leave the editor as a person does and see that it ends cleanly.

    def leave(self):
        steps = []
        for _ in range(15):
            if not self.editor.running():
                break
            try:
                steps.append(self.leave_step(Scene(self.app)))
            except Exception as e:
                steps.append("error: %s" % str(e).splitlines()[0][:100])
            pump(1.0)
            self.bus.collect()
        if not self.editor.wait_for_end(self.args.exit_seconds):
            save_screen(self.picture("exit"))
            self.notes.append("the editor did not end after Exit; killed. Steps: " + "; ".join(steps))
            self.editor.kill()
            return
        self.editor.read_output()
        if self.editor.sanitizer_report:
            raise Failure("sanitizer report at exit: %s" % self.editor.sanitizer_report)
        if self.editor.process.returncode != 0:
            raise Failure("the editor ended after Exit with %s" % self.editor.exit_text())

    def leave_step(self, scene):
        """One move toward the end; answers what it did."""
        if scene.open_menus():
            desktop_input.key("Escape")
            return "Escape on a menu"
        dialog = scene.dialog()
        if dialog is None:
            target = {"in": ["frame"], "role": "push button", "name": "Exit", "nth": 0}
            return "Exit: " + self.performer.perform({"do": "bus", "target": target, "action": "Press"}, scene)
        buttons = {n: acc for acc, r, n in walk_controls(dialog[0]) if r == "push button"}
        for name in ("No", "Cancel", "OK", "Close"):
            if name in buttons:
                where = ["top", dialog[2], scene.top_index(dialog[0])]
                target = scene.describe(buttons[name], where)
                return "%s in %r: %s" % (name, dialog[2], self.performer.perform(
                    {"do": "bus", "target": target, "action": "Press"}, scene))
        desktop_input.key("Escape")
        return "Escape on %r" % dialog[2]

    # The whole run.

    def run(self):
        failure = None
        try:
            self.start_editor()
            while True:
                elapsed = time.monotonic() - self.started
                if elapsed > self.args.minutes * 60 or (self.args.actions and len(self.log) >= self.args.actions):
                    break
                chosen_at = time.monotonic()
                action = self.next_action()
                if action is None:
                    break
                try:
                    self.step(action, time.monotonic() - chosen_at)
                except Failure:
                    raise
                except Exception:
                    self.after_lost_bus(traceback.format_exc())
                if self.args.screenshots and len(self.log) % self.args.screenshots == 0:
                    save_screen(self.picture("action-%d" % len(self.log)))
            self.leave()
        except Failure as e:
            failure = str(e)
            save_screen(self.picture("failure"))
        finally:
            self.editor.kill()
        return self.report(failure)

    def after_lost_bus(self, trace):
        """A bus call failed on the way: most often the editor went away while it was being read.
        Its end then decides; an editor that still runs leaves the driver's own error."""
        self.editor.wait_for_end(30)
        if self.editor.running():
            raise Failure("the driver stopped on an error while the editor still runs:\n" + trace)
        self.check_editor()

    def picture(self, what):
        return os.path.join(self.args.report, "seed-%d-%s.png" % (self.seed, what))

    def report(self, failure):
        kinds = collections.Counter(e["do"] + (" " + e["action"] if e["do"] == "bus" else "") for e in self.log)
        outcomes = collections.Counter(e.get("outcome", "") for e in self.log)
        checked = self.files.checked
        rewritten = collections.Counter(name for _, name, _, _, _ in checked if not name.startswith("autosave "))
        opened = [e["opens"] for e in self.log if e.get("opens") and e.get("outcome") == "done"]
        projects = [said for _, _, kind, ok, said in checked if kind == "project" and ok]
        return {
            "seed": self.seed,
            "minutes": round((time.monotonic() - self.started) / 60, 2),
            "actions": len(self.log),
            "failure": failure,
            "kinds": dict(kinds.most_common()),
            "outcomes": dict(outcomes.most_common()),
            "editor starts": self.editor.starts,
            "files read back": len(checked),
            "files by kind": dict(collections.Counter("autosave copy" if name.startswith("autosave ") else kind
                                                      for _, name, kind, _, _ in checked)),
            "files saved again": sum(n - 1 for n in rewritten.values()),
            "files opened": len(opened),
            "most hits in a saved project": max(projects, key=hits_in, default=""),
            "left-over temporary files": self.files.temporaries(),
            "slowest ping (s)": round(self.slowest_ping, 2),
            "slowest bus answers (s)": {k: round(v, 1) for k, v in self.bus.slowest.items()},
            "editor messages": dict(self.editor.messages.most_common(12)),
            "notes": self.notes,
            "files": [{"after action": n, "name": name, "kind": kind, "reads": ok, "reader": said}
                      for n, name, kind, ok, said in checked],
            "editor output": self.editor.output_tail() if failure else "",
            "action list": self.log,
        }


def hits_in(said):
    """The hits read_saved_file counted in a project ("project: 3 patterns, 41 hits, ...")."""
    words = said.split()
    return int(words[words.index("hits,") - 1]) if "hits," in words else 0


def print_report(result, report_dir):
    path = os.path.join(report_dir, "seed-%d.json" % result["seed"])
    with open(path, "w") as out:
        json.dump(result, out, indent=1)
    brief = {k: v for k, v in result.items() if k not in ("action list", "editor output", "files")}
    print(json.dumps(brief, indent=1))
    if result["failure"]:
        print("FAILED, seed %d: %s" % (result["seed"], result["failure"]), file=sys.stderr)
        print("--- action list (replay: random_use.sh KVPRO --replay %s, or --seeds %d --actions %d)"
              % (path, result["seed"], result["actions"]), file=sys.stderr)
        for entry in result["action list"]:
            print(json.dumps(entry), file=sys.stderr)
        print("--- editor output\n" + result["editor output"], file=sys.stderr)
    sys.stdout.flush()


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--kvpro", required=True)
    parser.add_argument("--session", required=True, help="a private folder of the bus session")
    parser.add_argument("--reader", required=True, help="the read_saved_file program")
    parser.add_argument("--seeds", type=int, nargs="+", default=[1])
    parser.add_argument("--minutes", type=float, default=1.0, help="per seed")
    parser.add_argument("--actions", type=int, default=0, help="stop each seed after this many actions")
    parser.add_argument("--replay", nargs="+", help="reports of runs (seed-N.json) whose action lists to repeat")
    parser.add_argument("--report", default=".", help="where seed-N.json goes")
    parser.add_argument("--screenshots", type=int, default=0, help="a picture of the screen every N actions")
    parser.add_argument("--hang-seconds", type=float, default=15)
    parser.add_argument("--start-seconds", type=float, default=120)
    parser.add_argument("--exit-seconds", type=float, default=60, help="from the last window closed to the end")
    args = parser.parse_args()
    os.makedirs(args.report, exist_ok=True)
    # Calls that read the tree: bounded, so a program that stops answering cannot stop the driver.
    Atspi.set_timeout(int(args.hang_seconds * 1000), int(args.start_seconds * 1000))
    if args.replay:
        args.minutes = 24 * 60
        runs = []
        for path in args.replay:
            with open(path) as f:
                recorded = json.load(f)
            runs.append((recorded["seed"], recorded["action list"]))
    else:
        runs = [(seed, None) for seed in args.seeds]
    failed = 0
    for seed, replay in runs:
        result = Run(args, seed, replay).run()
        print_report(result, args.report)
        failed += bool(result["failure"])
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
