#include "iff/picture_form.hpp"

#include <algorithm>
#include <string_view>
#include <vector>

#include "iff/maya_groups.hpp"

namespace {

// Hostile nesting must not exhaust the stack, nor a file of tiny groups the time.
constexpr int max_depth = 32;
constexpr std::size_t max_groups = 65536;

fourcc id_at(std::span<const std::uint8_t> file, std::size_t at) {
    return read_be32(file.data() + at);
}

// The first offset of the identifier's four bytes, or the file's size. A string
// search finds the first byte with memchr, many times faster than std::search.
std::size_t find_id(std::span<const std::uint8_t> file, const char (&id)[5]) {
    const std::string_view bytes(reinterpret_cast<const char*>(file.data()), file.size());
    const std::size_t found = bytes.find(std::string_view(id, 4));
    return found == std::string_view::npos ? file.size() : found;
}

// The PROPs of the LISTs around the current position, outermost first; one a
// picture type a LIST, a later PROP of the type merged over the earlier.
struct property_scope {
    fourcc type = 0;
    chunk_index chunks;
};

struct walk {
    std::span<const std::uint8_t> file;
    image_chunk_lookup image_chunk_of;
    std::vector<property_scope> properties;
    std::size_t groups = 0;
    std::optional<picture_form> without_image;  // the first picture FORM, should none hold an image
};

picture_form picture_in(const walk& w, fourcc type, std::size_t start, std::size_t end) {
    picture_form form{type, start, {}, w.file};
    for (const property_scope& scope : w.properties) {
        if (scope.type == type) {
            form.chunks.take_all(scope.chunks);
        }
    }
    form.chunks.take_all(build_chunk_index(w.file.first(end), start));
    return form;
}

void add_properties(walk& w, std::size_t list_scopes, fourcc type, chunk_index chunks) {
    // A PROP of a type that is no picture can reach no picture.
    if (w.image_chunk_of(ids::form, type) == 0) {
        return;
    }
    for (std::size_t i = list_scopes; i < w.properties.size(); ++i) {
        if (w.properties[i].type == type) {
            w.properties[i].chunks.take_all(chunks);
            return;
        }
    }
    w.properties.push_back({type, chunks});
}

// Walks the groups between `begin` and `end`, depth first; `in_list` lets PROPs count.
std::optional<picture_form> walk_groups(walk& w, std::size_t begin, std::size_t end, int depth, bool in_list) {
    const std::size_t scopes_before = w.properties.size();
    std::optional<picture_form> found;
    for (std::size_t p = begin; !found && p <= end && end - p >= 8 && w.groups < max_groups; ++w.groups) {
        const fourcc id = id_at(w.file, p);
        const std::uint64_t size = read_be32(w.file.data() + p + 4);
        const std::size_t data = p + 8;
        // A group that claims more than its parent holds ends with its parent.
        const auto data_end = static_cast<std::size_t>(std::min<std::uint64_t>(data + size, end));
        p = static_cast<std::size_t>(std::min<std::uint64_t>(data + size + size % 2, end));
        const bool group = id == ids::form || id == ids::list || id == ids::cat || id == ids::prop;
        if (!group || data_end - data < 4 || depth >= max_depth) {
            continue;
        }
        const fourcc type = id_at(w.file, data);
        const fourcc image_chunk = w.image_chunk_of(ids::form, type);
        if (id == ids::prop) {
            if (in_list) {
                add_properties(w, scopes_before, type, build_chunk_index(w.file.first(data_end), data + 4));
            }
        } else if (id == ids::form && image_chunk != 0) {
            picture_form form = picture_in(w, type, data + 4, data_end);
            if (form.chunks.contains(image_chunk)) {
                found = form;
            } else if (!w.without_image) {
                w.without_image = form;
            }
        } else {
            found = walk_groups(w, data + 4, data_end, depth + 1, id == ids::list);
        }
    }
    // A LIST's PROPs reach no further than the LIST.
    w.properties.resize(scopes_before);
    return found;
}

std::optional<picture_form> walked_picture(std::span<const std::uint8_t> file, image_chunk_lookup image_chunk_of,
                                           std::size_t begin, std::size_t end) {
    walk w{file, image_chunk_of, {}, 0, std::nullopt};
    std::optional<picture_form> found = walk_groups(w, begin, end, 0, false);
    return found ? found : w.without_image;
}

// The first picture group of Maya's flavour between `begin` and `end`, depth first:
// one holding its image chunk at any depth if any does, else the first at all.
struct maya_walk {
    std::span<const std::uint8_t> file;
    image_chunk_lookup image_chunk_of;
    std::optional<picture_form> without_image;
};

bool holds_chunk(std::span<const std::uint8_t> file, std::size_t begin, std::size_t end, fourcc wanted) {
    bool held = false;
    for_each_maya_leaf(file, begin, end, [&](fourcc id, std::size_t /*data*/, std::size_t /*size*/) {
        held = id == wanted;
        return !held;
    });
    return held;
}

std::optional<picture_form> walk_maya_groups(maya_walk& w, std::size_t begin, std::size_t end, int depth) {
    std::optional<picture_form> found;
    for_each_maya_chunk(w.file, begin, end, [&](fourcc id, std::size_t data, std::size_t size) {
        if (id == ids::pro4 || !is_maya_group(id) || size < 4 || depth >= max_maya_depth) {
            return true;
        }
        const fourcc type = id_at(w.file, data);
        const fourcc image_chunk = w.image_chunk_of(id, type);
        if (image_chunk != 0) {
            picture_form form{type, data + 4, {}, w.file.first(data + size)};
            if (holds_chunk(w.file, data + 4, data + size, image_chunk)) {
                found = form;
            } else if (!w.without_image) {
                w.without_image = form;
            }
        } else {
            found = walk_maya_groups(w, data + 4, data + size, depth + 1);
        }
        return !found;
    });
    return found;
}

std::optional<picture_form> find_maya_picture(std::span<const std::uint8_t> file, image_chunk_lookup image_chunk_of,
                                             note_list& notes) {
    const bool starts_with_group = file.size() >= 4 && (id_at(file, 0) == ids::cat4 || id_at(file, 0) == ids::lis4);
    const std::size_t found = find_id(file, "FOR4");
    if (!starts_with_group && found == file.size()) {
        note_error(notes, "FORM signature not found.", note_code::not_a_picture);
        return std::nullopt;
    }
    maya_walk w{file, image_chunk_of, std::nullopt};
    const std::size_t begin = starts_with_group ? 0 : found;
    // As with FORM, only the first FOR4 is walked: what follows it is another file's.
    const std::uint64_t group_end = !starts_with_group && file.size() - begin >= 8
                                        ? std::uint64_t{begin} + 8 + read_be32(file.data() + begin + 4)
                                        : file.size();
    const auto end = static_cast<std::size_t>(std::min<std::uint64_t>(group_end, file.size()));
    std::optional<picture_form> picture = walk_maya_groups(w, begin, end, 0);
    if (!picture) {
        picture = w.without_image;
    }
    if (!picture) {
        note_error(notes, "Expected CIMG type after FOR4.", note_code::not_a_picture);
    }
    return picture;
}

}  // namespace

