"""libvexlora.so.0 through ctypes: where it is found and how its C face is declared.

Each call into the library releases the GIL, as every ctypes call does, so pictures
decode on several threads at once.
"""

import ctypes
import ctypes.util
import os

SONAME = "libvexlora.so.0"

# Statuses, layouts and frame sources of include/vexlora/vexlora.h.
OK = 0
END = 1
NOT_A_PICTURE = 2
UNSUPPORTED = 3
DAMAGED = 4
TOO_LARGE = 5
OUT_OF_MEMORY = 6
INVALID_ARGUMENT = 7
NOT_OPEN = 8

RGB8 = 0
RGBA8 = 1

STILL = 0
ANIMATION = 1
CYCLING = 2

READ_CUT_CHUNKS = 1
DEFAULT_MAX_MEMORY = 1 << 30


class Limits(ctypes.Structure):
    _fields_ = [("max_memory", ctypes.c_uint64), ("max_side", ctypes.c_uint64)]


class Duration(ctypes.Structure):
    _fields_ = [("count", ctypes.c_uint32), ("per_second", ctypes.c_uint32)]


def _candidates():
    explicit = os.environ.get("VEXLORA_LIBRARY")
    if explicit:
        # Asked for by path: no other library may stand in for it.
        return [explicit]
    names = [SONAME]
    found = ctypes.util.find_library("vexlora")
    # Another soname is another ABI.
    if found and found != SONAME and os.path.basename(found).startswith(SONAME):
        names.append(found)
    return names


def _load():
    reasons = []
    for name in _candidates():
        try:
            return ctypes.CDLL(name)
        except OSError as error:
            reasons.append(str(error))
    raise ImportError(
        "vexlora needs the shared library " + SONAME + " (Debian's libvexlora0, or a cmake --install of "
        "VEXLORA), or VEXLORA_LIBRARY set to its path: " + "; ".join(reasons)
    )


lib = _load()

_handle = ctypes.c_void_p
_size = ctypes.c_size_t
_u32 = ctypes.c_uint32
_u64 = ctypes.c_uint64
_int = ctypes.c_int
_text = ctypes.c_char_p

_prototypes = {
    "vexlora_status_text": (_text, [_int]),
    "vexlora_version": (_u32, []),
    "vexlora_version_string": (_text, []),
    "vexlora_picture_new": (_handle, []),
    "vexlora_picture_free": (None, [_handle]),
    "vexlora_open": (_int, [_handle, ctypes.c_void_p, _size, ctypes.POINTER(Limits), _u32, _u32]),
    "vexlora_kind": (_text, [_handle]),
    "vexlora_width": (_u32, [_handle]),
    "vexlora_height": (_u32, [_handle]),
    "vexlora_x_aspect": (_u32, [_handle]),
    "vexlora_y_aspect": (_u32, [_handle]),
    "vexlora_has_alpha": (_int, [_handle]),
    "vexlora_picture_count": (_u32, [_handle]),
    "vexlora_picture_index": (_u32, [_handle]),
    "vexlora_frames_kind": (_int, [_handle]),
    "vexlora_frame_bound": (_u32, [_handle]),
    "vexlora_text_count": (_size, [_handle]),
    "vexlora_text_key": (_text, [_handle, _size]),
    "vexlora_text_value": (_text, [_handle, _size]),
    "vexlora_memory_need": (_u64, [_handle, _int]),
    "vexlora_decode_image": (_int, [_handle, _int, ctypes.POINTER(_handle)]),
    "vexlora_image_width": (_u32, [_handle]),
    "vexlora_image_height": (_u32, [_handle]),
    "vexlora_image_stride": (_size, [_handle]),
    "vexlora_image_layout": (_int, [_handle]),
    "vexlora_image_pixels": (ctypes.c_void_p, [_handle]),
    "vexlora_image_free": (None, [_handle]),
    "vexlora_frames_open": (_int, [_handle, ctypes.POINTER(_handle)]),
    "vexlora_frames_free": (None, [_handle]),
    "vexlora_frames_next_image": (_int, [_handle, _int, ctypes.POINTER(_handle), ctypes.POINTER(Duration)]),
    "vexlora_frames_count": (_u32, [_handle]),
    "vexlora_picture_notes": (_handle, [_handle]),
    "vexlora_frames_notes": (_handle, [_handle]),
    "vexlora_notes_count": (_size, [_handle]),
    "vexlora_note_severity": (_int, [_handle, _size]),
    "vexlora_note_code_of": (_int, [_handle, _size]),
    "vexlora_note_text": (_text, [_handle, _size]),
    "vexlora_note_lines": (_u64, [_handle, _size]),
    "vexlora_notes_first_error": (_text, [_handle]),
}

for _name, (_result, _arguments) in _prototypes.items():
    _function = getattr(lib, _name)
    _function.restype = _result
    _function.argtypes = _arguments


def text(raw):
    """A string the library returned (UTF-8, NUL-terminated), as str; "" for NULL."""
    return raw.decode("utf-8", "replace") if raw else ""
