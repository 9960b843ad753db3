"""The Pillow plugin through Pillow itself: every picture is the converter's (or fails with its
reason), alpha and pixel aspect are the gdk-pixbuf loader's, frames and their times are
vexlora-frames', Pillow's writers keep them, and other formats still open as before."""

import io
import pathlib
import struct
import xml.etree.ElementTree

import pytest
from PIL import Image, ImageFile, ImageSequence, UnidentifiedImageError, features

import vexlora
import vexlora.pillow
from conftest import CORPUS, LOADER_CACHE, SOURCE


def pillow_failure(path):
    """The vexlora.Error that opening and loading `path` through Pillow raises; for a file no
    plugin takes, the one vexlora.open raises. None when it loads."""
    try:
        with Image.open(path) as image:
            image.load()
    except UnidentifiedImageError:
        try:
            vexlora.open(path)
        except vexlora.NotAPicture as error:
            return error
        pytest.fail(f"{path.name}: Pillow found no plugin, but vexlora opens it")
    except vexlora.Error as error:
        return error
    return None


def png_rgb(path):
    with Image.open(path) as image:
        return image.convert("RGB").tobytes()


def test_every_picture_is_the_converters(picture_file, convert):
    expected = convert(picture_file)
    failure = pillow_failure(picture_file)
    if expected.png is None:
        assert failure is not None, "the converter refuses it"
        assert expected.same_reason(failure), str(failure)
        return
    assert failure is None, str(failure)
    with Image.open(picture_file) as image:
        assert image.format == "IFF"
        rgb = image.convert("RGB")
    with Image.open(expected.png) as reference:
        assert rgb.size == reference.size
    assert rgb.tobytes() == png_rgb(expected.png)


def pixbuf_of(path):
    if not LOADER_CACHE.exists():
        pytest.skip("no gdk-pixbuf loader in the build tree")
    gi = pytest.importorskip("gi")
    gi.require_version("GdkPixbuf", "2.0")
    from gi.repository import GdkPixbuf, GLib

    try:
        return GdkPixbuf.Pixbuf.new_from_file(str(path))
    except GLib.Error:
        return None


def pixbuf_bytes(pixbuf):
    row = pixbuf.get_width() * pixbuf.get_n_channels()
    pixels = pixbuf.get_pixels()
    stride = pixbuf.get_rowstride()
    return b"".join(pixels[y * stride:y * stride + row] for y in range(pixbuf.get_height()))


def test_alpha_and_aspect_are_the_pixbuf_loaders(picture_file, monkeypatch):
    # The loader reads an image chunk cut by the file's end as far as it goes, as Pillow does when told to.
    monkeypatch.setattr(ImageFile, "LOAD_TRUNCATED_IMAGES", True)
    pixbuf = pixbuf_of(picture_file)
    if pixbuf is None:
        assert pillow_failure(picture_file) is not None
        return
    with Image.open(picture_file) as image:
        assert image.mode == ("RGBA" if pixbuf.get_has_alpha() else "RGB")
        assert image.tobytes() == pixbuf_bytes(pixbuf)
        dpi = pixbuf.get_option("x-dpi"), pixbuf.get_option("y-dpi")
        assert image.info.get("dpi") == (None if dpi == (None, None) else tuple(int(v) for v in dpi))


def test_frames_are_vexlora_frames(picture_file, frames_of, convert):
    framed = frames_of(picture_file)
    if pillow_failure(picture_file) is not None:
        # Only a picture is shown, and animated, as the converter and the gdk-pixbuf loader have it.
        assert convert(picture_file).png is None
        return
    assert framed is not None
    with Image.open(picture_file) as image:
        assert image.n_frames == len(framed.pngs)
        assert image.is_animated == (len(framed.pngs) > 1)
        alphas = []
        for index, frame in enumerate(ImageSequence.Iterator(image)):
            assert frame.tell() == index
            assert frame.convert("RGB").tobytes() == png_rgb(framed.pngs[index]), f"frame {index}"
            if frame.mode == "RGBA":
                alphas.append(frame.getchannel("A").tobytes())
            if framed.micros[index] is None:
                assert "duration" not in frame.info
            else:
                assert abs(frame.info["duration"] * 1000 - framed.micros[index]) <= 500, f"frame {index}"
        assert index == len(framed.pngs) - 1
        if alphas and image.is_animated:
            # Cycling keeps the still's mask on every frame; an ANIM's later frames come opaque.
            cycling = vexlora.open(picture_file).frames_kind == "cycling"
            assert alphas[1:] == [alphas[0] if cycling else b"\xff" * len(alphas[0])] * (len(alphas) - 1)
        assert ("loop" in image.info) == image.is_animated
        if image.is_animated:
            assert image.info["loop"] == 0
            # Going back draws the frames again from the first.
            for index in (1, 0):
                image.seek(index)
                assert image.convert("RGB").tobytes() == png_rgb(framed.pngs[index]), f"frame {index} again"
        with pytest.raises(EOFError):
            image.seek(len(framed.pngs))


