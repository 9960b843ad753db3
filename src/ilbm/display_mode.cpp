#include "ilbm/display_mode.hpp"

namespace vexlora::detail {

std::uint32_t read_camg(const chunk_index& index) {
    const chunk_ref* camg = index.find(ids::camg);
    return camg == nullptr || camg->size < 4 ? 0 : read_be32(camg->data);
}

display_mode read_display_mode(const chunk_index& index, const bitmap_header& header) {
    const std::uint32_t mode = read_camg(index);
    // Tested before half-bright, so six planes with both bits set are HAM6.
    if ((mode & camg_ham) != 0) {
        // 5 and 7 planes are HAM6 and HAM8 whose missing top plane is 0; elsewhere the bit means nothing.
        if (header.plane_count == 5 || header.plane_count == 6) {
            return display_mode::ham6;
        }
        if (header.plane_count == 7 || header.plane_count == 8) {
            return display_mode::ham8;
        }
        return display_mode::indexed;
    }
    if ((mode & camg_half_bright) != 0 && header.plane_count == 6) {
        return display_mode::half_bright;
    }
    return display_mode::indexed;
}

}  // namespace vexlora::detail
