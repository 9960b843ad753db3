"""IFF pictures (the Amiga's ILBM and its family, ANIM animations, colour cycling) through
libvexlora.

    import vexlora
    with vexlora.open("sunset.iff") as picture:
        print(picture.kind, picture.size, picture.texts)
        pixels = picture.decode()            # read-only RGB bytes, row after row
        for frame in picture.frames():       # an ANIM's frames, a cycling loop, or the one still
            print(frame.index, frame.milliseconds)

`import vexlora.pillow` makes Pillow's Image.open read them too.
"""

from . import _library
from ._errors import Damaged, Error, InvalidArgument, NotAPicture, OutOfMemory, TooLarge, Unsupported
from ._picture import Frame, Frames, Note, Picture, open_picture as open

__version__ = "2.0"

library_version = _library.text(_library.lib.vexlora_version_string())
"""The version of the libvexlora.so.0 in use, "major.minor.patch"."""

DEFAULT_MAX_MEMORY = _library.DEFAULT_MAX_MEMORY

__all__ = ["open", "Picture", "Frames", "Frame", "Note", "Error", "NotAPicture", "Unsupported", "Damaged",
           "TooLarge", "OutOfMemory", "InvalidArgument", "library_version", "DEFAULT_MAX_MEMORY"]
