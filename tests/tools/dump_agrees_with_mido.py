#!/usr/bin/python3
"""kvtool dump against mido: for every file of the SMF corpus that mido reads, the two readers
must give the same events with the same absolute ticks, kinds and bytes.

Usage: dump_agrees_with_mido.py KVTOOL CORPUS_FOLDER. Exits 2 when mido or the corpus is missing: a broken set-up must not pass unseen.

Where the two differ by design, the difference is named here and allowed only in that form:
- mido does not stop at the end-of-track event: it lists whatever follows until the chunk's
  length is used up. Our reader ends the track there, as the import does. So mido may hold
  extra events after our last one, and our last one is the end of track.
- mido has no running status after a system-exclusive event (it takes F0/F7 as the status in
  force); ours keeps the channel status across meta and sysex events, as files in the wild
  rely on. mido then either fails on such a file (and it is not compared) or reads the data
  byte as a sysex: such a track is reported as a difference only up to that place.
- mido does not tell an F0 sysex from an F7 escape, and drops a leading F0 and a trailing F7 of
  the stored bytes; ours shows them as stored. The payloads are compared after the same strip.
- mido decodes the known meta events and writes them again from their fields, so a meta whose
  stored length differs from the standard one comes back normalised. Ours shows the stored bytes;
  a meta is compared after mido's own decode and encode of our bytes.
- A damaged track ends our dump with exit 2 where mido may read on past the track's end into the
  next chunk or misread a byte: mido is the lenient one. Events before the damage must agree.
"""
import json
import os
import subprocess
import sys

try:
    import mido
    from mido.midifiles.meta import build_meta_message
except ImportError:
    print("mido is not installed")
    sys.exit(2)

KIND_OF_TYPE = {
    "note_off": "note-off", "note_on": "note-on", "polytouch": "poly-pressure",
    "control_change": "control-change", "program_change": "program-change",
    "aftertouch": "channel-pressure", "pitchwheel": "pitch-bend",
}
SYSTEM_TYPES = {"quarter_frame", "songpos", "song_select", "tune_request", "clock", "start",
                "continue", "stop", "active_sensing", "reset"}


def mido_events(midi):
    events = []
    for number, track in enumerate(midi.tracks, start=1):
        tick = 0
        for msg in track:
            tick += msg.time
            events.append((number, tick, msg))
    return events


def parse_hex(text):
    return [int(b, 16) for b in text.split()] if text else []


def skip_varlen(data):
    i = 0
    while data[i] & 0x80:
        i += 1
    return data[i + 1:]


def strip_sysex(payload):
    payload = list(payload)
    if payload and payload[0] == 0xF0:
        payload = payload[1:]
    if payload and payload[-1] == 0xF7:
        payload = payload[:-1]
    return payload


def same_event(ours, theirs):
    """None when they agree, else why not."""
    o_track, o_tick, o_kind, o_bytes = ours
    t_track, t_tick, msg = theirs
    if (o_track, o_tick) != (t_track, t_tick):
        return "track/tick %s/%s against mido's %s/%s" % (o_track, o_tick, t_track, t_tick)
    if msg.is_meta:
        if o_kind != "meta":
            return "kind %s against mido's meta" % o_kind
        if o_bytes == msg.bytes():
            return None
        normalised = build_meta_message(o_bytes[1], skip_varlen(o_bytes[2:])).bytes()
        return None if normalised == msg.bytes() else "meta %s against mido's %s" % (o_bytes, msg.bytes())
    if msg.type == "sysex":
        if o_kind not in ("sysex", "escape"):
            return "kind %s against mido's sysex" % o_kind
        ours_payload = strip_sysex(skip_varlen(o_bytes[1:]))
        return None if ours_payload == list(msg.data) else "sysex %s against mido's %s" % (o_bytes, msg.bytes())
    kind = "system" if msg.type in SYSTEM_TYPES else KIND_OF_TYPE.get(msg.type, msg.type)
    if o_kind != kind:
        return "kind %s against mido's %s" % (o_kind, kind)
    return None if o_bytes == msg.bytes() else "bytes %s against mido's %s" % (o_bytes, msg.bytes())


def compare(kvtool, path):
    """Answers (compared, problem or None)."""
    try:
        midi = mido.MidiFile(path)
    except Exception:  # noqa: BLE001 - whatever mido refuses is outside the comparison
        return False, None
    run = subprocess.run([kvtool, "dump", path, "--json"], capture_output=True, text=True)
    if run.returncode not in (0, 2):
        return True, "kvtool exit %d: %s" % (run.returncode, run.stderr)
    try:
        dump = json.loads(run.stdout)
    except ValueError:
        return True, "kvtool printed no JSON (exit %d): %s" % (run.returncode, run.stderr)
    if (dump["format"], dump["tracks"], dump["division"]) != (midi.type, len(midi.tracks), midi.ticks_per_beat):
        return True, "header %s/%s/%s against mido's %s/%s/%s" % (
            dump["format"], dump["tracks"], dump["division"], midi.type, len(midi.tracks), midi.ticks_per_beat)
    damaged = run.returncode == 2
    ours = [(e["track"], e["tick"], e["kind"], parse_hex(e["bytes"])) for e in dump["events"]]
    theirs = mido_events(midi)
    per_track = {}
    for event in ours:
        per_track.setdefault(event[0], []).append(event)
    for number in range(1, len(midi.tracks) + 1):
        mine = per_track.get(number, [])
        other = [e for e in theirs if e[0] == number]
        for i, event in enumerate(mine):
            if i >= len(other):
                return True, "track %d: mido ends before our event %d" % (number, i)
            problem = same_event(event, other[i])
            if problem:
                # mido's sysex status in force has turned our running-status data byte into a sysex.
                if other[i][2].type == "sysex" and event[2] != "sysex" and any(
                        e[2] == "sysex" or e[2] == "escape" for e in mine[:i]):
                    break
                return True, "track %d event %d: %s" % (number, i, problem)
        else:
            if len(other) > len(mine):
                # Only after our end of track (mido reads on), or after the damage that stopped us.
                ended = mine and mine[-1][3][:2] == [0xFF, 0x2F]
                if not ended and not damaged:
                    return True, "track %d: mido has %d more events" % (number, len(other) - len(mine))
        if damaged and len(mine) < len(other):
            break  # our dump stops at the damaged track; mido read on leniently
    return True, None


def main():
    kvtool, corpus = sys.argv[1], sys.argv[2]
    if not os.path.isdir(corpus):
        print("no corpus at %s" % corpus)
        return 2
    compared = 0
    problems = []
    for folder, _, names in sorted(os.walk(corpus)):
        for name in sorted(names):
            path = os.path.join(folder, name)
            done, problem = compare(kvtool, path)
            compared += done
            if problem:
                problems.append("%s: %s" % (os.path.relpath(path, corpus), problem))
    for p in problems:
        print(p)
    print("%d files compared, %d differ" % (compared, len(problems)))
    if compared == 0:
        print("no file of the corpus was read by mido: nothing was compared")
        return 1
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
