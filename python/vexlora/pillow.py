"""A Pillow plugin for every IFF picture vexlora reads.

    from PIL import Image
    import vexlora.pillow
    Image.open("sunset.iff").save("sunset.png")

Pictures open as RGB, or RGBA where they have alpha. Opening reads the file and the
picture's header; load() decodes. An ANIM's frames, or one loop of a picture's colour
cycling, are frames for seek() and tell(), each with info["duration"] in whole milliseconds and
info["loop"] 0 (forever), so im.save("x.gif", save_all=True) keeps them. The file's text
chunks are in info under their ids ("AUTH", "(c)", "ANNO"...) and as "title", "author",
"copyright" and "comment"; a pixel aspect as info["aspect"] and as info["dpi"], 72 dpi down.
ImageFile.LOAD_TRUNCATED_IMAGES reads an image chunk cut short by the file's end as far as it
goes. Files that are no IFF picture go on to Pillow's other plugins.
"""

import fractions
import math

from PIL import Image, ImageFile

import vexlora

FORMAT = "IFF"
EXTENSIONS = [".iff", ".ilbm", ".lbm", ".bbm", ".ham", ".ham6", ".ham8", ".anim", ".acbm", ".deep", ".tvpp",
              ".rgfx", ".rgb8", ".rgbn", ".tdi"]
MIME_TYPES = {"ILBM": "image/x-ilbm", "PBM": "image/x-ilbm", "ACBM": "image/x-acbm", "RGBN": "image/x-rgbn",
              "RGB8": "image/x-rgb8", "DEEP": "image/x-deep", "TVPP": "image/x-tvpp", "RGFX": "image/x-rgfx",
              "CD-i IMAG": "image/x-cdi-image", "Maya IFF": "image/x-maya-iff"}
ANIMATION_MIME_TYPE = "video/x-anim"
TEXT_NAMES = {"NAME": "title", "AUTH": "author", "(c)": "copyright", "ANNO": "comment"}

_GROUPS = (b"FORM", b"LIST", b"CAT ", b"FOR4", b"CAT4", b"LIS4")


def _accept(prefix):
    # A group's id, its length, and a type of four printable characters, after any leading bytes
    # the library skips as well: it judges the rest.
    for at in range(len(prefix) - 3):
        if prefix[at:at + 4] in _GROUPS:
            return all(0x20 <= c <= 0x7E for c in prefix[at + 8:at + 12])
    return False


def _mime_type(head, picture):
    # The file's type, as the desktop tells it by the first FORM's type, then the picture's kind.
    if head[:4] == b"FORM" and head[8:12] == b"ANIM":
        return ANIMATION_MIME_TYPE
    return MIME_TYPES.get(picture.kind)


def _milliseconds(frame):
    # Whole milliseconds, as Pillow's own readers give them and its WebP writer takes them.
    return math.floor(frame.duration * 1000 + fractions.Fraction(1, 2))


def _texts_info(texts):
    info = {}
    for key, value in texts:
        for name in (key, TEXT_NAMES.get(key)):
            if name is not None:
                info[name] = info[name] + "\n" + value if name in info else value
    return info


