/*
 * Maps a picture kind to its row and a FORM type back to its kind. Both lookups go through
 * kind_row's switch, which builds a row by value; the reverse search walks every_picture_kind, so
 * a kind left out of that array is not found by its type even if it has a row.
 */
#include "kinds/picture_kinds.hpp"

#include "kinds/acbm.hpp"
#include "kinds/cdi_image.hpp"
#include "kinds/deep.hpp"
#include "kinds/ilbm.hpp"
#include "kinds/maya.hpp"
#include "kinds/pbm.hpp"
#include "kinds/rgbn.hpp"
#include "kinds/rgfx.hpp"

// No default: a kind added to the enumeration and not here is a compiler warning.
picture_kind_row kind_row(picture_kind kind) {
    switch (kind) {
        case picture_kind::ilbm: return {ids::ilbm, ids::body, read_ilbm_header, decode_ilbm};
        case picture_kind::pbm: return {ids::pbm, ids::body, read_pbm_header, decode_pbm};
        case picture_kind::acbm: return {ids::acbm, ids::abit, read_acbm_header, decode_acbm};
        case picture_kind::rgbn: return {ids::rgbn, ids::body, read_rgbn_header, decode_rgbn};
        // RGBN and RGB8 share both functions; decode_rgbn tells them apart by the form's type.
        case picture_kind::rgb8: return {ids::rgb8, ids::body, read_rgbn_header, decode_rgbn};
        case picture_kind::deep: return {ids::deep, ids::dbod, read_deep_header, decode_deep};
        case picture_kind::tvpp: return {ids::tvpp, ids::dbod, read_deep_header, decode_deep};
        case picture_kind::rgfx: return {ids::rgfx, ids::rbod, read_rgfx_header, decode_rgfx};
        case picture_kind::cdi_image: return {ids::imag, ids::idat, read_cdi_image_header, decode_cdi_image};
        case picture_kind::maya: return {ids::cimg, ids::rgba, read_maya_header, decode_maya, ids::for4};
    }
    // Reached for a value outside the enumeration: both function pointers are null.
    return {};
}

std::optional<picture_kind> kind_of_form(fourcc form_type) {
    for (const picture_kind kind : every_picture_kind) {
        if (kind_row(kind).form_type == form_type) {
            return kind;
        }
    }
    return std::nullopt;
}

fourcc image_chunk_of(fourcc group, fourcc form_type) {
    const std::optional<picture_kind> kind = kind_of_form(form_type);
    // A known type in the wrong group gives 0, as ids::cimg does under ids::form.
    return kind && kind_row(*kind).group == group ? kind_row(*kind).image_chunk : 0;
}
