// The two names gdk-pixbuf looks up in the module; nothing else is exported.
#include <gmodule.h>

#include "pixbuf_loader/pixbuf_module.hpp"

extern "C" {

G_MODULE_EXPORT void fill_vtable(GdkPixbufModule* module) {
    pixbuf_fill_vtable(module);
}

G_MODULE_EXPORT void fill_info(GdkPixbufFormat* info) {
    pixbuf_fill_info(info);
}
}
