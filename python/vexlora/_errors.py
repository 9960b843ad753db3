"""The library's failing statuses as exceptions, each carrying the library's reason."""

from . import _library


class Error(OSError):
    """A picture vexlora cannot give; str(error) is the library's reason.

    An OSError, as Pillow's own errors for files it cannot read are.
    """

    status = None

    def __init__(self, message, status=None):
        super().__init__(message)
        if status is not None:
            self.status = status

    def __str__(self):
        return self.args[0] if self.args else ""


class NotAPicture(Error):
    """No IFF picture in the bytes."""

    status = _library.NOT_A_PICTURE


class Unsupported(Error):
    """A picture of a kind or variant that is not read."""

    status = _library.UNSUPPORTED


class Damaged(Error):
    """A picture that cannot be read as it stands."""

    status = _library.DAMAGED


class TooLarge(Error):
    """A picture beyond the limits it was opened with."""

    status = _library.TOO_LARGE


class OutOfMemory(Error, MemoryError):
    """An allocation inside the library failed."""

    status = _library.OUT_OF_MEMORY


class InvalidArgument(Error, ValueError):
    """A request the library refused, such as a picture number past the file's pictures."""

    status = _library.INVALID_ARGUMENT


_by_status = {kind.status: kind for kind in (NotAPicture, Unsupported, Damaged, TooLarge, OutOfMemory,
                                              InvalidArgument)}


def error_for(status, notes_handle):
    """The exception for a failing `status`, its text the notes' first error (read before the next call)."""
    message = _library.text(_library.lib.vexlora_notes_first_error(notes_handle))
    if not message:
        message = _library.text(_library.lib.vexlora_status_text(status))
    return _by_status.get(status, Error)(message, status)
