#!/usr/bin/env python3
"""Checks a screenshot (binary PPM) for the test pattern of screen_screenshot_program.

The pattern is 640x480: eight 80-pixel bars (black, blue, green, cyan, red, magenta, yellow,
white) over rows 0-239 and the same bars in reverse order over rows 240-479. The checker finds
the pattern's top-left corner, then requires every pixel of the centre region of each of the 16
cells to have every channel exactly 0 or 255 as the cell's colour says.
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

    def at(x, y):
        i = (y * width + x) * 3
        return tuple(pixels[i:i + 3])

    def near(a, b):
        return all(abs(p - q) <= 8 for p, q in zip(a, b))

    def corner_fits(x0, y0):
        for column in range(8):
            for row in range(2):
                cx = x0 + column * 80 + 40
                cy = y0 + row * 240 + 120
                if not near(at(cx, cy), cell_colour(column, row)):
                    return False
        # The bar edges pin the corner to the pixel.
        for column in range(1, 8):
            if not (near(at(x0 + column * 80, y0), BARS[column]) and
                    near(at(x0 + column * 80 - 1, y0), BARS[column - 1])):
                return False
        return (near(at(x0 + 40, y0 + 239), BARS[0]) and
                near(at(x0 + 40, y0 + 240), BARS[7]) and
                near(at(x0 + 600, y0 + 479), BARS[0]))

    corner = next(((x, y) for y in range(height - 479) for x in range(width - 639)
                   if corner_fits(x, y)), None)
    if corner is None:
        print("pattern not found in the %dx%d screenshot" % (width, height))
        return 1
    x0, y0 = corner
    bad = 0
    for column in range(8):
        for row in range(2):
            want = cell_colour(column, row)
            for y in range(y0 + row * 240 + MARGIN, y0 + (row + 1) * 240 - MARGIN):
                for x in range(x0 + column * 80 + MARGIN, x0 + (column + 1) * 80 - MARGIN):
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
