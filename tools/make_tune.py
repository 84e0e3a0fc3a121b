#!/usr/bin/env python3
"""Writes data/tune.mid, the About window's tune: a short march of twelve bars.

A trumpet plays the melody in D minor over a bass and a marching drum, 120
beats a minute, about 24 seconds. The file is a Standard MIDI File of format 0
(one track), written with struct alone.

Usage: make_tune.py [--out DIR]
"""

import argparse
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(HERE)

TICKS = 480          # ticks per quarter note
BAR = 4 * TICKS
TEMPO_US = 500000    # microseconds per quarter note: 120 a minute

MELODY_CH, BASS_CH, DRUM_CH = 0, 1, 9
TRUMPET, FINGERED_BASS = 56, 33   # General MIDI programs, counted from 0

# Note names of the fourth octave; "5" raises by an octave, "r" is a rest.
PITCH = {"D": 62, "E": 64, "F": 65, "G": 67, "A": 69, "Bb": 70, "C": 72}

# The melody, bar by bar: (note, length in quarter notes).
MELODY = [
    [("D", 1), ("D", .5), ("F", .5), ("A", 1), ("D5", 1)],
    [("C", 1.5), ("Bb", .5), ("A", 2)],
    [("G", 1), ("Bb", 1), ("A", .5), ("G", .5), ("F", 1)],
    [("E", 1), ("F", .5), ("G", .5), ("A", 2)],
    [("D5", 1), ("C", .5), ("Bb", .5), ("A", 1), ("F", 1)],
    [("G", 1.5), ("A", .5), ("Bb", 1), ("G", 1)],
    [("A", .5), ("A", .5), ("Bb", .5), ("C", .5), ("D5", 1), ("A", 1)],
    [("A", 3), ("r", 1)],
    [("F", 1), ("A", 1), ("D5", 1), ("C", .5), ("Bb", .5)],
    [("A", 1), ("G", .5), ("F", .5), ("E", 2)],
    [("F", .5), ("G", .5), ("A", 1), ("Bb", .5), ("A", .5), ("G", .5), ("E", .5)],
    [("D", 3), ("r", 1)],
]

# Bass roots a bar (two for the eleventh), MIDI numbers in the second octave.
D2, F2, G2, A2, BB1 = 38, 41, 43, 45, 34
BASS = [[D2], [F2], [G2], [A2], [BB1], [G2], [A2], [A2], [D2], [A2], [G2, A2], [D2]]


def pitch(name):
    if name.endswith("5"):
        return PITCH[name[:-1]] + 12
    return PITCH[name]


def events():
    """(tick, order, bytes) of every channel event; order puts note-offs first."""
    out = []

    def note(ch, key, start, length, velocity):
        out.append((start, 1, bytes([0x90 | ch, key, velocity])))
        out.append((start + length, 0, bytes([0x80 | ch, key, 0])))

    out.append((0, 0, bytes([0xC0 | MELODY_CH, TRUMPET])))
    out.append((0, 0, bytes([0xC0 | BASS_CH, FINGERED_BASS])))

    t = 0
    for bar in MELODY:
        assert sum(q for _, q in bar) == 4, bar
        for name, quarters in bar:
            length = int(quarters * TICKS)
            if name != "r":
                note(MELODY_CH, pitch(name), t, int(length * 0.9), 100)
            t += length

    for number, roots in enumerate(BASS):
        start = number * BAR
        if number == len(BASS) - 1:
            note(BASS_CH, roots[0], start, int(BAR * 0.95), 90)
            continue
        beats = 4 // len(roots)
        for i, root in enumerate(roots):
            for b in range(beats):
                key = root + (12 if b % 2 else 0)
                note(BASS_CH, key, start + (i * beats + b) * TICKS, int(TICKS * 0.8), 84)

    for number in range(len(MELODY)):
        start = number * BAR
        if number == len(MELODY) - 1:
            note(DRUM_CH, 49, start, TICKS, 100)      # crash cymbal
            note(DRUM_CH, 36, start, TICKS, 110)
            continue
        for beat in range(4):
            key = 36 if beat % 2 == 0 else 38          # bass drum, snare
            note(DRUM_CH, key, start + beat * TICKS, TICKS // 4, 70 if key == 38 else 80)
        if number % 4 == 3:                            # a roll into the next phrase
            for i in range(1, 4):
                note(DRUM_CH, 38, start + 3 * TICKS + i * TICKS // 4, TICKS // 8, 50 + 10 * i)
    out.sort(key=lambda e: (e[0], e[1]))
    return out


def var_len(n):
    data = [n & 0x7F]
    n >>= 7
    while n:
        data.append(0x80 | (n & 0x7F))
        n >>= 7
    return bytes(reversed(data))


def track():
    body = bytearray()
    meta = [
        bytes([0xFF, 0x03]) + var_len(len(b"Zerabel march")) + b"Zerabel march",
        bytes([0xFF, 0x51, 0x03]) + TEMPO_US.to_bytes(3, "big"),
        bytes([0xFF, 0x58, 0x04, 4, 2, 24, 8]),
    ]
    for m in meta:
        body += var_len(0) + m
    last = 0
    for tick, _, data in events():
        body += var_len(tick - last) + data
        last = tick
    body += var_len(0) + bytes([0xFF, 0x2F, 0x00])
    return b"MTrk" + struct.pack(">I", len(body)) + bytes(body)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", default=os.path.join(REPO, "data"))
    args = parser.parse_args()
    os.makedirs(args.out, exist_ok=True)
    header = b"MThd" + struct.pack(">IHHH", 6, 0, 1, TICKS)
    path = os.path.join(args.out, "tune.mid")
    with open(path, "wb") as f:
        f.write(header + track())
    print(f"tune.mid: {len(MELODY)} bars")


if __name__ == "__main__":
    main()
