/*
 * Joins gdk-pixbuf's module interface to the picture decoder: static tables describe the format,
 * and the two fill functions hand over those tables and the entry points. A load takes one of two
 * paths. With a FILE, load or load_animation gathers the bytes through read_whole and decodes them
 * at once. Otherwise begin_load makes a load_context, load_increment appends to it, and stop_load
 * decodes, reports through the callbacks and frees it. Both paths refuse input past
 * pixbuf_memory_cap and report failure as a GError.
 */
#include <algorithm>
#include <cstdio>
#include <new>
#include <vector>

#include <sys/stat.h>

#include "pixbuf_loader/picture_pixbuf.hpp"
#include "pixbuf_loader/pixbuf_module.hpp"

namespace {

// One row a kind: a FORM type among the picture FORMs the library reads. gdk-pixbuf
// takes the strings as they are and never frees or writes them.
GdkPixbufModulePattern signatures[] = {
    {const_cast<char*>("FORMxxxxILBM"), const_cast<char*>("    xxxx    "), 100},
    {const_cast<char*>("FORMxxxxPBM "), const_cast<char*>("    xxxx    "), 100},
    {const_cast<char*>("FORMxxxxACBM"), const_cast<char*>("    xxxx    "), 100},
    {const_cast<char*>("FORMxxxxRGBN"), const_cast<char*>("    xxxx    "), 100},
    {const_cast<char*>("FORMxxxxRGB8"), const_cast<char*>("    xxxx    "), 100},
    {const_cast<char*>("FORMxxxxDEEP"), const_cast<char*>("    xxxx    "), 100},
    {const_cast<char*>("FORMxxxxTVPP"), const_cast<char*>("    xxxx    "), 100},
    {const_cast<char*>("FORMxxxxANIM"), const_cast<char*>("    xxxx    "), 100},
    {const_cast<char*>("FORMxxxxRGFX"), const_cast<char*>("    xxxx    "), 100},
    {const_cast<char*>("FORMxxxxIMAG"), const_cast<char*>("    xxxx    "), 100},
    {const_cast<char*>("FOR4xxxxCIMG"), const_cast<char*>("    xxxx    "), 100},
    // Groups may hold a picture, or only sounds: a guess the decoding confirms.
    {const_cast<char*>("LISTxxxxILBM"), const_cast<char*>("    xxxx    "), 80},
    {const_cast<char*>("LIST"), nullptr, 30},
    {const_cast<char*>("CAT "), nullptr, 30},
    {nullptr, nullptr, 0},
};

// gdk-pixbuf picks a loader by the content type shared-mime-info sniffs, and
// compares types for equality only: Debian's database calls every IFF file
// that is no ILBM or PBM application/x-iff, so that is claimed too.
gchar* mime_types[] = {
    const_cast<gchar*>("image/x-ilbm"), const_cast<gchar*>("image/x-iff"),  const_cast<gchar*>("application/x-iff"),
    const_cast<gchar*>("image/x-acbm"),
    const_cast<gchar*>("image/x-rgbn"), const_cast<gchar*>("image/x-rgb8"), const_cast<gchar*>("image/x-deep"),
    const_cast<gchar*>("image/x-tvpp"), const_cast<gchar*>("video/x-anim"), const_cast<gchar*>("image/x-rgfx"),
    const_cast<gchar*>("image/x-cdi-image"), const_cast<gchar*>("image/x-maya-iff"), nullptr,
};

// The closing null pointer ends the list for gdk-pixbuf, so new entries go before it.
gchar* extensions[] = {
    const_cast<gchar*>("iff"),  const_cast<gchar*>("ilbm"), const_cast<gchar*>("lbm"),  const_cast<gchar*>("bbm"),
    const_cast<gchar*>("acbm"), const_cast<gchar*>("rgbn"), const_cast<gchar*>("rgb8"), const_cast<gchar*>("deep"),
    const_cast<gchar*>("tvpp"), const_cast<gchar*>("anim"), const_cast<gchar*>("anm"),  const_cast<gchar*>("rgfx"),
    nullptr,
};

// What an incremental load holds: the bytes so far, since a picture's chunks may
// come in any order and are read only once the file is whole, an animation's
// frames too.
struct load_context {
    // Each of the three callbacks may be null; stop_load tests them before use.
    GdkPixbufModuleSizeFunc on_size = nullptr;
    GdkPixbufModulePreparedFunc on_prepared = nullptr;
    GdkPixbufModuleUpdatedFunc on_updated = nullptr;
    // Handed back unchanged as the last argument of each callback.
    gpointer user_data = nullptr;
    // Grows with each load_increment, up to pixbuf_memory_cap bytes.
    std::vector<std::uint8_t> bytes;
};

// GLib copies the text, so a temporary string may be passed, and it ignores the call when the
// caller gave a null error pointer.
void set_error(GError** error, GdkPixbufError code, const std::string& text) {
    g_set_error_literal(error, GDK_PIXBUF_ERROR, code, text.c_str());
}

// Shifting by 20 turns bytes into MiB: the cap of 1 << 30 prints as 1024.
std::string file_too_large() {
    return "The file is larger than the loader's " + std::to_string(pixbuf_memory_cap >> 20) + " MiB.";
}

// Bridges the decoder's size_decision to gdk-pixbuf's size callback, which may overwrite both
// numbers. Only their sign counts here: zero or less on either side means stop before decoding. It
// calls on_size untested, so stop_load passes this function only when that callback is set.
bool ask_size(pixbuf_size size, void* context) {
    auto* load = static_cast<load_context*>(context);
    int width = size.width;
    int height = size.height;
    load->on_size(&width, &height, load->user_data);
    return width > 0 && height > 0;
}

// The returned context is owned by the load in progress and lives until stop_load deletes it.
gpointer begin_load(GdkPixbufModuleSizeFunc on_size, GdkPixbufModulePreparedFunc on_prepared,
                    GdkPixbufModuleUpdatedFunc on_updated, gpointer user_data, GError** error) {
    // The nothrow form gives null instead of an exception, which must not cross into C.
    auto* load = new (std::nothrow) load_context{on_size, on_prepared, on_updated, user_data, {}};
    if (load == nullptr) {
        set_error(error, GDK_PIXBUF_ERROR_INSUFFICIENT_MEMORY, "Not enough memory for the picture.");
    }
    return load;
}

gboolean load_increment(gpointer context, const guchar* bytes, guint size, GError** error) {
    auto* load = static_cast<load_context*>(context);
    try {
        // Compares against the room left rather than a sum: with 10 bytes left, a slice of 10 is
        // taken and one of 11 refused. The min keeps the unsigned subtraction from wrapping.
        if (size > pixbuf_memory_cap - std::min<std::uint64_t>(load->bytes.size(), pixbuf_memory_cap)) {
            // The context stays allocated after a refusal; only stop_load releases it.
            set_error(error, GDK_PIXBUF_ERROR_INSUFFICIENT_MEMORY, file_too_large());
            return FALSE;
        }
        load->bytes.insert(load->bytes.end(), bytes, bytes + size);
    } catch (const std::bad_alloc&) {
        set_error(error, GDK_PIXBUF_ERROR_INSUFFICIENT_MEMORY, "Not enough memory for the picture.");
        return FALSE;
    }
    return TRUE;
}

// Decoding happens here, once all bytes are in. The context is gone when this returns, whether it
// succeeded or not, so the pointer must not be used again.
gboolean stop_load(gpointer context, GError** error) {
    auto* load = static_cast<load_context*>(context);
    const animation_result result =
        picture_animation(load->bytes, load->on_size != nullptr ? ask_size : nullptr, load);
    // An animation keeps ownership of its static image, so this adds no reference of its own to
    // release.
    GdkPixbuf* shown = result.animation != nullptr ? gdk_pixbuf_animation_get_static_image(result.animation)
                                                   : result.pixbuf;
    gboolean done = TRUE;
    if (shown != nullptr) {
        if (load->on_prepared != nullptr) {
            // Prepared comes before updated, since it introduces the pixbuf that the update refers
            // to. For a still the animation argument is null.
            load->on_prepared(shown, result.animation, load->user_data);
        }
        if (load->on_updated != nullptr) {
            // One update covers the whole picture, because it is already fully decoded.
            load->on_updated(shown, 0, 0, gdk_pixbuf_get_width(shown), gdk_pixbuf_get_height(shown), load->user_data);
        }
        // Drops the one reference the result holds: the animation, which takes its static image
        // with it, or the still's pixbuf. A receiver that wants to keep either must have taken its
        // own reference in the callbacks.
        g_object_unref(result.animation != nullptr ? static_cast<gpointer>(result.animation) : result.pixbuf);
    } else if (!result.stopped) {
        // Reached only for a real failure. When the size callback asked to stop there is no pixbuf
        // either, but the load still returns TRUE with no error set.
        set_error(error, result.code, result.error);
        done = FALSE;
    }
    delete load;
    return done;
}

// The whole file at once: one buffer of the file's size rather than one grown a slice at a time.
bool read_whole(FILE* file, std::vector<std::uint8_t>& bytes, GError** error) {
    try {
        struct stat status {};
        // The reported size only sets the reservation. A pipe may report 0 and a file can change
        // while it is read, so the loop below counts what really arrives. A size past the cap
        // reserves nothing and is refused in the loop.
        if (fstat(fileno(file), &status) == 0 && status.st_size > 0 &&
            static_cast<std::uint64_t>(status.st_size) <= pixbuf_memory_cap) {
            bytes.reserve(static_cast<std::size_t>(status.st_size));
        }
        std::vector<std::uint8_t> slice(std::size_t{1} << 16);
        std::size_t count = 0;
        while ((count = std::fread(slice.data(), 1, slice.size(), file)) > 0) {
            // Tested before the insert, so the buffer never holds more than the cap.
            if (bytes.size() + count > pixbuf_memory_cap) {
                set_error(error, GDK_PIXBUF_ERROR_INSUFFICIENT_MEMORY, file_too_large());
                return false;
            }
            bytes.insert(bytes.end(), slice.begin(), slice.begin() + static_cast<std::ptrdiff_t>(count));
        }
    } catch (const std::bad_alloc&) {
        set_error(error, GDK_PIXBUF_ERROR_INSUFFICIENT_MEMORY, "Not enough memory for the picture.");
        return false;
    }
    // fread returns 0 both at the end of the file and on an error; ferror tells them apart, so a
    // partial read is not decoded as a whole file.
    if (std::ferror(file) != 0) {
        set_error(error, GDK_PIXBUF_ERROR_FAILED, "The file could not be read.");
        return false;
    }
    return true;
}

// Returns the first picture only as a pixbuf whose reference passes to the caller, or null with
// the error set. No size callback exists on this path, so the decoder gets none.
GdkPixbuf* load(FILE* file, GError** error) {
    std::vector<std::uint8_t> bytes;
    if (!read_whole(file, bytes, error)) {
        return nullptr;
    }
    const pixbuf_result result = picture_pixbuf(bytes, nullptr, nullptr);
    if (result.pixbuf == nullptr) {
        set_error(error, result.code, result.error);
    }
    return result.pixbuf;
}

// A still comes back as gdk-pixbuf's own animation of one unchanging picture.
GdkPixbufAnimation* load_animation(FILE* file, GError** error) {
    std::vector<std::uint8_t> bytes;
    if (!read_whole(file, bytes, error)) {
        return nullptr;
    }
    // The result holds an animation, a still or neither, and is tested in that order.
    const animation_result result = picture_animation(bytes, nullptr, nullptr);
    if (result.animation != nullptr) {
        return result.animation;
    }
    if (result.pixbuf == nullptr) {
        set_error(error, result.code, result.error);
        return nullptr;
    }
    GdkPixbufAnimation* still = gdk_pixbuf_non_anim_new(result.pixbuf);
    // The wrapper took its own reference to the pixbuf, so the decoder's is released here;
    // otherwise the picture would leak.
    g_object_unref(result.pixbuf);
    return still;
}

}  // namespace

// Sets only the entry points this module provides and leaves the other fields as gdk-pixbuf
// prepared them.
void pixbuf_fill_vtable(GdkPixbufModule* module) {
    module->load = load;
    module->load_animation = load_animation;
    module->begin_load = begin_load;
    module->stop_load = stop_load;
    module->load_increment = load_increment;
}

// Everything assigned here has static storage, so the pointers stay valid after the call.
void pixbuf_fill_info(GdkPixbufFormat* info) {
    info->name = const_cast<gchar*>("iff");
    info->signature = signatures;
    info->description = const_cast<gchar*>("IFF picture (ILBM and its family)");
    info->mime_types = mime_types;
    info->extensions = extensions;
    // Lets gdk-pixbuf run loads in parallel. Each load keeps its state in locals or its own
    // load_context, and new shared mutable state would break that.
    info->flags = GDK_PIXBUF_FORMAT_THREADSAFE;
    info->license = const_cast<gchar*>("MIT");
}
