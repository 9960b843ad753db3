"""What the tests compare with: the converter's PNGs and reasons, vexlora-frames' PNGs and
.ffconcat scripts, and the gdk-pixbuf loader, all from a build tree (VEXLORA_BUILD, by default
build/ of this repository). The pictures are the fuzzer's seeds of every kind and the inputs it
once failed on, plus the files of the folder VEXLORA_PICTURES names, when it is set (real files,
by hand)."""

import os
import pathlib
import shutil
import subprocess

import pytest

import vexlora

SOURCE = pathlib.Path(__file__).resolve().parents[2]
BUILD = pathlib.Path(os.environ.get("VEXLORA_BUILD", SOURCE / "build"))
CORPUS = SOURCE / "fuzz" / "corpus"
# Files the fuzzers once found, each a case where the front ends must agree.
REGRESSION_INPUTS = SOURCE / "tests" / "unit" / "regression_inputs"
LOADER_CACHE = BUILD / "pixbuf_loaders.cache"

# Before gi loads gdk-pixbuf: the build's loader cache lists the system's loaders and the built module.
if LOADER_CACHE.exists():
    os.environ.setdefault("GDK_PIXBUF_MODULE_FILE", str(LOADER_CACHE))


# Seeds whose frames Pillow's writers are given: each ANIM delta family and cycling.
ANIMATED_SEEDS = ["anim_op5.anim", "anim_opJ.anim", "anim_op7_long.anim", "cycle_crng.iff", "cycle_drng.iff"]


def extra_files():
    extra = os.environ.get("VEXLORA_PICTURES")
    if not extra:
        return []
    return sorted(path for path in pathlib.Path(extra).iterdir() if path.is_file() and path.name != "MANIFEST.tsv")


def animated(path):
    """Whether the picture decodes and has frames to show."""
    try:
        with vexlora.open(path) as picture:
            picture.decode()
            return picture.frames_kind != "still" and sum(1 for _ in picture.frames()) > 1
    except vexlora.Error:
        return False


def pytest_generate_tests(metafunc):
    if "picture_file" in metafunc.fixturenames:
        files = sorted(CORPUS.iterdir()) + sorted(REGRESSION_INPUTS.iterdir()) + extra_files()
        metafunc.parametrize("picture_file", files, ids=[path.name for path in files])
    if "animated_file" in metafunc.fixturenames:
        files = [CORPUS / name for name in ANIMATED_SEEDS] + [path for path in extra_files() if animated(path)]
        metafunc.parametrize("animated_file", files, ids=[path.name for path in files])


class Converted:
    """The converter's result for one file: its PNG, or the reason of its [ER] or [EX] line, and
    its warnings."""

    def __init__(self, png, error, warnings):
        self.png = png
        self.error = error
        self.warnings = warnings

    def same_reason(self, error):
        """Whether a vexlora.Error is the converter's reason. Only the converter writes PNGs: a
        picture too large for one is a picture too large for the library's limits."""
        if self.error.startswith("Image too large for PNG: "):
            size = self.error[len("Image too large for PNG: "):]
            return isinstance(error, vexlora.TooLarge) and str(error).endswith(size)
        return str(error) == self.error


class Framed:
    """vexlora-frames' result for one file: its PNGs and each frame's duration in microseconds
    (None where the script gives none)."""

    def __init__(self, pngs, micros):
        self.pngs = pngs
        self.micros = micros


def _run(program, folder, path):
    target = folder / path.name
    shutil.copyfile(path, target)
    return subprocess.run([str(BUILD / program), path.name], cwd=folder, stdin=subprocess.DEVNULL,
                          capture_output=True, text=True, errors="replace", check=False)


@pytest.fixture(scope="session")
def convert(tmp_path_factory):
    done = {}

    def converted(path):
        if path not in done:
            folder = tmp_path_factory.mktemp("convert")
            run = _run("vexlora", folder, path)
            lines = run.stderr.splitlines()
            errors = [line[5:] for line in lines if line.startswith(("[ER] ", "[EX] "))]
            png = folder / "decode_png" / (path.stem + ".png")
            done[path] = Converted(png if png.exists() else None, errors[-1] if errors else None,
                                   [line[7:] for line in lines if line.startswith("[WARN] ")])
        return done[path]

    return converted


def _ffconcat_durations(script):
    micros = []
    for line in script.read_text().splitlines():
        if line.startswith("file "):
            micros.append(None)
        elif line.startswith("duration "):
            seconds, fraction = line.split()[1].split(".")
            micros[-1] = int(seconds) * 1000000 + int(fraction)
    # The script names the last frame twice, so that ffmpeg shows it for its time.
    return micros[:-1]


@pytest.fixture(scope="session")
def frames_of(tmp_path_factory):
    done = {}

    def framed(path):
        if path not in done:
            folder = tmp_path_factory.mktemp("frames")
            run = _run("vexlora-frames", folder, path)
            out = folder / "decode_png" / path.stem
            script = out / (path.stem + ".ffconcat")
            done[path] = None if run.returncode != 0 or not script.exists() else Framed(
                sorted(out.glob("*.png")), _ffconcat_durations(script))
        return done[path]

    return framed