def visible(image):
    """RGBA bytes without the colour of transparent pixels, which writers need not keep."""
    rgba = image.convert("RGBA")
    return Image.composite(rgba, Image.new("RGBA", rgba.size), rgba.getchannel("A")).tobytes()


def shown_frames(path):
    """The frames as an animation shows them: a frame like the one before it only lengthens that
    one, as Pillow's writers merge them. [pixels, milliseconds] each, from the frames checked
    against vexlora-frames above, and whether they have alpha."""
    shown = []
    with Image.open(path) as image:
        alpha = image.mode == "RGBA"
        for frame in ImageSequence.Iterator(image):
            pixels = visible(frame)
            if shown and shown[-1][0] == pixels:
                shown[-1][1] += frame.info["duration"]
            else:
                shown.append([pixels, frame.info["duration"]])
    return shown, alpha


def same_pixels(saved, expected, alpha):
    # Each writer treats alpha that changes between frames by its own rules (GIF's one transparent
    # colour, the regions APNG leaves of the frame before): opaque frames must come back whole.
    return alpha or [pixels for pixels, _ in saved] == [pixels for pixels, _ in expected]


def saved_frames(path):
    with Image.open(path) as image:
        return [(visible(frame), frame.info.get("duration")) for frame in ImageSequence.Iterator(image)]


def test_animated_gif_keeps_every_frame_and_its_time(animated_file, tmp_path):
    path = animated_file
    expected, alpha = shown_frames(path)
    with Image.open(path) as image:
        image.save(tmp_path / "saved.gif", save_all=True)
    saved = saved_frames(tmp_path / "saved.gif")
    assert len(saved) == len(expected)
    # GIF keeps hundredths of a second.
    assert [duration for _, duration in saved] == [int(milliseconds / 10) * 10 for _, milliseconds in expected]
    assert same_pixels(saved, expected, alpha)
    with Image.open(tmp_path / "saved.gif") as gif:
        assert gif.info["loop"] == 0


@pytest.mark.parametrize("extension", [".png", ".webp"])
def test_apng_and_webp_keep_every_frame_and_its_time(animated_file, extension, tmp_path):
    if extension == ".webp" and not features.check("webp_anim"):
        pytest.skip("this Pillow writes no animated WebP")
    path = animated_file
    expected, alpha = shown_frames(path)
    target = tmp_path / ("saved" + extension)
    with Image.open(path) as image:
        durations = [frame.info["duration"] for frame in ImageSequence.Iterator(image)]
        image.seek(0)
        image.save(target, save_all=True, duration=durations, lossless=True)
    saved = saved_frames(target)
    assert [round(duration) for _, duration in saved] == [milliseconds for _, milliseconds in expected]
    assert same_pixels(saved, expected, alpha)


def huge_header(width, height):
    bmhd = struct.pack(">HHhhBBBxHBBHH", width, height, 0, 0, 24, 0, 1, 0, 1, 1, width, height)
    chunks = b"BMHD" + struct.pack(">I", len(bmhd)) + bmhd + b"BODY" + struct.pack(">I", 8) + bytes(8)
    return b"FORM" + struct.pack(">I", 4 + len(chunks)) + b"ILBM" + chunks


@pytest.mark.parametrize("name, error", [
    ("unknown_compression.iff", vexlora.Unsupported),
    ("rgfx_xpk.iff", vexlora.Unsupported),
    ("cdi_rgb555.iff", vexlora.Unsupported),
    ("no_bmhd.iff", vexlora.Damaged),
    ("no_body.iff", vexlora.Damaged),
    ("no_cmap.iff", vexlora.Damaged),
    ("not_iff.iff", vexlora.NotAPicture),
    ("other_form_type.iff", vexlora.NotAPicture),
])
def test_failures_raise_their_kind_with_the_converters_reason(name, error, convert):
    failure = pillow_failure(CORPUS / name)
    assert type(failure) is error
    assert isinstance(failure, OSError)
    assert str(failure) == convert(CORPUS / name).error


def test_a_huge_header_is_refused_before_any_pixel(tmp_path):
    path = tmp_path / "huge.iff"
    path.write_bytes(huge_header(65535, 65535))
    with pytest.raises(vexlora.TooLarge) as opened:
        Image.open(path)
    with pytest.raises(vexlora.TooLarge) as core:
        vexlora.open(path)
    assert str(opened.value) == str(core.value)
    assert "65535 x 65535" in str(opened.value)


