#!/usr/bin/env python3
"""Reads back the BMP files of bmp_fixture_program with nothing but the standard library.

Usage: check_bmp.py <bmp_fixture_program> <folder>

Runs the program, then checks every file: the headers of a 24-bit BMP with rows bottom-up,
the pixels of the pattern (computed here on its own) widened from 5 to 8 bits per channel,
zero padding; and, when ImageMagick's identify is installed, that it reads the file as BMP of
the right size.
"""
import os
import shutil
import struct
import subprocess
import sys


def pattern(x, y):
    red = (31, 16, 0, (5 * x + 3 * y) % 32)[(x + y) % 4]
    green = (0, 31, 16, (3 * x + y) % 32)[(x + 2 * y) % 4]
    blue = (16, 0, 31, (x + 7 * y) % 32)[(2 * x + y) % 4]
    return red, green, blue


def widen(c):
    return (c << 3) | (c >> 2)


def check(path, width, height):
    if not os.path.isfile(path):
        return ["missing"]
    with open(path, "rb") as f:
        data = f.read()
    row = (3 * width + 3) & ~3
    problems = []

    def expect(what, actual, wanted):
        if actual != wanted:
            problems.append(f"{what}: {actual!r}, expected {wanted!r}")

    expect("size of the file", len(data), 54 + height * row)
    if len(data) < 54:
        return problems
    magic, file_size, reserved1, reserved2, offset = struct.unpack_from("<2sIHHI", data, 0)
    (info_size, bmp_width, bmp_height, planes, bits, compression, image_size, x_res, y_res,
     colours, important) = struct.unpack_from("<IiiHHIIiiII", data, 14)
    expect("magic", magic, b"BM")
    expect("file size", file_size, 54 + height * row)
    expect("reserved", (reserved1, reserved2), (0, 0))
    expect("pixel offset", offset, 54)
    expect("info size", info_size, 40)
    expect("width", bmp_width, width)
    expect("height (positive: bottom-up)", bmp_height, height)
    expect("planes", planes, 1)
    expect("bits per pixel", bits, 24)
    expect("compression", compression, 0)
    expect("image size", image_size, height * row)
    expect("resolution", (x_res, y_res), (4096, 4096))
    expect("colours", (colours, important), (0, 0))
    if problems or len(data) != 54 + height * row:
        return problems
    for y in range(height):
        start = 54 + (height - 1 - y) * row
        for x in range(width):
            red, green, blue = pattern(x, y)
            wanted = bytes((widen(blue), widen(green), widen(red)))
            actual = data[start + 3 * x:start + 3 * x + 3]
            if actual != wanted:
                problems.append(f"pixel ({x}, {y}): {actual.hex()}, expected {wanted.hex()}")
                return problems
        padding = data[start + 3 * width:start + row]
        expect(f"padding of row {y}", padding, bytes(len(padding)))
    identify = shutil.which("identify")
    if identify:
        result = subprocess.run([identify, "-format", "%m %w %h", path], capture_output=True,
                                text=True)
        # ImageMagick names a BMP with a 40-byte info header "BMP3".
        fields = result.stdout.split()
        if fields[:1] not in (["BMP"], ["BMP3"]) or fields[1:] != [str(width), str(height)]:
            problems.append(f"identify reads {result.stdout.strip()!r}, "
                            f"expected BMP {width} {height}")
    return problems


def main():
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    program, folder = sys.argv[1], sys.argv[2]
    run = subprocess.run([program, folder])
    if run.returncode != 0:
        print(f"{program} failed with {run.returncode}", file=sys.stderr)
        return 1
    # The channel widening of the three named values.
    assert (widen(31), widen(16), widen(0)) == (255, 132, 0)
    files = [("w640x3.bmp", 640, 3), ("w1x2.bmp", 1, 2), ("w3x2.bmp", 3, 2), ("w5x1.bmp", 5, 1),
             (os.path.join("capture", "Bmp", "Capture000.bmp"), 640, 480)]
    failed = False
    for name, width, height in files:
        problems = check(os.path.join(folder, name), width, height)
        for problem in problems:
            print(f"{name}: {problem}", file=sys.stderr)
        failed = failed or bool(problems)
        if not problems:
            print(f"{name}: {width}x{height} read back")
    if not shutil.which("identify"):
        print("identify is not installed; its check was left out")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
