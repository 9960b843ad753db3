"""The package where there is no Pillow, NumPy or pytest (another Python's virtual environment):
every picture of FOLDER decodes to the pixels of the converter's PNG, given as netpbm's PPM in
FOLDER/decode_png; a damaged file raises its error with the library's reason; frames come with
their times. Usage: python without_pillow.py FOLDER DAMAGED_FILE ANIM_FILE"""

import pathlib
import sys

import vexlora


def ppm_pixels(path):
    # P6, width, height, the largest value, one blank, then the pixels.
    magic, width, height, _, pixels = path.read_bytes().split(maxsplit=4)
    assert magic == b"P6"
    return (int(width), int(height)), pixels


def main(folder, damaged, anim):
    assert vexlora.__file__.startswith(sys.prefix), vexlora.__file__
    checked = 0
    for path in sorted(p for p in folder.iterdir() if p.is_file()):
        ppm = folder / "decode_png" / (path.stem + ".ppm")
        if not ppm.exists():
            continue
        size, pixels = ppm_pixels(ppm)
        with vexlora.open(path) as picture:
            assert picture.size == size, path.name
            assert picture.decode(alpha=False).tobytes() == pixels, path.name
        checked += 1
    assert checked > 0
    try:
        vexlora.open(damaged).decode()
    except vexlora.Damaged as error:
        assert str(error), damaged.name
    else:
        raise AssertionError(damaged.name + " decoded")
    with vexlora.open(anim) as picture:
        frames = list(picture.frames())
    assert len(frames) > 1 and all(frame.duration > 0 for frame in frames)
    print(f"{checked} pictures are the converter's; the errors and the frames come through")


if __name__ == "__main__":
    main(pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2]), pathlib.Path(sys.argv[3]))
