"""An opened picture: what its header says, its pixels, its frames and the library's notes."""

import ctypes
import fractions
import io
import mmap
import os
import stat
import threading
import weakref
from collections import namedtuple

from . import _library
from ._errors import OutOfMemory, error_for

_lib = _library.lib

FRAME_SOURCES = {_library.STILL: "still", _library.ANIMATION: "animation", _library.CYCLING: "cycling"}


class Note(namedtuple("Note", "severity code text lines")):
    """One thing the library noticed: severity "warning" or "error", the library's note code,
    its text (the first line of a run of empty rows) and the lines it stands for."""

    __slots__ = ()


class Frame(namedtuple("Frame", "index pixels duration")):
    """One frame: its number from 0, its pixels (as Picture.decode gives them) and how long it
    is shown, in seconds, exactly (a fractions.Fraction; 0 for a still)."""

    __slots__ = ()

    @property
    def milliseconds(self):
        return float(self.duration * 1000)


def _notes_of(notes_handle):
    notes = []
    for i in range(_lib.vexlora_notes_count(notes_handle)):
        severity = "error" if _lib.vexlora_note_severity(notes_handle, i) else "warning"
        notes.append(Note(severity, _lib.vexlora_note_code_of(notes_handle, i),
                          _library.text(_lib.vexlora_note_text(notes_handle, i)),
                          _lib.vexlora_note_lines(notes_handle, i)))
    return notes


def _pixels_of(image):
    """The pixels of a vexlora_image, which they own: it is freed with the last view of them."""
    size = _lib.vexlora_image_stride(image) * _lib.vexlora_image_height(image)
    if size == 0:
        _lib.vexlora_image_free(image)
        return memoryview(b"")
    block = (ctypes.c_ubyte * size).from_address(_lib.vexlora_image_pixels(image))
    weakref.finalize(block, _lib.vexlora_image_free, image)
    return memoryview(block).cast("B").toreadonly()


def _mapped(file):
    """A regular file's bytes mapped into memory (neither read nor copied), or None."""
    try:
        descriptor = file.fileno()
        at = file.tell()
    except (OSError, AttributeError, ValueError):
        return None
    status = os.fstat(descriptor)
    if at != 0 or not stat.S_ISREG(status.st_mode) or status.st_size == 0:
        return None
    try:
        # Private pages: the library only reads them, and nothing it does reaches the file.
        view = mmap.mmap(descriptor, 0, access=mmap.ACCESS_COPY)
    except (OSError, ValueError):
        return None
    # The array holds the mapping open for as long as the picture holds the array.
    return (ctypes.c_char * len(view)).from_buffer(view), len(view)


def _file_bytes(source):
    """The file's bytes as the library reads them, and their length."""
    if isinstance(source, bytes):
        return source, len(source)
    if isinstance(source, (str, os.PathLike)):
        with io.open(source, "rb") as file:
            return _file_bytes(file)
    if hasattr(source, "read"):
        mapped = _mapped(source)
        if mapped is not None:
            return mapped
        data = source.read()
    else:
        data = memoryview(source)
    # The library reads the bytes for as long as the picture is open: a copy cannot change meanwhile.
    data = bytes(data)
    return data, len(data)


class Picture:
    """A picture opened by vexlora.open. Use it in a with statement, or close() it; the
    library's handle is also freed when the object goes."""

    def __init__(self, source, index=0, max_memory=None, max_side=0, read_cut_chunks=False):
        data, size = _file_bytes(source)
        handle = _lib.vexlora_picture_new()
        if not handle:
            raise OutOfMemory("Not enough memory for the picture.")
        self._lock = threading.Lock()
        self._handle = handle
        # The bytes go with the handle: the library reads them until it is freed.
        self._finalizer = weakref.finalize(self, _lib.vexlora_picture_free, handle)
        self._data = data
        self._readers = weakref.WeakSet()
        self._count = None
        limits = _library.Limits(_library.DEFAULT_MAX_MEMORY if max_memory is None else max_memory, max_side)
        flags = _library.READ_CUT_CHUNKS if read_cut_chunks else 0
        status = _lib.vexlora_open(handle, data, size, ctypes.byref(limits), index, flags)
        if status != _library.OK:
            error = error_for(status, _lib.vexlora_picture_notes(handle))
            self.close()
            raise error
        self.kind = _library.text(_lib.vexlora_kind(handle))
        self.width = _lib.vexlora_width(handle)
        self.height = _lib.vexlora_height(handle)
        self.pixel_aspect = (_lib.vexlora_x_aspect(handle), _lib.vexlora_y_aspect(handle))
        self.has_alpha = bool(_lib.vexlora_has_alpha(handle))
        self.index = _lib.vexlora_picture_index(handle)
        self.frames_kind = FRAME_SOURCES.get(_lib.vexlora_frames_kind(handle), "still")
        self.frame_bound = _lib.vexlora_frame_bound(handle)
        self.texts = [(_library.text(_lib.vexlora_text_key(handle, i)), _library.text(_lib.vexlora_text_value(handle, i)))
                      for i in range(_lib.vexlora_text_count(handle))]

    def __repr__(self):
        state = "closed" if self._handle is None else f"{self.kind} {self.width} x {self.height}"
        return f"<vexlora.Picture {state}>"

    def __enter__(self):
        return self

    def __exit__(self, *exception):
        self.close()

    def close(self):
        """Frees the library's handle and every frame reader of this picture."""
        for reader in list(self._readers):
            reader.close()
        with self._lock:
            self._handle = None
            self._finalizer()
            self._data = None

    @property
    def closed(self):
        return self._handle is None

    @property
    def size(self):
        return (self.width, self.height)

    @property
    def picture_count(self):
        """The pictures in the file (each FORM of a picture kind in a CAT or LIST; an ANIM is one)."""
        if self._count is None:
            with self._opened() as handle:
                self._count = _lib.vexlora_picture_count(handle)
        return self._count

    @property
    def notes(self):
        """What the library noticed so far: warnings about damage read past, and errors."""
        with self._opened() as handle:
            return _notes_of(_lib.vexlora_picture_notes(handle))

    def memory_need(self, alpha=None):
        """The most memory decoding holds at once, the pixels included."""
        with self._opened() as handle:
            return _lib.vexlora_memory_need(handle, self._layout(alpha))

    def decode(self, alpha=None):
        """The pixels as read-only bytes (a memoryview): rows top to bottom, without padding,
        3 bytes a pixel for RGB or 4 for RGBA (alpha not premultiplied); empty for a picture of
        no pixels. alpha: True for RGBA, False for RGB, None for RGBA where the picture has alpha.
        bytes(pixels) copies them; numpy.frombuffer(pixels, numpy.uint8) does not."""
        with self._opened() as handle:
            image = ctypes.c_void_p()
            status = _lib.vexlora_decode_image(handle, self._layout(alpha), ctypes.byref(image))
            if status != _library.OK:
                raise error_for(status, _lib.vexlora_picture_notes(handle))
        return _pixels_of(image)

    def array(self, alpha=None):
        """decode() as a read-only NumPy array of shape (height, width, channels), without a copy."""
        import numpy

        pixels = self.decode(alpha)
        channels = 4 if self._layout(alpha) == _library.RGBA8 else 3
        return numpy.frombuffer(pixels, numpy.uint8).reshape(self.height, self.width, channels)

    def frames(self, alpha=False):
        """A reader of the picture's frames: an ANIM's, one loop of its colour cycling, or the
        still's one frame. Iterating it gives Frame objects."""
        return Frames(self, self._layout(alpha))

    def _layout(self, alpha):
        wanted = self.has_alpha if alpha is None else alpha
        return _library.RGBA8 if wanted else _library.RGB8

    def _opened(self):
        return _Held(self)


