/*
 * Turns an ILBM's bitmap header into the common picture header and passes the decoding to the
 * shared bit-plane code, choosing by compression only how the planes get filled.
 */
#include "kinds/ilbm.hpp"

#include "ilbm/bitplane_picture.hpp"
#include "ilbm/plane_alpha.hpp"
#include "ilbm/plane_buffers.hpp"
#include "ilbm/vdat.hpp"

namespace vexlora::detail {

picture_header bitplane_header(const chunk_index& index, const bitmap_header& bitmap) {
    picture_header header;
    header.width = bitmap.width;
    header.height = bitmap.height;
    header.working_bytes = bitplane_working_bytes(index, bitmap);
    header.x_aspect = bitmap.x_aspect;
    header.y_aspect = bitmap.y_aspect;
    header.bitmap = bitmap;
    header.has_alpha = bitmap_has_alpha(bitmap);
    // The first factor is widened to 64 bits so the product does not wrap: one alpha plane of
    // 40-byte rows and 200 rows needs 8000 bytes.
    header.alpha_working_bytes = std::uint64_t{alpha_plane_count(bitmap)} * bitmap.row_bytes * bitmap.height;
    return header;
}

std::optional<picture_header> read_ilbm_header(const picture_form& form, note_list& notes) {
    const std::optional<bitmap_header> bitmap = read_bitmap_header(form.chunks, notes);
    if (!bitmap || !accepts_compression(*bitmap, {uncompressed, byterun1_compression, vdat_compression}, notes)) {
        return std::nullopt;
    }
    return bitplane_header(form.chunks, *bitmap);
}

plane_filler ilbm_plane_filler(const bitmap_header& bitmap) {
    // Raw and ByteRun1 bodies share decode_body; read_ilbm_header has already refused compressions
    // other than these and VDAT.
    return bitmap.compression == vdat_compression ? decode_vdat_body : decode_body;
}

bool decode_ilbm(const picture_form& form, const picture_header& header, const pixel_target& out,
             note_list& notes) {
    return bitplane_picture(form, header.bitmap, ilbm_plane_filler(header.bitmap), out, notes);
}

}  // namespace vexlora::detail
