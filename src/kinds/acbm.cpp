/*
 * Copies uncompressed bit planes out of an ABIT chunk into the slots plane_slot gives them. Header
 * reading and decoding both hand over to the shared bit-plane code, which gets read_abit_planes as
 * its plane source.
 */
#include "kinds/acbm.hpp"

#include <algorithm>

#include "iff/image_chunk.hpp"
#include "ilbm/bitplane_picture.hpp"
#include "kinds/ilbm.hpp"

namespace vexlora::detail {

bool read_abit_planes(const chunk_index& index, const bitmap_header& header, plane_buffers& planes, note_list& notes) {
    const chunk_ref abit = find_image_chunk(index, ids::abit, notes);
    if (abit.size == 0) {
        // Only a chunk of size zero fails; a short one still returns true with the planes it gave.
        return false;
    }
    const std::uint64_t plane_size = std::uint64_t{header.row_bytes} * header.height;
    // A mask plane may follow the colour planes: it is read only for alpha, and a short one is no warning.
    for (std::size_t plane = 0; plane < body_plane_count(header); ++plane) {
        const std::uint64_t start = plane * plane_size;
        // The comparison keeps the unsigned subtraction from wrapping. With planes of 8000 bytes
        // and 20000 in ABIT, plane 2 starts at 16000 and gets 4000.
        const std::uint64_t available = start < abit.size ? std::min(plane_size, abit.size - start) : 0;
        const std::size_t slot = plane_slot(header, plane);
        // no_slot is the largest size_t, so it fails this test and the plane is passed over.
        if (slot < planes.size() && available > 0) {
            std::copy_n(abit.data + start, static_cast<std::size_t>(available), planes[slot].begin());
        }
        if (available < plane_size) {
            if (plane < header.plane_count) {
                note_ends_early(ids::abit, plane, header.plane_count, "planes", notes);
            }
            // Later planes would start at or past the chunk's end, so one warning covers them.
            break;
        }
    }
    return true;
}

plane_filler acbm_plane_filler(const bitmap_header& /*bitmap*/) {
    return read_abit_planes;
}

std::optional<picture_header> read_acbm_header(const picture_form& form, note_list& notes) {
    // ABIT is never compressed, whatever BMHD's compression byte says.
    const std::optional<bitmap_header> bitmap = read_bitmap_header(form.chunks, notes);
    if (!bitmap) {
        return std::nullopt;
    }
    return bitplane_header(form.chunks, *bitmap);
}

bool decode_acbm(const picture_form& form, const picture_header& header, const pixel_target& out,
             note_list& notes) {
    return bitplane_picture(form, header.bitmap, read_abit_planes, out, notes);
}

}  // namespace vexlora::detail
