"""The package's face over libvexlora: pictures decode as the converter decodes them, with its
warnings; frames come as vexlora-frames gives them, at their exact times; every source of bytes,
the limits, the pictures of a group and closing behave as the library says."""

import fractions
import io
import struct

import pytest
from PIL import Image

import vexlora
from conftest import CORPUS, SOURCE

SUNSET = SOURCE / "examples" / "sunset.iff"
TRUECOLOUR = SOURCE / "examples" / "truecolour.iff"


def png_rgb(path):
    with Image.open(path) as image:
        return image.size, image.convert("RGB").tobytes()


def test_decode_is_the_converters(picture_file, convert):
    expected = convert(picture_file)
    try:
        with vexlora.open(picture_file) as picture:
            rgb = picture.decode(alpha=False)
            # Notes only grow: each decoding adds its warnings again.
            notes = picture.notes
            rgba = picture.array(alpha=True)
            has_alpha = picture.has_alpha
    except vexlora.Error as error:
        assert expected.same_reason(error), str(error)
        return
    if expected.png is None:
        # A picture of no pixels: the converter says so after decoding it.
        assert rgb.nbytes == 0 and expected.error == "Image has no pixels (width or height is 0)."
        return
    size, pixels = png_rgb(expected.png)
    assert rgb == pixels
    assert not rgba.flags.owndata and rgba.shape == (size[1], size[0], 4)
    assert rgba[..., :3].tobytes() == pixels
    if not has_alpha:
        assert (rgba[..., 3] == 255).all()
    # The converter prints each line of a note; a run of empty rows is one note of many lines.
    at = 0
    for note in (note for note in notes if note.severity == "warning"):
        assert expected.warnings[at] == note.text
        at += note.lines
    assert at == len(expected.warnings)


def test_frames_come_at_vexlora_frames_times(picture_file, frames_of):
    framed = frames_of(picture_file)
    try:
        with vexlora.open(picture_file) as picture, picture.frames() as reader:
            frames = list(reader)
            count = reader.count
    except vexlora.Error:
        assert framed is None
        return
    if framed is None:
        # vexlora-frames writes no PNG of no pixels; the reader gives such frames as they are.
        assert all(frame.pixels.nbytes == 0 for frame in frames)
        return
    assert len(frames) == count == len(framed.pngs)
    for frame, png, micros in zip(frames, framed.pngs, framed.micros):
        assert frame.pixels.tobytes() == png_rgb(png)[1], f"frame {frame.index}"
        if micros is None:
            assert frame.duration == 0
        else:
            assert abs(frame.duration * 1000000 - micros) <= fractions.Fraction(1, 2), f"frame {frame.index}"


def test_every_source_gives_the_same_picture():
    data = SUNSET.read_bytes()
    expected = vexlora.open(data).decode().tobytes()
    with open(SUNSET, "rb") as file:
        sources = [str(SUNSET), SUNSET, bytearray(data), memoryview(data), io.BytesIO(data), file]
        for source in sources:
            with vexlora.open(source) as picture:
                assert picture.decode().tobytes() == expected, type(source).__name__


def test_limits_are_checked_before_decoding():
    with vexlora.open(SUNSET) as picture:
        need = picture.memory_need(alpha=False)
        assert picture.memory_need(alpha=True) > need
    with vexlora.open(SUNSET, max_memory=need) as picture:
        assert picture.decode(alpha=False).nbytes == 160 * 100 * 3
        with pytest.raises(vexlora.TooLarge) as raised:
            picture.decode(alpha=True)
        assert "limit" in str(raised.value)
    with pytest.raises(vexlora.TooLarge):
        vexlora.open(SUNSET, max_memory=need - 1)
    with pytest.raises(vexlora.TooLarge) as raised:
        vexlora.open(SUNSET, max_side=159)
    assert "159" in str(raised.value)


def form_of(path):
    data = path.read_bytes()
    return data[:8 + struct.unpack(">I", data[4:8])[0]]


def test_pictures_of_a_group_by_their_number():
    forms = form_of(SUNSET) + form_of(TRUECOLOUR)
    group = b"CAT " + struct.pack(">I", 4 + len(forms)) + b"    " + forms
    first = vexlora.open(group)
    assert (first.picture_count, first.index) == (2, 0)
    assert first.decode().tobytes() == vexlora.open(SUNSET).decode().tobytes()
    second = vexlora.open(group, index=1)
    assert second.index == 1
    assert second.decode().tobytes() == vexlora.open(TRUECOLOUR).decode().tobytes()
    with pytest.raises(vexlora.InvalidArgument) as raised:
        vexlora.open(group, index=2)
    assert "2 pictures" in str(raised.value)
    assert isinstance(raised.value, ValueError)


def test_a_cut_image_chunk_is_read_as_far_as_it_goes_when_asked(convert):
    cut = CORPUS / "truncated_in_body.iff"
    with pytest.raises(vexlora.Damaged) as raised:
        vexlora.open(cut).decode()
    assert str(raised.value) == convert(cut).error
    with vexlora.open(cut, read_cut_chunks=True) as picture:
        assert picture.decode().nbytes == picture.width * picture.height * 3
        assert 7 in [note.code for note in picture.notes if note.severity == "warning"]


def test_closing_frees_the_picture_and_its_readers():
    picture = vexlora.open(SUNSET)
    pixels = picture.decode()
    reader = picture.frames()
    picture.close()
    assert picture.closed
    with pytest.raises(ValueError):
        picture.decode()
    with pytest.raises(ValueError):
        next(reader)
    picture.close()
    # Decoded pixels belong to nobody's handle.
    assert pixels.tobytes() == vexlora.open(SUNSET).decode().tobytes()


def test_the_package_is_the_librarys_version():
    assert vexlora.library_version.startswith(vexlora.__version__ + ".")
