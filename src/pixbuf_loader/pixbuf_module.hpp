#pragma once
// The module's C edge: gdk-pixbuf finds fill_info and fill_vtable by name, and
// they hand over these. Each entry point turns C++ into C at once: nothing
// thrown crosses it, a failure is a GError in GDK_PIXBUF_ERROR. Incremental
// loading keeps the bytes and decodes at the end; an animation's frames come
// from the same bytes, through load_animation or the prepared callback.
// The module's types need GDK_PIXBUF_ENABLE_BACKEND, which the build defines.
#include <gdk-pixbuf/gdk-pixbuf-io.h>

void pixbuf_fill_vtable(GdkPixbufModule* module);
void pixbuf_fill_info(GdkPixbufFormat* info);
