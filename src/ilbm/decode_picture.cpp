/*
 * Chooses the reader and decoder for a picture by its FORM type. Both public functions look the
 * type up in the same table, so a header is decoded by the partner of the function that read it,
 * provided the caller passes the same form to both.
 */
#include "ilbm/decode_picture.hpp"

#include <array>
#include <string_view>

#include "ilbm/acbm.hpp"
#include "ilbm/deep.hpp"
#include "ilbm/ilbm_picture.hpp"
#include "ilbm/pbm.hpp"
#include "ilbm/rgbn.hpp"

namespace {

struct picture_kind {
    std::string_view form_type;
    std::optional<picture_header> (*read_header)(const picture_form&, console_log&);
    std::optional<rgb_image> (*decode)(const picture_form&, const picture_header&, console_log&);
};

// Types are compared whole, so "PBM " needs its trailing space. A new kind needs only a row here,
// and types that share a format can share functions, as RGBN and RGB8 do.
constexpr std::array<picture_kind, 7> kinds = {{
    {"ILBM", read_ilbm_header, decode_ilbm},
    {"ACBM", read_acbm_header, decode_acbm},
    {"PBM ", read_pbm_header, decode_pbm},
    {"RGBN", read_rgbn_header, decode_rgbn},
    {"RGB8", read_rgbn_header, decode_rgbn},
    {"DEEP", read_deep_header, decode_deep},
    {"TVPP", read_deep_header, decode_deep},
}};

const picture_kind* kind_of(const picture_form& form) {
    for (const picture_kind& kind : kinds) {
        if (kind.form_type == form.type) {
            return &kind;
        }
    }
    // Both callers must test for null before using the row.
    return nullptr;
}

}  // namespace

std::optional<picture_header> read_picture_header(const picture_form& form, console_log& log) {
    const picture_kind* kind = kind_of(form);
    if (kind == nullptr) {
        say_err(log, "[ER] Expected ILBM type after FORM.\n", colors::bright_red);
        return std::nullopt;
    }
    return kind->read_header(form, log);
}

std::optional<rgb_image> decode_picture(const picture_form& form, const picture_header& header, console_log& log) {
    const picture_kind* kind = kind_of(form);
    if (kind == nullptr) {
        say_err(log, "[ER] Expected ILBM type after FORM.\n", colors::bright_red);
        return std::nullopt;
    }
    return kind->decode(form, header, log);
}
