"""Every file the editor writes into the run's folder, and every copy its autosave keeps beside its
settings, is read back with the program's own readers (read_saved_file): a file the program saved
and cannot read again is a fault."""
import os
import subprocess

# What each save dialog writes, by the extension of its file type.
KIND_OF_EXTENSION = {".kvp": "project", ".mid": "midi", ".midi": "midi", ".smf": "midi", ".kbr": "kit",
                     ".cnv": "conversion", ".wav": "audio", ".flac": "audio", ".ogg": "audio"}


def is_temporary(name):
    # A save writes ".~NAME.N.tmp" beside the target and renames it over the target.
    return name.startswith(".~") and name.endswith(".tmp")


def stamp_of(path):
    try:
        st = os.stat(path)
    except FileNotFoundError:
        return None
    return (st.st_mtime_ns, st.st_size)


class SavedFiles:
    def __init__(self, folder, reader, recovery_folder):
        self.folder = folder
        self.reader = reader
        self.recovery_folder = recovery_folder
        self.seen = {}  # path -> (mtime_ns, size)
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

    def written(self):
        """(path, name to report, kind) of every finished file the editor wrote."""
        out = [(os.path.join(self.folder, n), n, self.kind(n)) for n in self.names()]
        if os.path.isdir(self.recovery_folder):
            copies = [n for n in sorted(os.listdir(self.recovery_folder))
                      if n.startswith("recovery-") and n.endswith(".kvp")]
            out += [(os.path.join(self.recovery_folder, n), "autosave " + n, "project") for n in copies]
        return out

    def check_new(self, action_number):
        """Reads back each file written or rewritten since the last call; answers the failures."""
        failures = []
        for path, name, kind in self.written():
            stamp = stamp_of(path)
            if stamp is None or self.seen.get(path) == stamp:
                continue
            result = subprocess.run([self.reader, kind, path], capture_output=True, text=True, timeout=120)
            if stamp_of(path) != stamp:
                continue  # replaced or removed while it was read (the autosave's copies come and go): next time
            self.seen[path] = stamp
            said = (result.stdout + result.stderr).strip()
            ok = result.returncode == 0
            self.checked.append((action_number, name, kind, ok, said))
            if not ok:
                failures.append("saved file %s (%s) does not read back: %s" % (name, kind, said))
        damaged = os.path.join(self.recovery_folder, "damaged")
        if os.path.isdir(damaged) and os.listdir(damaged):
            failures.append("the editor set its own autosave copies aside as unreadable: %s"
                            % ", ".join(sorted(os.listdir(damaged))))
        return failures
