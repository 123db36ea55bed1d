#!/usr/bin/env python3
"""Checks a screenshot (binary PPM) for the test pattern of screen_screenshot_program.

The pattern is 640x480: eight 80-pixel bars (black, blue, green, cyan, red, magenta, yellow,
white) over rows 0-239 and the same bars in reverse order over rows 240-479. The checker finds
the pattern's top-left corner, then requires every pixel of the centre region of each of the 16
cells to have every channel exactly 0 or 255 as the cell's colour says.

Usage: check_screenshot.py <ppm> [<scale> <x> <y>]: with a scale the pattern is expected
scaled by that whole factor with its corner at (x, y), and everything outside it black (a
full-screen picture with its bars).
"""
import sys

BARS = [(0, 0, 0), (0, 0, 255), (0, 255, 0), (0, 255, 255),
        (255, 0, 0), (255, 0, 255), (255, 255, 0), (255, 255, 255)]
MARGIN = 10


def read_ppm(path):
    with open(path, "rb") as f:
        data = f.read()
    fields = []
    pos = 0
    while len(fields) < 4:
        while data[pos:pos + 1].isspace():
            pos += 1
        if data[pos:pos + 1] == b"#":
            pos = data.index(b"\n", pos) + 1
            continue
        end = pos
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[pos:end])
        pos = end
    if fields[0] != b"P6" or int(fields[3]) != 255:
        raise ValueError("not a binary 8-bit PPM")
    width, height = int(fields[1]), int(fields[2])
    pixels = data[pos + 1:pos + 1 + width * height * 3]
    if len(pixels) != width * height * 3:
        raise ValueError("truncated PPM")
    return width, height, pixels


def cell_colour(column, row):
    return BARS[column] if row == 0 else BARS[7 - column]


def main():
    width, height, pixels = read_ppm(sys.argv[1])
    scale = int(sys.argv[2]) if len(sys.argv) > 2 else 1
    expected = (int(sys.argv[3]), int(sys.argv[4])) if len(sys.argv) > 4 else None
    bar = 80 * scale
    half = 240 * scale

    def at(x, y):
        i = (y * width + x) * 3
        return tuple(pixels[i:i + 3])

    def near(a, b):
        return all(abs(p - q) <= 8 for p, q in zip(a, b))

    def corner_fits(x0, y0):
        for column in range(8):
            for row in range(2):
                cx = x0 + column * bar + bar // 2
                cy = y0 + row * half + half // 2
                if not near(at(cx, cy), cell_colour(column, row)):
                    return False
        # The bar edges pin the corner to the pixel.
        for column in range(1, 8):
            if not (near(at(x0 + column * bar, y0), BARS[column]) and
                    near(at(x0 + column * bar - 1, y0), BARS[column - 1])):
                return False
        return (near(at(x0 + bar // 2, y0 + half - 1), BARS[0]) and
                near(at(x0 + bar // 2, y0 + half), BARS[7]) and
                near(at(x0 + 7 * bar + bar // 2, y0 + 2 * half - 1), BARS[0]))

    if width < 8 * bar or height < 2 * half:
        print("the %dx%d screenshot is smaller than the pattern" % (width, height))
        return 1
    if expected is not None:
        corner = expected if corner_fits(*expected) else None
    else:
        corner = next(((x, y) for y in range(height - 2 * half + 1)
                       for x in range(width - 8 * bar + 1) if corner_fits(x, y)), None)
    if corner is None:
        print("pattern not found in the %dx%d screenshot" % (width, height))
        return 1
    x0, y0 = corner
    bad = 0
    if expected is not None:
        # Outside the picture: black bars, no window frame.
        for y in range(height):
            row = pixels[y * width * 3:(y + 1) * width * 3]
            spans = [(0, width)]
            if y0 <= y < y0 + 2 * half:
                spans = [(0, x0), (x0 + 8 * bar, width)]
            for first, end in spans:
                part = row[first * 3:end * 3]
                if part.count(0) == len(part):
                    continue
                for x in range(first, end):
                    if at(x, y) != (0, 0, 0):
                        if bad < 5:
                            print("outside the picture: pixel (%d, %d) is %s" % (x, y, at(x, y)))
                        bad += 1
    for column in range(8):
        for row in range(2):
            want = cell_colour(column, row)
            for y in range(y0 + row * half + MARGIN, y0 + (row + 1) * half - MARGIN):
                for x in range(x0 + column * bar + MARGIN, x0 + (column + 1) * bar - MARGIN):
                    got = at(x, y)
                    if got != want:
                        if bad < 5:
                            print("cell (%d, %d): pixel (%d, %d) is %s, not %s"
                                  % (column, row, x, y, got, want))
                        bad += 1
    if bad:
        print("%d pixels differ" % bad)
        return 1
    print("pattern found at (%d, %d), all 16 cells exact" % corner)
    return 0


if __name__ == "__main__":
    sys.exit(main())
