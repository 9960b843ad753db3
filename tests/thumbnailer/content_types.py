"""Prints, for each file named, its name, the type the file manager's path gives it (GIO's file
info: name and contents) and the type of its contents alone. GIO reads XDG_DATA_DIRS when it
first needs the MIME database, so the caller sets it."""
import os
import sys

from gi.repository import Gio

for path in sys.argv[1:]:
    info = Gio.File.new_for_path(path).query_info("standard::content-type", Gio.FileQueryInfoFlags.NONE, None)
    with open(path, "rb") as f:
        sniffed, _uncertain = Gio.content_type_guess(None, f.read(4096))
    print(os.path.basename(path), info.get_content_type(), sniffed)
