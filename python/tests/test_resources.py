"""Resources: opening and decoding many times leaves the process's memory where it was, closed
or left to the finalizers, and pictures decoded on several threads at once are the same."""

import os
import threading

from PIL import Image

import vexlora
import vexlora.pillow
from conftest import CORPUS, SOURCE

SUNSET = SOURCE / "examples" / "sunset.iff"
ANIM = CORPUS / "anim_op5.anim"
# A leak of a handle a round shows well past it; allocators keep some memory back.
MARGIN = 4 << 20


def resident():
    with open("/proc/self/statm") as statm:
        return int(statm.read().split()[1]) * os.sysconf("SC_PAGE_SIZE")


def grows(work, rounds=10000):
    """How much resident memory `rounds` of `work` leave behind, after a warm-up."""
    for _ in range(rounds // 20):
        work()
    before = resident()
    for _ in range(rounds):
        work()
    return resident() - before


def test_opening_and_decoding_leaves_memory_flat():
    data = SUNSET.read_bytes()

    def closed():
        with vexlora.open(data) as picture:
            picture.decode()

    def left_to_finalizers():
        vexlora.open(data).decode().tobytes()

    def through_pillow():
        with Image.open(SUNSET) as image:
            image.load()

    def pillow_left_open():
        Image.open(SUNSET).load()

    for work in (closed, left_to_finalizers, through_pillow, pillow_left_open):
        assert grows(work) < MARGIN, work.__name__


def test_frames_leave_memory_flat():
    def every_frame():
        with vexlora.open(ANIM) as picture:
            for frame in picture.frames():
                frame.pixels.tobytes()

    def seek_through():
        with Image.open(ANIM) as image:
            for index in range(image.n_frames):
                image.seek(index)
                image.load()

    for work in (every_frame, seek_through):
        assert grows(work, 2000) < MARGIN, work.__name__


def test_threads_decode_the_same_pixels():
    paths = [SOURCE / "examples" / name for name in ("sunset.iff", "truecolour.iff", "rainbow.iff", "checker.ilbm")]
    expected = {path: vexlora.open(path).decode().tobytes() for path in paths}
    expected_frames = [frame.pixels.tobytes() for frame in vexlora.open(ANIM).frames()]
    shared = vexlora.open(paths[1])
    wrong = []

    def work(number):
        for round_ in range(30):
            path = paths[(number + round_) % len(paths)]
            if vexlora.open(path).decode().tobytes() != expected[path]:
                wrong.append(("own", path.name))
            if shared.decode().tobytes() != expected[paths[1]]:
                wrong.append(("shared", paths[1].name))
            with Image.open(path) as image:
                if image.tobytes() != expected[path]:
                    wrong.append(("pillow", path.name))
            if [frame.pixels.tobytes() for frame in vexlora.open(ANIM).frames()] != expected_frames:
                wrong.append(("frames", ANIM.name))

    threads = [threading.Thread(target=work, args=(number,)) for number in range(8)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    assert wrong == []
