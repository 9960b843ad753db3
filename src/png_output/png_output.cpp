#include "png_output/png_output.hpp"

#include <stb_image_write.h>

#include "console/text.hpp"

std::filesystem::path output_path_for(const std::filesystem::path& stem, const std::filesystem::path& output_dir) {
    std::filesystem::path name = stem;
    name += ".png";
    return output_dir / name;
}

bool write_png_output(const std::filesystem::path& stem, const std::filesystem::path& output_dir,
                      const rgb_pixels& pixels, std::uint32_t width, std::uint32_t height, console_log& log) {
    std::filesystem::create_directories(output_dir);
    const std::filesystem::path path = output_path_for(stem, output_dir);
    // PNG has no empty pictures.
    if (width == 0 || height == 0) {
        say_err(log, "[ER] Image has no pixels (width or height is 0).\n", colors::bright_red);
        return false;
    }
    const int stride = static_cast<int>(width * 3);
    if (stbi_write_png(path_text(path).c_str(), static_cast<int>(width), static_cast<int>(height), 3, pixels.data(),
                       stride) == 0) {
        say_err(log, "[ER] Failed to write PNG: " + quoted_path(path) + "\n", colors::bright_red);
        return false;
    }
    return true;
}