def _aspect_info(x_aspect, y_aspect):
    if x_aspect == 0 or y_aspect == 0:
        return {}
    info = {"aspect": (x_aspect, y_aspect)}
    if x_aspect != y_aspect:
        # A pixel x_aspect wide to y_aspect high has fewer of them to the inch across, as the
        # gdk-pixbuf loader tells it.
        info["dpi"] = (max(1, (72 * y_aspect + x_aspect // 2) // x_aspect), 72)
    return info


class IffImageFile(ImageFile.ImageFile):
    format = FORMAT
    format_description = "IFF picture (Amiga ILBM and its family)"

    def _open(self):
        start = self.fp.tell()
        head = self.fp.read(12)
        self.fp.seek(start)
        try:
            picture = vexlora.open(self.fp, read_cut_chunks=bool(ImageFile.LOAD_TRUNCATED_IMAGES))
        except vexlora.NotAPicture as error:
            # Not an IFF picture: Image.open goes on to the other plugins.
            raise SyntaxError(str(error)) from error
        if picture.width == 0 or picture.height == 0:
            # A reason found while decoding comes first, as the converter gives it.
            try:
                picture.decode()
            finally:
                picture.close()
            raise vexlora.Damaged("Image has no pixels (width or height is 0).")
        self._picture = picture
        self._size = picture.size
        self._set_mode("RGBA" if picture.has_alpha else "RGB")
        self.custom_mimetype = _mime_type(head, picture)
        self.info.update(_texts_info(picture.texts))
        self.info.update(_aspect_info(*picture.pixel_aspect))
        self.tile = []
        self._frame = 0
        self._shown = None
        self._reader = None
        self._reader_next = 0
        self._frame_count = 1
        self._first = None
        self._first_duration = None
        self._still_alpha = None
        if picture.frames_kind != "still":
            self._start_frames()

    def _set_mode(self, mode):
        if isinstance(getattr(Image.Image, "mode", None), property):
            self._mode = mode
        else:
            self.mode = mode

    def _start_frames(self):
        # An animation's frame count and first duration come only with its first frame; one
        # whose frames cannot be read is shown as its still.
        reader = None
        try:
            reader = self._picture.frames(alpha=True)
            first = next(reader)
        except (vexlora.Error, StopIteration):
            if reader is not None:
                reader.close()
            return
        count = reader.count
        if count < 2:
            # Shown as the still, as the gdk-pixbuf loader shows it, for as long as vexlora-frames gives it.
            self.info["duration"] = _milliseconds(first)
            reader.close()
            return
        self._reader = reader
        self._reader_next = 1
        self._frame_count = count
        self._first = first
        self._first_duration = _milliseconds(first)
        self.info["duration"] = self._first_duration
        self.info["loop"] = 0

    @property
    def n_frames(self):
        return self._frame_count

    @property
    def is_animated(self):
        return self._frame_count > 1

    def tell(self):
        return self._frame

    def seek(self, frame):
        if not self._seek_check(frame):
            return
        self._frame = frame
        self._show(frame)

    def load(self):
        if self._shown != self._frame:
            self._show(self._frame)
        if self._exclusive_fp and self._close_exclusive_fp_after_loading and self.fp:
            self.fp.close()
            self.fp = None
        return ImageFile.ImageFile.load(self)

    def _show(self, frame):
        if frame == 0 and (self._frame_count == 1 or self._picture.has_alpha):
            # The still, with the alpha that the library gives no frame.
            self.im = self._mapped(self._picture.decode(alpha=True))
            if self._first_duration is not None:
                self.info["duration"] = self._first_duration
        elif frame == 0 and self._first is not None:
            self.im = self._mapped(self._first.pixels)
        else:
            shown = self._frame_at(frame)
            self.im = self._with_alpha(self._mapped(shown.pixels))
            self.info["duration"] = _milliseconds(shown)
        self._first = None
        self.readonly = 1
        self._shown = frame
        if self._frame_count == 1:
            # A still decodes once: its file and handle need not wait for close().
            self._picture.close()

    def _mapped(self, pixels):
        # Pillow keeps RGB in four bytes a pixel, so the library's RGBA layout becomes the
        # image's memory as it is, without a copy, as Image.frombuffer maps the modes it lists.
        return Image.core.map_buffer(pixels, self.size, "raw", 0, (self.mode, 0, 1))

    def _with_alpha(self, frame):
        # Colour cycling turns colours, not the pixels' indices, so the still's mask is every
        # frame's; an ANIM's later frames come without alpha from the library, and stay opaque.
        if not self._picture.has_alpha or self._picture.frames_kind != "cycling":
            return frame
        if self._still_alpha is None:
            self._still_alpha = self._mapped(self._picture.decode(alpha=True)).getband(3)
        frame = frame.copy()
        frame.putband(self._still_alpha, 3)
        return frame

    def _frame_at(self, frame):
        # Each frame is drawn on those before it: going back starts again from the first.
        if self._reader is None or self._reader_next > frame:
            if self._reader is not None:
                self._reader.close()
            self._reader = self._picture.frames(alpha=True)
            self._reader_next = 0
        while True:
            try:
                shown = next(self._reader)
            except StopIteration:
                raise EOFError("no frame " + str(frame) + " in the animation") from None
            self._reader_next += 1
            if self._reader_next > frame:
                return shown

    def close(self):
        if getattr(self, "_picture", None) is not None:
            self._picture.close()
        super().close()


Image.register_open(FORMAT, IffImageFile, _accept)
Image.register_extensions(FORMAT, EXTENSIONS)
Image.register_mime(FORMAT, MIME_TYPES["ILBM"])
