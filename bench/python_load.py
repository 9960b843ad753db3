"""Image.open(...).load() of an IFF picture through vexlora.pillow, against the library's own
decoding of the same bytes (called straight through ctypes, bytes already in memory) and against
Pillow opening and loading the same pixels from a PNG it wrote itself, all in one run, in turns.
Usage: python3 bench/python_load.py PICTURE.iff [ROUNDS]"""

import ctypes
import pathlib
import statistics
import sys
import tempfile
import time

from PIL import Image

import vexlora.pillow
from vexlora import _library


def library_decode(data, layout):
    lib = _library.lib
    picture = lib.vexlora_picture_new()
    image = ctypes.c_void_p()
    try:
        if lib.vexlora_open(picture, data, len(data), None, 0, 0) != _library.OK:
            raise SystemExit("the library does not open the picture")
        if lib.vexlora_decode_image(picture, layout, ctypes.byref(image)) != _library.OK:
            raise SystemExit("the library does not decode the picture")
    finally:
        lib.vexlora_image_free(image)
        lib.vexlora_picture_free(picture)


def pillow_load(path):
    with Image.open(path) as image:
        image.load()


def main():
    iff = pathlib.Path(sys.argv[1])
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 15
    data = iff.read_bytes()
    with tempfile.TemporaryDirectory() as folder:
        png = pathlib.Path(folder) / (iff.stem + ".png")
        with Image.open(iff) as image:
            image.save(png)
            size, mode = image.size, image.mode
        runs = {
            "library RGB": lambda: library_decode(data, _library.RGB8),
            "library RGBA": lambda: library_decode(data, _library.RGBA8),
            "Pillow, IFF": lambda: pillow_load(iff),
            "Pillow, PNG": lambda: pillow_load(png),
        }
        times = {name: [] for name in runs}
        for run in runs.values():
            run()
        for _ in range(rounds):
            for name, run in runs.items():
                start = time.perf_counter()
                run()
                times[name].append((time.perf_counter() - start) * 1000)
    print(f"{iff.name}: {size[0]} x {size[1]}, {mode}, {len(data)} bytes; {rounds} rounds, in turns")
    medians = {name: statistics.median(values) for name, values in times.items()}
    for name, values in times.items():
        print(f"  {name:13} median {medians[name]:7.1f} ms   fastest {min(values):7.1f} ms")
    iff_time = medians["Pillow, IFF"]
    print(f"  Pillow, IFF / library RGB   {iff_time / medians['library RGB']:.2f} x")
    print(f"  Pillow, IFF / library RGBA  {iff_time / medians['library RGBA']:.2f} x"
          "   (the layout Pillow's four bytes a pixel take)")
    print(f"  Pillow, IFF / Pillow, PNG   {iff_time / medians['Pillow, PNG']:.2f} x")


if __name__ == "__main__":
    main()
