"""Every file the editor writes into the run's folder is read back with the program's own readers
(read_saved_file): a file the program saved and cannot read again is a fault."""
import os
import subprocess

# What each save dialog writes, by the extension of its file type.
KIND_OF_EXTENSION = {".kvp": "project", ".mid": "midi", ".midi": "midi", ".smf": "midi", ".kbr": "kit",
                     ".cnv": "conversion", ".wav": "audio", ".flac": "audio", ".ogg": "audio"}


def is_temporary(name):
    # A save writes ".~NAME.N.tmp" beside the target and renames it over the target.
    return name.startswith(".~") and name.endswith(".tmp")


class SavedFiles:
    def __init__(self, folder, reader):
        self.folder = folder
        self.reader = reader
        self.seen = {}  # name -> (mtime_ns, size)
        self.kind_of_name = {}  # the kind of the save dialog a name was typed into
        self.checked = []  # (action number, name, kind, ok, what the reader said)

    def expect(self, name, kind):
        """A save dialog was answered with `name`: whatever lands there is of `kind`."""
        self.kind_of_name.setdefault(os.path.basename(name), kind)

    def names(self, extensions=None):
        """The finished files of the folder, in name order."""
        out = []
        for name in sorted(os.listdir(self.folder)):
            if is_temporary(name) or not os.path.isfile(os.path.join(self.folder, name)):
                continue
            if extensions is None or os.path.splitext(name)[1].lower() in extensions:
                out.append(name)
        return out

    def temporaries(self):
        return [n for n in sorted(os.listdir(self.folder)) if is_temporary(n)]

    def kind(self, name):
        """The kind the dialog that saved `name` wrote; for names typed with another type's extension
        (or none), the dialog's kind holds."""
        # A dialog may have added the type's extension to the name typed.
        for typed, kind in self.kind_of_name.items():
            if name == typed or name.startswith(typed + "."):
                return kind
        return KIND_OF_EXTENSION.get(os.path.splitext(name)[1].lower(), "unknown")

    def check_new(self, action_number):
        """Reads back each file written or rewritten since the last call; answers the failures."""
        failures = []
        for name in self.names():
            path = os.path.join(self.folder, name)
            try:
                st = os.stat(path)
            except FileNotFoundError:
                continue
            stamp = (st.st_mtime_ns, st.st_size)
            if self.seen.get(name) == stamp:
                continue
            self.seen[name] = stamp
            kind = self.kind(name)
            result = subprocess.run([self.reader, kind, path], capture_output=True, text=True, timeout=120)
            said = (result.stdout + result.stderr).strip()
            ok = result.returncode == 0
            self.checked.append((action_number, name, kind, ok, said))
            if not ok:
                failures.append("saved file %s (%s) does not read back: %s" % (name, kind, said))
        return failures
