#!/usr/bin/env python3
"""Reads back the WAV files of wave_fixture_program with Python's own wave module.

Usage: check_wave.py <wave_fixture_program> <folder>

Runs the program, which names each file with the rate, channels, sample width and frames its
writer was asked for, and checks that the wave module reads the same, and the samples.
"""
import os
import struct
import subprocess
import sys
import wave


def main():
    program, folder = sys.argv[1], sys.argv[2]
    os.makedirs(folder, exist_ok=True)
    listing = subprocess.run([program, folder], check=True, capture_output=True, text=True)
    failures = 0
    for line in listing.stdout.splitlines():
        name, rate, channels, width, frames = line.split()
        with wave.open(os.path.join(folder, name), "rb") as w:
            got = (w.getframerate(), w.getnchannels(), w.getsampwidth(), w.getnframes())
            data = w.readframes(w.getnframes())
        want = (int(rate), int(channels), int(width), int(frames))
        samples = struct.unpack("<%dh" % (len(data) // 2), data)
        expected = tuple(((i * 7 + 32768) & 0xFFFF) - 32768 for i in range(len(samples)))
        if got != want or samples != expected:
            print("%s: read %s, want %s, samples match: %s" % (name, got, want, samples == expected))
            failures += 1
    if not listing.stdout:
        print("no files")
        failures += 1
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
