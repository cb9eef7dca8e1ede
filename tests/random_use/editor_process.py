"""The editor as a process of its own: started with the bus bridge on, watched for its end and for
what the sanitizers and Qt write to its output."""
import collections
import os
import re
import signal
import subprocess
import time

# Any of these in the output is a fault, whatever the program does next.
SANITIZER_MARKERS = (
    "ERROR: AddressSanitizer",
    "ERROR: LeakSanitizer",
    "WARNING: AddressSanitizer",
    "runtime error:",
    "SUMMARY: AddressSanitizer",
    "SUMMARY: UndefinedBehaviorSanitizer",
    "ThreadSanitizer",
)


def sanitizer_options(env):
    """Any report ends the program at once; an abort (sent on a hang) prints where it stood."""
    asan = env.get("ASAN_OPTIONS", "halt_on_error=1:detect_leaks=1:detect_stack_use_after_return=1")
    if "handle_abort" not in asan:
        asan += ":handle_abort=1"
    suppressions = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", ".ci", "lsan-suppressions.txt")
    return {
        "ASAN_OPTIONS": asan,
        "UBSAN_OPTIONS": env.get("UBSAN_OPTIONS", "halt_on_error=1:print_stacktrace=1"),
        "LSAN_OPTIONS": env.get("LSAN_OPTIONS",
                                "suppressions=%s:print_suppressions=0" % os.path.normpath(suppressions)),
    }


def message_shape(line):
    """A log line with its numbers blanked, so repeats of one message count together."""
    return re.sub(r"\d+", "N", line.strip())[:120]


class Editor:
    def __init__(self, kvpro, session):
        self.kvpro = kvpro
        self.session = session
        self.config = os.path.join(session, "config")
        self.cwd = os.path.join(session, "cwd")
        os.makedirs(self.config, exist_ok=True)
        os.makedirs(self.cwd, exist_ok=True)
        self.starts = 0
        self.process = None
        self.log_path = None
        self._read_up_to = 0
        self.sanitizer_report = None
        self.messages = collections.Counter()

    def start(self):
        self.starts += 1
        self.log_path = os.path.join(self.session, "editor-%d.log" % self.starts)
        self._read_up_to = 0
        if self.starts == 1:
            # The loopback output, so that Play plays without sound hardware.
            with open(os.path.join(self.config, "KVPRO.INI"), "w") as ini:
                ini.write("[Midi Settings]\nOutput=Loopback Out\n")
        env = dict(os.environ, QT_QPA_PLATFORM="xcb", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", KVPRO_VIRTUAL_MIDI="1",
                   KVPRO_CONFIG_DIR=self.config, QT_FORCE_STDERR_LOGGING="1")
        env.update(sanitizer_options(env))
        with open(self.log_path, "wb") as log:
            self.process = subprocess.Popen([self.kvpro], cwd=self.cwd, env=env, stdout=log, stderr=subprocess.STDOUT,
                                            stdin=subprocess.DEVNULL)
        return self.process.pid

    def running(self):
        return self.process is not None and self.process.poll() is None

    def exit_text(self):
        code = self.process.returncode
        if code is None:
            return "running"
        if code < 0:
            return "killed by signal %s" % signal.Signals(-code).name
        return "exit status %d" % code

    def read_output(self):
        """Takes in what the editor wrote since the last call; remembers the first sanitizer report."""
        if not self.log_path or not os.path.exists(self.log_path):
            return
        with open(self.log_path, "rb") as log:
            log.seek(self._read_up_to)
            data = log.read()
        # Only whole lines: the rest is read again next time. Counted in bytes, so that a byte that
        # is no UTF-8 cannot move the place on past lines not read yet.
        cut = data.rfind(b"\n") + 1
        self._read_up_to += cut
        for line in data[:cut].decode("utf-8", "replace").splitlines():
            if self.sanitizer_report is None and any(m in line for m in SANITIZER_MARKERS):
                self.sanitizer_report = line.strip()
            elif line.strip():
                self.messages[message_shape(line)] += 1

    def output_tail(self, lines=80):
        if not self.log_path or not os.path.exists(self.log_path):
            return ""
        with open(self.log_path, "rb") as log:
            return "\n".join(log.read().decode("utf-8", "replace").splitlines()[-lines:])

    def wait_for_end(self, seconds):
        try:
            self.process.wait(timeout=seconds)
            return True
        except subprocess.TimeoutExpired:
            return False

    def kill(self):
        if self.running():
            self.process.kill()
            self.process.wait()
        time.sleep(0.1)
        self.read_output()