class _Held:
    """The picture's lock, held around calls on its handle: one thread a handle at a time."""

    __slots__ = ("picture",)

    def __init__(self, picture):
        self.picture = picture

    def __enter__(self):
        self.picture._lock.acquire()
        if self.picture._handle is None:
            self.picture._lock.release()
            raise ValueError("I/O operation on a closed picture")
        return self.picture._handle

    def __exit__(self, *exception):
        self.picture._lock.release()


class Frames:
    """The frames of a picture, in order, each decoded as it is asked for with the same few
    buffers however many there are. Close it, or use it in a with statement; it is also
    freed when it goes. It keeps its picture open."""

    def __init__(self, picture, layout):
        self._picture = picture
        self._layout = layout
        self._given = 0
        self._ended = False
        with picture._opened() as handle:
            reader = ctypes.c_void_p()
            status = _lib.vexlora_frames_open(handle, ctypes.byref(reader))
            if status != _library.OK:
                _lib.vexlora_frames_free(reader)
                raise error_for(status, _lib.vexlora_picture_notes(handle))
        self._handle = reader.value
        self._finalizer = weakref.finalize(self, _lib.vexlora_frames_free, self._handle)
        picture._readers.add(self)

    def __iter__(self):
        return self

    def __next__(self):
        with self._picture._opened():
            if self._handle is None:
                raise ValueError("I/O operation on closed frames")
            if self._ended:
                raise StopIteration
            image = ctypes.c_void_p()
            duration = _library.Duration(0, 1)
            status = _lib.vexlora_frames_next_image(self._handle, self._layout, ctypes.byref(image),
                                                   ctypes.byref(duration))
            if status == _library.END:
                self._ended = True
                raise StopIteration
            if status != _library.OK:
                raise error_for(status, _lib.vexlora_frames_notes(self._handle))
        seconds = fractions.Fraction(duration.count, duration.per_second) if duration.per_second else fractions.Fraction(0)
        frame = Frame(self._given, _pixels_of(image), seconds)
        self._given += 1
        return frame

    def __enter__(self):
        return self

    def __exit__(self, *exception):
        self.close()

    @property
    def count(self):
        """The frames there are: the most there can be until the first is given, exact from then
        on (an ANIM's loop frames and a damaged end left out)."""
        with self._picture._opened():
            return _lib.vexlora_frames_count(self._handle) if self._handle is not None else 0

    @property
    def notes(self):
        with self._picture._opened():
            return _notes_of(_lib.vexlora_frames_notes(self._handle)) if self._handle is not None else []

    def close(self):
        with self._picture._lock:
            self._handle = None
            self._finalizer()


def open_picture(source, *, index=0, max_memory=None, max_side=0, read_cut_chunks=False):
    """Opens picture number `index` of an IFF file and reads its header; nothing of its size is
    decoded yet.

    source: a path, the file's bytes (or any bytes-like object, copied), or a file object to read
    (a regular file's is mapped into memory rather than read: it must not shrink while open). max_memory: the most memory
    decoding may hold (1 GiB when None, no limit when 0); max_side: the largest width or height
    (0: any). read_cut_chunks: an image chunk cut short by the end of the file is read as far as
    it goes, as a viewer shows a download cut short, instead of missing.
    Raises a vexlora.Error with the library's reason when there is no picture to open.
    """
    return Picture(source, index, max_memory, max_side, read_cut_chunks)
