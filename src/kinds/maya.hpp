#pragma once
// Maya IFF (FOR4 CIMG, from Maya, Photoshop plug-ins and OpenImageIO): a TBHD header
// and tiles of 8- or 16-bit RGB or RGBA, stored or in Maya's byte runs, whose rows
// count from the bottom of the picture.
#include <optional>

#include "iff/picture_form.hpp"
#include "image/rgb_image.hpp"
#include "kinds/picture_header.hpp"
#include "notes/notes.hpp"

namespace vexlora::detail {

std::optional<picture_header> read_maya_header(const picture_form& form, note_list& notes);
bool decode_maya(const picture_form& form, const picture_header& header, const pixel_target& out,
             note_list& notes);

}  // namespace vexlora::detail
