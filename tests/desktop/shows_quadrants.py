#!/usr/bin/env python3
"""Whether a screenshot (binary PPM) shows the viewer picture: each quadrant's
exact colour over most of its 160 x 128 pixels, red left of green and above
blue, yellow at the bottom right. Exits 1 and prints nothing when it does not."""
import sys

from ppm import read_ppm

width, height, pixels = read_ppm(sys.argv[1])
colours = {'red': b'\xff\x00\x00', 'green': b'\x00\xff\x00', 'blue': b'\x00\x00\xff', 'yellow': b'\xff\xff\x00'}
found = {}
for name, rgb in colours.items():
    count, sx, sy = 0, 0, 0
    for y in range(height):
        row = pixels[3 * width * y:3 * width * (y + 1)]
        x = row.find(rgb)
        while x != -1:
            if x % 3 == 0:
                count += 1
                sx += x // 3
                sy += y
            x = row.find(rgb, x + 1)
    if count < 160 * 128 * 3 // 4:
        sys.exit(1)
    found[name] = (sx / count, sy / count)
red, green, blue, yellow = (found[n] for n in ('red', 'green', 'blue', 'yellow'))
assert red[0] < green[0] and blue[0] < yellow[0], found
assert red[1] < blue[1] and green[1] < yellow[1], found
print('eog shows the picture: ' + ', '.join('%s at %.0f,%.0f' % (n, *c) for n, c in found.items()))
