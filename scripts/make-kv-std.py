#!/usr/bin/env python3
"""Writes resources/kv.std, the standard kit: 25 General MIDI drum sounds, 312 bytes."""
import pathlib
import struct

KIT = [
    ("Kick", 36), ("Kick 2", 35), ("Snare", 38), ("E.Snare", 40), ("SideStick", 37),
    ("Clap", 39), ("Closed HH", 42), ("Pedal HH", 44), ("Open HH", 46), ("Lo FlrTom", 41),
    ("Hi FlrTom", 43), ("Low Tom", 45), ("LoMid Tom", 47), ("HiMid Tom", 48), ("High Tom", 50),
    ("Crash 1", 49), ("Crash 2", 57), ("Ride 1", 51), ("Ride Bell", 53), ("Splash", 55),
    ("China", 52), ("Tambourin", 54), ("Cowbell", 56), ("Claves", 75), ("Maracas", 70),
]
assert len(KIT) == 25 and all(len(n) <= 9 and 35 <= k <= 81 for n, k in KIT)

data = b"".join(struct.pack("<10sh", name.encode("ascii"), key) for name, key in KIT + [("", 0)])
assert len(data) == 312
out = pathlib.Path(__file__).resolve().parent.parent / "resources" / "kv.std"
out.write_bytes(data)
print(f"wrote {out} ({len(data)} bytes)")
