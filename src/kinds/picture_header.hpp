#pragma once
// What a picture's header chunks say, read before any big buffer exists.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <type_traits>

#include "ilbm/bitmap_header.hpp"
#include "notes/notes.hpp"

namespace vexlora::detail {

// A kind's own layout of its pixels (deep_layout, rgfx_layout...), stored by its header
// reader and read back by its decoder: a few bytes of any trivially copyable struct, so
// that the shared header knows no kind. The struct's tag goes with the bytes, and a
// decoder handed another kind's header reads nothing rather than its bytes.
class kind_layout {
public:
    static constexpr std::size_t capacity = 64;

    template <typename Layout>
    void store(const Layout& layout) {
        static_assert(std::is_trivially_copyable_v<Layout> && sizeof(Layout) <= capacity);
        std::memcpy(bytes_.data(), &layout, sizeof(Layout));
        tag_ = &tag_of<Layout>;
    }

    template <typename Layout>
    std::optional<Layout> read() const {
        static_assert(std::is_trivially_copyable_v<Layout> && sizeof(Layout) <= capacity);
        if (tag_ != &tag_of<Layout>) {
            return std::nullopt;
        }
        Layout layout;
        std::memcpy(&layout, bytes_.data(), sizeof(Layout));
        return layout;
    }

private:
    // Its address tells one layout type from every other.
    template <typename Layout>
    static constexpr char tag_of = 0;

    std::array<unsigned char, capacity> bytes_{};
    const char* tag_ = nullptr;
};

// What a front end asks of decoding beyond the RGB pixels.
struct decode_options {
    bool alpha = false;  // the alpha bytes too, where the picture has any
};

struct picture_header {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint64_t working_bytes = 0;  // what decoding holds beside the pixels, at most
    std::uint64_t alpha_working_bytes = 0;  // and beside those when it gives alpha
    // The pixel's width to its height as the file gives it; 0 when it does not.
    std::uint16_t x_aspect = 0;
    std::uint16_t y_aspect = 0;
    // The picture has a mask, a transparent colour or an alpha channel, which
    // decoding gives as its alpha bytes when asked.
    bool has_alpha = false;
    // BMHD's, for the kinds that have one (ILBM, PBM, ACBM, RGBN): colour cycling and
    // ANIM frames read it beside the kind's decoder.
    bitmap_header bitmap;
    kind_layout layout;
};

// The kind's layout, or nothing with an error note for a header its own kind's reader did not make.
template <typename Layout>
std::optional<Layout> layout_of(const picture_header& header, note_list& notes) {
    std::optional<Layout> layout = header.layout.read<Layout>();
    if (!layout) {
        note_error(notes, "The picture's header was not read by its own kind.", note_code::internal);
    }
    return layout;
}

}  // namespace vexlora::detail
