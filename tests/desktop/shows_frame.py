#!/usr/bin/env python3
"""Which frame of an animation a screenshot shows: shows_frame.py SHOT.ppm
FRAME.ppm... prints the index of the frame whose pixels the screenshot holds,
found by the bounding box of the frames' colours and compared pixel by pixel
away from colour edges (a viewer that zooms may blend those), or exits 1 and
prints nothing when it shows none of them."""
import sys

from ppm import read_ppm

shot_width, shot_height, shot = read_ppm(sys.argv[1])
frames = [read_ppm(path) for path in sys.argv[2:]]
width, height = frames[0][0], frames[0][1]
colours = set()
for _, _, pixels in frames:
    colours.update(bytes(pixels[i:i + 3]) for i in range(0, len(pixels), 3 * 97))


def at(pixels, row_width, x, y):
    return bytes(pixels[3 * (row_width * y + x):3 * (row_width * y + x) + 3])


# The picture's box: the rows and columns where the frames' colours make long runs.
rows = [y for y in range(shot_height)
        if sum(1 for x in range(0, shot_width, 4) if at(shot, shot_width, x, y) in colours) * 4 >= width // 2]
columns = [x for x in range(shot_width)
           if sum(1 for y in range(0, shot_height, 4) if at(shot, shot_width, x, y) in colours) * 4 >= height // 2]
if not rows or not columns:
    sys.exit(1)
left, top = columns[0], rows[0]
box_width, box_height = columns[-1] - left + 1, rows[-1] - top + 1
if box_width < width * 9 // 10 or box_height < height * 9 // 10:
    sys.exit(1)


def shows(pixels):
    compared = 0
    for y in range(2, height - 2, 3):
        for x in range(2, width - 2, 3):
            expected = at(pixels, width, x, y)
            if any(at(pixels, width, x + dx, y + dy) != expected for dx in (-2, 2) for dy in (-2, 2)):
                continue
            sx = left + (2 * x + 1) * box_width // (2 * width)
            sy = top + (2 * y + 1) * box_height // (2 * height)
            if at(shot, shot_width, sx, sy) != expected:
                return False
            compared += 1
    return compared > width * height // 20


for index, (_, _, pixels) in enumerate(frames):
    if shows(pixels):
        print(index)
        sys.exit(0)
sys.exit(1)
