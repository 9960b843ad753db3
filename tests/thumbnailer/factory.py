"""Makes a thumbnail of one file as GNOME Files does, through GnomeDesktop's thumbnail factory
(which runs the thumbnailer its .thumbnailer entries name, in a bubblewrap sandbox), saves it in
the thumbnail cache and prints its type, path and size. Exits 1 when the factory cannot or will
not, or when the saved thumbnail's pixels are not those of REFERENCE, a PNG.
Usage: factory.py FILE REFERENCE"""
import os
import sys

import gi

gi.require_version("GnomeDesktop", "3.0")
gi.require_version("GdkPixbuf", "2.0")
from gi.repository import GdkPixbuf, Gio, GLib, GnomeDesktop  # noqa: E402

path = os.path.abspath(sys.argv[1])
gfile = Gio.File.new_for_path(path)
info = gfile.query_info("standard::content-type,time::modified", Gio.FileQueryInfoFlags.NONE, None)
mime = info.get_content_type()
mtime = info.get_attribute_uint64("time::modified")
uri = gfile.get_uri()

factory = GnomeDesktop.DesktopThumbnailFactory.new(GnomeDesktop.DesktopThumbnailSize.NORMAL)
if not factory.can_thumbnail(uri, mime, mtime):
    print(f"the factory has no thumbnailer for {mime}")
    sys.exit(1)
try:
    pixbuf = factory.generate_thumbnail(uri, mime, None)
except GLib.Error as error:
    print(f"the factory failed: {error.message}")
    sys.exit(1)
factory.save_thumbnail(pixbuf, uri, mtime, None)
saved = factory.lookup(uri, mtime)
if saved is None:
    print("no thumbnail in the cache")
    sys.exit(1)
print(mime, saved, pixbuf.get_width(), pixbuf.get_height())


def rgb(picture):
    """Rows of RGB bytes, without the padding or alpha a pixbuf may have."""
    data = picture.get_pixels()
    channels = picture.get_n_channels()
    rows = []
    for y in range(picture.get_height()):
        row = data[y * picture.get_rowstride():][: picture.get_width() * channels]
        rows.append(bytes(b for i, b in enumerate(row) if i % channels < 3))
    return picture.get_width(), picture.get_height(), rows


if rgb(GdkPixbuf.Pixbuf.new_from_file(saved)) != rgb(GdkPixbuf.Pixbuf.new_from_file(sys.argv[2])):
    print("the saved thumbnail's pixels are not the reference's")
    sys.exit(1)
