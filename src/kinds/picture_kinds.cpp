/*
 * Holds the constant table of picture kinds and answers questions from it. While the library is
 * compiled, the rows are checked against each other and folded into the lists of chunks the index
 * keeps, so a row that breaks a rule stops the build. At run time the lookups search or index the
 * same table, a kind being nothing more than the position of its row. Several of them lean on the
 * compile-time checks: unique FORM types, image chunks that are not 0, and few enough rows for a
 * byte.
 */
#include "kinds/picture_kinds.hpp"

#include <algorithm>
#include <array>
#include <string_view>

#include "kinds/acbm.hpp"
#include "kinds/cdi_image.hpp"
#include "kinds/deep.hpp"
#include "kinds/ilbm.hpp"
#include "kinds/maya.hpp"
#include "kinds/pbm.hpp"
#include "kinds/rgbn.hpp"
#include "kinds/rgfx.hpp"

namespace vexlora::detail {

namespace {

// The order matters: the first row is kind 0, the second kind 1, so moving a row changes the value
// of its kind. A field left out takes its default from picture_kind_row, which makes a row a FORM
// kind with no colour cycling whose image chunk is kept cut only when asked. Two rows may share
// their readers, as RGBN and RGB8 do, and still be separate kinds.
constexpr std::array rows = {
    picture_kind_row{.name = "ILBM",
                     .form_type = ids::ilbm,
                     .image_chunk = ids::body,
                     .read_header = read_ilbm_header,
                     .decode = decode_ilbm,
                     .any_layout = true,
                     .cycling = cycling_source::bit_planes,
                     .cycling_planes = ilbm_plane_filler,
                     .anim_frames = true,
                     .chunk_ids = ilbm_chunk_ids},
    picture_kind_row{.name = "PBM",
                     .form_type = ids::pbm,
                     .image_chunk = ids::body,
                     .read_header = read_pbm_header,
                     .decode = decode_pbm,
                     .any_layout = true,
                     .cycling = cycling_source::chunky,
                     .chunk_ids = pbm_chunk_ids},
    picture_kind_row{.name = "ACBM",
                     .form_type = ids::acbm,
                     .image_chunk = ids::abit,
                     .read_header = read_acbm_header,
                     .decode = decode_acbm,
                     .any_layout = true,
                     .cycling = cycling_source::bit_planes,
                     .cycling_planes = acbm_plane_filler,
                     .chunk_ids = acbm_chunk_ids},
    picture_kind_row{.name = "RGBN",
                     .form_type = ids::rgbn,
                     .image_chunk = ids::body,
                     .read_header = read_rgbn_header,
                     .decode = decode_rgbn,
                     .chunk_ids = rgbn_chunk_ids},
    picture_kind_row{.name = "RGB8",
                     .form_type = ids::rgb8,
                     .image_chunk = ids::body,
                     .read_header = read_rgbn_header,
                     .decode = decode_rgbn,
                     .chunk_ids = rgbn_chunk_ids},
    picture_kind_row{.name = "DEEP",
                     .form_type = ids::deep,
                     .image_chunk = ids::dbod,
                     .read_header = read_deep_header,
                     .decode = decode_deep,
                     .chunk_ids = deep_chunk_ids},
    picture_kind_row{.name = "TVPP",
                     .form_type = ids::tvpp,
                     .image_chunk = ids::dbod,
                     .read_header = read_deep_header,
                     .decode = decode_deep,
                     .chunk_ids = deep_chunk_ids},
    picture_kind_row{.name = "RGFX",
                     .form_type = ids::rgfx,
                     .image_chunk = ids::rbod,
                     .read_header = read_rgfx_header,
                     .decode = decode_rgfx,
                     .chunk_ids = rgfx_chunk_ids,
                     .cut = cut_image::always},
    picture_kind_row{.name = "CD-i IMAG",
                     .form_type = ids::imag,
                     .image_chunk = ids::idat,
                     .read_header = read_cdi_image_header,
                     .decode = decode_cdi_image,
                     .chunk_ids = cdi_image_chunk_ids,
                     .cut = cut_image::always},
    // Its FOR4 groups are read by their own walk, whose chunks start at multiples of 4: no index.
    picture_kind_row{.name = "Maya IFF",
                     .form_type = ids::cimg,
                     .group = ids::for4,
                     .image_chunk = ids::rgba,
                     .read_header = read_maya_header,
                     .decode = decode_maya}};

// Positions 0 to 255 fit picture_kind's std::uint8_t, so a 257th row would come out of the cast as
// kind 0.
static_assert(rows.size() <= 256, "a kind is a byte");

// --- What every row must say, checked as the library is compiled (its readers, function
// pointers, are checked by its tests: a sanitizer's build cannot compare them in a constant) ---

constexpr bool contains(std::span<const fourcc> ids, fourcc id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// A plain function pointer is enough, because the lambdas passed to it capture nothing, and it can
// still be called in a constant expression.
constexpr bool every_row(bool (*holds)(const picture_kind_row&)) {
    return std::all_of(rows.begin(), rows.end(), holds);
}

// Zero has to stay free as an image chunk because image_chunk_of answers 0 for a type that is no
// picture.
static_assert(every_row([](const picture_kind_row& row) {
                  return !std::string_view(row.name).empty() && row.form_type != 0 && row.image_chunk != 0;
              }),
              "a row names its kind, its FORM type and its image chunk");
// A group other than FORM or FOR4 fails here too, as the second branch asks for FOR4 by name.
static_assert(every_row([](const picture_kind_row& row) {
                  return row.group == ids::form ? contains(row.chunk_ids, row.image_chunk)
                                                : row.group == ids::for4 && row.chunk_ids.empty();
              }),
              "a FORM kind reads its image chunk through the index; a FOR4 kind has no index");

// Compares each pair once, the later row with those before it. Names go through string_view so
// that their text is compared and not their addresses. FORM types must differ even between groups,
// since kind_of_form searches by type alone.
constexpr bool kinds_are_told_apart() {
    for (std::size_t i = 0; i < rows.size(); ++i) {
        for (std::size_t j = 0; j < i; ++j) {
            if (std::string_view(rows[i].name) == rows[j].name || rows[i].form_type == rows[j].form_type) {
                return false;
            }
        }
    }
    return true;
}
static_assert(kinds_are_told_apart(), "no two kinds share a name or a FORM type");

// --- The lists of the chunk index, from the rows ---

// An ANIM's frames are read through their FORMs' index, so a kind whose ANIMs give
// their frames lists the frames' chunks among its own.
static_assert(every_row([](const picture_kind_row& row) {
                  return !row.anim_frames || (contains(row.chunk_ids, ids::anhd) && contains(row.chunk_ids, ids::dlta) &&
                                              contains(row.chunk_ids, ids::dpan));
              }),
              "a kind whose ANIMs give their frames reads their headers, deltas and DPAN");

// Each identifier once, in the order the rows first name it. One more than the
// index's room is held, and all are counted, so that too many is seen.
struct id_list {
    std::array<fourcc, indexed_chunk_room + 1> ids{};
    std::size_t count = 0;

    // `count` can pass the end of the array, so the span is cut to what was really stored.
    constexpr std::span<const fourcc> held() const { return {ids.data(), std::min(count, ids.size())}; }
    constexpr void add(fourcc id) {
        // The count is exact while the identifiers fit. With a room of 4 the array holds 5; a
        // sixth identifier is counted but not stored, so adding it again counts it again. The
        // total is then 7 and still over the room, which is all the check on `kept` needs.
        if (!contains(held(), id)) {
            if (count < ids.size()) {
                ids[count] = id;
            }
            ++count;
        }
    }
};

// Built once, by a lambda called on the spot in a constant expression. BODY is listed by both ILBM
// and PBM but enters once, and the Maya row, having no chunk list, adds nothing.
constexpr id_list kept = [] {
    id_list list;
    for (const picture_kind_row& row : rows) {
        for (const fourcc id : row.chunk_ids) {
            list.add(id);
        }
    }
    return list;
}();

// The image chunks of FORM kinds kept cut `when`: kept chunks, so within the room.
constexpr id_list image_chunks_cut(cut_image when) {
    id_list list;
    for (const picture_kind_row& row : rows) {
        // FOR4 chunks never reach the index, so a rule for keeping them cut would have nothing to
        // act on.
        if (row.group == ids::form && row.cut == when) {
            list.add(row.image_chunk);
        }
    }
    return list;
}

// From the rows above, this list holds RBOD and IDAT, and the next one BODY, ABIT and DBOD.
constexpr id_list always_cut = image_chunks_cut(cut_image::always);
constexpr id_list cut_when_asked = image_chunks_cut(cut_image::when_asked);

// Filling the room exactly is allowed; the spare slot in id_list is there only to show one
// identifier too many.
static_assert(kept.count <= indexed_chunk_room, "the chunk index has room for every chunk a kind reads");
// A loop, not std::ranges::none_of: the WebAssembly build's libc++ has no range algorithms.
constexpr bool cut_alike() {
    // The lists name chunks and not kinds, so an identifier in both would carry two opposite
    // rules. ILBM, PBM, RGBN and RGB8 share BODY, for example, and must therefore all give the
    // same `cut`.
    for (const fourcc id : always_cut.held()) {
        if (contains(cut_when_asked.held(), id)) {
            return false;
        }
    }
    return true;
}
static_assert(cut_alike(), "kinds sharing an image chunk keep it cut alike");

}  // namespace

// With constinit the lists are ready before any run-time initialisation, so other static objects
// may read them while they are set up. The spans point into the constants above, which last as
// long as the program.
constinit const indexed_chunk_lists indexed_chunks{kept.held(), always_cut.held(), cut_when_asked.held()};

std::span<const picture_kind_row> picture_kind_rows() {
    return rows;
}

// The kind must be a row's position, as kind_of_form gives it; the value is used as the index just
// as it is.
const picture_kind_row& kind_row(picture_kind kind) {
    return rows[static_cast<std::size_t>(kind)];
}

std::optional<picture_kind> kind_of_form(fourcc form_type) {
    // The first match is the only one, since no two rows share a FORM type.
    const auto found = std::find_if(rows.begin(), rows.end(),
                                    [form_type](const picture_kind_row& row) { return row.form_type == form_type; });
    if (found == rows.end()) {
        return std::nullopt;
    }
    // The distance from the first row is the kind: PBM, in the second row, gives 1.
    return static_cast<picture_kind>(found - rows.begin());
}

fourcc image_chunk_of(fourcc group, fourcc form_type) {
    const std::optional<picture_kind> kind = kind_of_form(form_type);
    // The type finds the row and the group must then agree: CIMG gives its RGBA chunk inside a
    // FOR4, but 0 inside a FORM.
    return kind && kind_row(*kind).group == group ? kind_row(*kind).image_chunk : 0;
}

}  // namespace vexlora::detail
