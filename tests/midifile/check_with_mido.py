#!/usr/bin/env python3
"""Reads a MIDI file with mido and compares what it finds with a list of expected events.

usage: check_with_mido.py FILE.mid EXPECTED.txt

EXPECTED.txt holds one line per event, in file order:
  format F tracks T division D
  TRACK<TAB>TICK<TAB>note<TAB>CHANNEL<TAB>KEY<TAB>VELOCITY      (Note On; velocity 0 ends a note)
  TRACK<TAB>TICK<TAB>set_tempo<TAB>MICROSECONDS
  TRACK<TAB>TICK<TAB>time_signature<TAB>NUMERATOR<TAB>DENOMINATOR
  TRACK<TAB>TICK<TAB>end_of_track
TICK counts from the start of its track.

Exit status: 0 when mido agrees, 1 when it does not (or cannot read the file), 77 when mido is
not installed.
"""
import sys

try:
    import mido
except ImportError:
    sys.exit(77)


def events_of(path):
    mid = mido.MidiFile(path)
    lines = [f"format {mid.type} tracks {len(mid.tracks)} division {mid.ticks_per_beat}"]
    for index, track in enumerate(mid.tracks):
        tick = 0
        for msg in track:
            tick += msg.time
            if msg.type == "note_on":
                lines.append(f"{index}\t{tick}\tnote\t{msg.channel + 1}\t{msg.note}\t{msg.velocity}")
            elif msg.type == "note_off":
                lines.append(f"{index}\t{tick}\tnote_off\t{msg.channel + 1}\t{msg.note}\t{msg.velocity}")
            elif msg.type == "set_tempo":
                lines.append(f"{index}\t{tick}\tset_tempo\t{msg.tempo}")
            elif msg.type == "time_signature":
                lines.append(f"{index}\t{tick}\ttime_signature\t{msg.numerator}\t{msg.denominator}")
            elif msg.type == "end_of_track":
                lines.append(f"{index}\t{tick}\tend_of_track")
    return lines


def main(argv):
    if len(argv) != 3:
        print(__doc__, file=sys.stderr)
        return 1
    try:
        got = events_of(argv[1])
    except Exception as error:  # mido refuses the file: that is a disagreement too
        print(f"mido cannot read {argv[1]}: {error}", file=sys.stderr)
        return 1
    with open(argv[2], encoding="utf-8") as f:
        expected = [line.rstrip("\n") for line in f if line.strip()]
    if got == expected:
        return 0
    for i, (g, e) in enumerate(zip(got, expected)):
        if g != e:
            print(f"{argv[1]}: event {i}: mido reads {g!r}, expected {e!r}", file=sys.stderr)
            break
    else:
        print(f"{argv[1]}: mido reads {len(got)} events, expected {len(expected)}", file=sys.stderr)
    return 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