def test_other_formats_open_as_before(tmp_path):
    with Image.open(SOURCE / "examples" / "sunset.iff") as picture:
        picture.save(tmp_path / "sunset.png")
        picture.save(tmp_path / "sunset.jpg")
        pixels = picture.tobytes()
    for name, format_ in [("sunset.png", "PNG"), ("sunset.jpg", "JPEG")]:
        with Image.open(tmp_path / name) as image:
            assert image.format == format_
            assert image.size == (160, 100)
            if format_ == "PNG":
                assert image.tobytes() == pixels
    # Accepted by its first bytes, refused by the library: Pillow goes on, and finds no other plugin.
    (tmp_path / "sound.aiff").write_bytes(b"FORM\x00\x00\x00\x0cAIFFCOMM\x00\x00\x00\x00")
    (tmp_path / "notes.txt").write_text("FORMAT: none\n")
    for name in ("sound.aiff", "notes.txt"):
        with pytest.raises(UnidentifiedImageError):
            Image.open(tmp_path / name)
    extensions = Image.registered_extensions()
    assert {extensions[e] for e in vexlora.pillow.EXTENSIONS} == {"IFF"}
    assert extensions[".png"] == "PNG" and extensions[".pbm"] == "PPM"


def with_chunks(path, chunks):
    """The FORM of `path` with `chunks` put before its own."""
    data = path.read_bytes()
    extra = b"".join(id_ + struct.pack(">I", len(body)) + body + b"\0" * (len(body) & 1) for id_, body in chunks)
    body = data[8:12] + extra + data[12:8 + struct.unpack(">I", data[4:8])[0]]
    return b"FORM" + struct.pack(">I", len(body)) + body


def test_text_chunks_are_in_info(convert):
    file = with_chunks(SOURCE / "examples" / "sunset.iff", [
        (b"NAME", b"Sunset\0"), (b"AUTH", b"Ann\xe9"), (b"(c) ", b"2026 Ann"), (b"ANNO", b"first"),
        (b"ANNO", b"second\0after the end"),
    ])
    with Image.open(io.BytesIO(file)) as image:
        info = image.info
        assert (info["title"], info["NAME"]) == ("Sunset", "Sunset")
        assert (info["author"], info["AUTH"]) == ("Ann\u00e9", "Ann\u00e9")
        assert (info["copyright"], info["(c)"]) == ("2026 Ann", "2026 Ann")
        assert (info["comment"], info["ANNO"]) == ("first\nsecond", "first\nsecond")
        assert image.tobytes() == png_rgb(convert(SOURCE / "examples" / "sunset.iff").png)
    assert vexlora.open(file).texts == [("NAME", "Sunset"), ("AUTH", "Ann\u00e9"), ("(c)", "2026 Ann"),
                                        ("ANNO", "first"), ("ANNO", "second")]


def desktop_mime_types():
    """(group, type) -> MIME type, from the magic of desktop/vexlora.xml."""
    namespace = {"m": "http://www.freedesktop.org/standards/shared-mime-info"}
    root = xml.etree.ElementTree.parse(SOURCE / "desktop" / "vexlora.xml").getroot()
    types = {}
    for entry in root.findall("m:mime-type", namespace):
        for group in entry.findall("m:magic/m:match", namespace):
            for kind in group.findall("m:match", namespace):
                types[(group.get("value"), kind.get("value"))] = entry.get("type")
    return types


def test_mime_types_are_the_desktops(picture_file):
    head = picture_file.read_bytes()[:12]
    group, kind = head[:4].decode("latin-1"), head[8:12].decode("latin-1")
    # Debian's shared-mime-info names ILBM and PBM image/x-ilbm; desktop/vexlora.xml the others.
    expected = {("FORM", "ILBM"): "image/x-ilbm", ("FORM", "PBM "): "image/x-ilbm", **desktop_mime_types()}.get(
        (group, kind))
    if expected is None or pillow_failure(picture_file) is not None:
        pytest.skip("not a plain FORM of a kind the MIME types name, or no picture")
    with Image.open(picture_file) as image:
        assert image.get_format_mimetype() == expected


def test_registered_with_pillow():
    assert Image.MIME["IFF"] == "image/x-ilbm"
    assert Image.registered_extensions()[".ilbm"] == "IFF"
    assert vexlora.pillow._accept(b"FORM\x00\x00\x00\x10ILBMBMHD")
    assert vexlora.pillow._accept(b"LIST\x00\x00\x00\x10    FORM")
    # Leading bytes, which the library skips to the first FORM.
    assert vexlora.pillow._accept(b"*FORM\x00\x00\x00\xaaRGFXRGH")
    assert not vexlora.pillow._accept(b"RIFF\x00\x00\x00\x10WEBPVP8 ")
    assert not vexlora.pillow._accept(b"FORM\x00\x00\x00\x10\x00\x01\x02\x03")


def test_lazy_until_load(convert):
    with Image.open(SOURCE / "examples" / "sunset.iff") as image:
        assert image.im is None
        image.load()
        assert image.im is not None
        assert image.getpixel((0, 0)) == tuple(png_rgb(convert(SOURCE / "examples" / "sunset.iff").png)[:3])


def test_a_loaded_picture_can_be_drawn_on():
    # Its pixels are the library's memory, mapped: Pillow copies them before the first change.
    with Image.open(SOURCE / "examples" / "sunset.iff") as image:
        before = image.tobytes()
        image.putpixel((0, 0), (1, 2, 3))
        assert image.getpixel((0, 0)) == (1, 2, 3)
        assert image.tobytes()[3:] == before[3:]
