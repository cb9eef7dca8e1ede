"""Calls to the editor on the accessibility bus that never hold up the driver: an action is sent
and its answer collected later (a screen reader's action may run a modal dialog before it answers),
and a ping tells whether the program still answers at all."""
import time

from gi.repository import Gio, GLib

from bus_client import pump


def accessibility_bus():
    session = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    reply = session.call_sync("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress", None,
                              GLib.VariantType("(s)"), Gio.DBusCallFlags.NONE, 10000, None)
    flags = Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION
    return Gio.DBusConnection.new_for_address_sync(reply.unpack()[0], flags, None, None)


class PendingCall:
    def __init__(self, what, started):
        self.what = what
        self.started = started
        self.answered = None
        self.error = None

    def seconds(self, now):
        return (self.answered or now) - self.started


class BusCalls:
    def __init__(self):
        self.connection = accessibility_bus()
        self.pending = []
        self.slowest = {}  # what -> the longest time one call of it waited for its answer

    def _call(self, acc, interface, method, args, what, timeout_ms=600000):
        call = PendingCall(what, time.monotonic())

        def done(connection, result):
            call.answered = time.monotonic()
            try:
                connection.call_finish(result)
            except GLib.Error as e:
                call.error = e.message

        self.connection.call(acc.app.bus_name, acc.path, interface, method, args, None, Gio.DBusCallFlags.NONE,
                             timeout_ms, None, done)
        return call

    def do_action(self, acc, index, what):
        """Sends the action; its answer is collected by `collect`."""
        call = self._call(acc, "org.a11y.atspi.Action", "DoAction", GLib.Variant("(i)", (index,)), what)
        self.pending.append(call)
        return call

    def collect(self):
        """The calls answered since the last look, each once."""
        now = time.monotonic()
        answered = [c for c in self.pending if c.answered is not None]
        self.pending = [c for c in self.pending if c.answered is None]
        for c in answered:
            self.slowest[c.what] = max(self.slowest.get(c.what, 0.0), c.seconds(now))
        return answered

    def waiting_longer_than(self, seconds):
        now = time.monotonic()
        return [c for c in self.pending if c.seconds(now) > seconds]

    def ping(self, acc, limit):
        """Seconds the program took to answer a call that its user-interface thread serves, or None
        when it did not answer within `limit` seconds."""
        call = self._call(acc, "org.a11y.atspi.Component", "GetExtents", GLib.Variant("(u)", (0,)), "ping",
                          timeout_ms=int(limit * 1000) + 1000)
        pump(limit, lambda: call.answered is not None)
        # An error answer is an answer all the same: only silence is a hang.
        if call.answered is None or (call.error and "Timeout" in call.error):
            return None
        return call.seconds(time.monotonic())
