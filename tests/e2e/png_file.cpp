/*
 * Reads a PNG back from disk with stb_image, whose function bodies this define places here; it
 * must come before the include and stand in one source file only.
 */
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>

#include "e2e/e2e_common.hpp"

namespace e2e {

png_image read_png(const fs::path& path) {
    png_image png;
    int width = 0;
    int height = 0;
    int channels = 0;
    const std::string name = path.string();
    stbi_uc* data = stbi_load(name.c_str(), &width, &height, &channels, 0);
    if (data == nullptr) {
        return png;
    }
    png.loaded = true;
    png.width = width;
    png.height = height;
    png.channels = channels;
    // stbi_load delivers eight bits a channel even from a 16-bit PNG, so the depth is asked of the
    // file separately.
    png.sixteen_bit = stbi_is_16_bit(name.c_str()) != 0;
    png.pixels.assign(data, data + static_cast<std::size_t>(width) * static_cast<std::size_t>(height) *
                                       static_cast<std::size_t>(channels));
    stbi_image_free(data);
    return png;
}

}  // namespace e2e