std::optional<picture_form> find_picture_form(std::span<const std::uint8_t> file, image_chunk_lookup image_chunk_of,
                                              note_list& notes) {
    // Leading data of any kind is skipped: the first FORM at any offset wins.
    const std::size_t pos = find_id(file, "FORM");
    if (pos == file.size()) {
        return find_maya_picture(file, image_chunk_of, notes);
    }
    std::optional<picture_form> picture;
    const bool starts_with_group = file.size() >= 4 && (id_at(file, 0) == ids::list || id_at(file, 0) == ids::cat);
    if (starts_with_group) {
        picture = walked_picture(file, image_chunk_of, 0, file.size());
    } else if (file.size() - pos >= 12) {
        const fourcc type = id_at(file, pos + 8);
        if (image_chunk_of(ids::form, type) != 0) {
            // As the picture FORM always was: its chunks run to the end of the file, whatever its length says.
            return picture_form{type, pos + 12, build_chunk_index(file, pos + 12), file};
        }
        const std::uint64_t form_end = std::uint64_t{pos} + 8 + read_be32(file.data() + pos + 4);
        picture = walked_picture(file, image_chunk_of, pos + 12,
                                 static_cast<std::size_t>(std::min<std::uint64_t>(form_end, file.size())));
    }
    if (!picture) {
        note_error(notes, "Expected ILBM type after FORM.", note_code::not_a_picture);
    }
    return picture;
}
