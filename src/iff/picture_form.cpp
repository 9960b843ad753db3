#include "iff/picture_form.hpp"

#include <algorithm>
#include <string_view>
#include <vector>

#include "iff/maya_groups.hpp"
#include "iff/text_chunks.hpp"

namespace vexlora::detail {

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
    std::vector<text_chunk_ref> texts;
};

struct walk {
    std::span<const std::uint8_t> file;
    image_chunk_lookup image_chunk_of;
    picture_query query;
    std::vector<property_scope> properties;
    std::vector<text_chunk_ref> texts;  // of the FORMs around the current position
    std::size_t groups = 0;
    std::uint32_t pictures = 0;         // passed over, before the one looked for
    bool counting = false;              // every picture is passed over
    std::optional<picture_form> without_image;  // the first picture FORM, should none hold an image
};

picture_form picture_in(const walk& w, fourcc type, std::size_t start, std::size_t end) {
    picture_form form{type, start, {}, w.file, end, {}};
    for (const property_scope& scope : w.properties) {
        if (scope.type == type) {
            form.chunks.take_all(scope.chunks);
            form.inherited_texts.insert(form.inherited_texts.end(), scope.texts.begin(), scope.texts.end());
        }
    }
    form.inherited_texts.insert(form.inherited_texts.end(), w.texts.begin(), w.texts.end());
    // Only the file's end cuts as a download does; a chunk past its group's end is damage.
    const bool keep_cut_image = w.query.keep_cut_image && end == w.file.size();
    form.chunks.take_all(build_chunk_index(w.file.first(end), start, keep_cut_image));
    return form;
}

void add_properties(walk& w, std::size_t list_scopes, fourcc type, std::size_t start, std::size_t end) {
    // A PROP of a type that is no picture can reach no picture.
    if (w.image_chunk_of(ids::form, type) == 0) {
        return;
    }
    const chunk_index chunks = build_chunk_index(w.file.first(end), start);
    std::vector<text_chunk_ref> texts;
    find_text_chunks(w.file, start, end, false, texts);
    for (std::size_t i = list_scopes; i < w.properties.size(); ++i) {
        if (w.properties[i].type == type) {
            w.properties[i].chunks.take_all(chunks);
            w.properties[i].texts.insert(w.properties[i].texts.end(), texts.begin(), texts.end());
            return;
        }
    }
    w.properties.push_back({type, chunks, std::move(texts)});
}

// A picture the walk passes: the one looked for, or one more counted.
bool is_wanted(walk& w) {
    if (!w.counting && w.pictures == w.query.index) {
        return true;
    }
    ++w.pictures;
    return false;
}

// Walks the groups between `begin` and `end`, depth first; `in_list` lets PROPs count,
// `in_form` keeps the texts of a FORM around a picture, and `first` takes the first
// picture whatever the index: a FORM of another kind around pictures is one picture.
std::optional<picture_form> walk_groups(walk& w, std::size_t begin, std::size_t end, int depth, bool in_list,
                                        bool in_form, bool first) {
    const std::size_t scopes_before = w.properties.size();
    const std::size_t texts_before = w.texts.size();
    std::optional<picture_form> found;
    for (std::size_t p = begin; !found && p <= end && end - p >= 8 && w.groups < max_groups; ++w.groups) {
        const fourcc id = id_at(w.file, p);
        const std::uint64_t size = read_be32(w.file.data() + p + 4);
        const std::size_t data = p + 8;
        // A group that claims more than its parent holds ends with its parent.
        const auto data_end = static_cast<std::size_t>(std::min<std::uint64_t>(data + size, end));
        p = static_cast<std::size_t>(std::min<std::uint64_t>(data + size + size % 2, end));
        const bool group = id == ids::form || id == ids::list || id == ids::cat || id == ids::prop;
        if (in_form && !group && is_text_chunk(id)) {
            w.texts.push_back({id, chunk_ref{w.file.data() + data, static_cast<std::uint32_t>(data_end - data)}});
        }
        if (!group || data_end - data < 4 || depth >= max_depth) {
            continue;
        }
        const fourcc type = id_at(w.file, data);
        const fourcc image_chunk = w.image_chunk_of(ids::form, type);
        if (id == ids::prop) {
            if (in_list) {
                add_properties(w, scopes_before, type, data + 4, data_end);
            }
        } else if (id == ids::form && image_chunk != 0) {
            picture_form form = picture_in(w, type, data + 4, data_end);
            if (!form.chunks.contains(image_chunk)) {
                if (!w.without_image) {
                    w.without_image = std::move(form);
                }
            } else if (first || is_wanted(w)) {
                found = std::move(form);
            }
        } else if (id == ids::form) {
            std::optional<picture_form> inner = walk_groups(w, data + 4, data_end, depth + 1, false, true, true);
            if (inner && (first || is_wanted(w))) {
                found = std::move(inner);
            }
        } else {
            found = walk_groups(w, data + 4, data_end, depth + 1, id == ids::list, false, first);
        }
    }
    // A LIST's PROPs reach no further than the LIST, a FORM's texts no further than the FORM.
    w.properties.resize(scopes_before);
    w.texts.resize(texts_before);
    return found;
}

// `first` for the walk inside the file's own FORM: a wrapper around pictures is one.
std::optional<picture_form> walked_picture(walk& w, std::size_t begin, std::size_t end, bool first) {
    std::optional<picture_form> found = walk_groups(w, begin, end, 0, false, first, first);
    // A FORM without its image chunk is found only when nothing else is, to say what it lacks.
    if (!found && !w.counting && w.query.index == 0) {
        return w.without_image;
    }
    return found;
}

// The pictures of Maya's flavour between `begin` and `end`, depth first: groups holding
// their image chunk at any depth, or the first at all when none does.
struct maya_walk {
    std::span<const std::uint8_t> file;
    image_chunk_lookup image_chunk_of;
    walk* counter;  // the query and the count of pictures passed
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
            picture_form form{type, data + 4, {}, w.file.first(data + size), data + size, {}};
            if (!holds_chunk(w.file, data + 4, data + size, image_chunk)) {
                if (!w.without_image) {
                    w.without_image = std::move(form);
                }
            } else if (is_wanted(*w.counter)) {
                found = std::move(form);
            }
        } else {
            found = walk_maya_groups(w, data + 4, data + size, depth + 1);
        }
        return !found;
    });
    return found;
}

std::optional<picture_form> find_maya_picture(walk& counter, note_list& notes) {
    const std::span<const std::uint8_t> file = counter.file;
    const bool starts_with_group = file.size() >= 4 && (id_at(file, 0) == ids::cat4 || id_at(file, 0) == ids::lis4);
    const std::size_t found = find_id(file, "FOR4");
    if (!starts_with_group && found == file.size()) {
        note_error(notes, "FORM signature not found.", note_code::not_a_picture);
        return std::nullopt;
    }
    maya_walk w{file, counter.image_chunk_of, &counter, std::nullopt};
    const std::size_t begin = starts_with_group ? 0 : found;
    // As with FORM, only the first FOR4 is walked: what follows it is another file's.
    const std::uint64_t group_end = !starts_with_group && file.size() - begin >= 8
                                        ? std::uint64_t{begin} + 8 + read_be32(file.data() + begin + 4)
                                        : file.size();
    const auto end = static_cast<std::size_t>(std::min<std::uint64_t>(group_end, file.size()));
    std::optional<picture_form> picture = walk_maya_groups(w, begin, end, 0);
    if (!picture && !counter.counting && counter.query.index == 0) {
        picture = w.without_image;
    }
    if (!picture) {
        note_error(notes, "Expected CIMG type after FOR4.", note_code::not_a_picture);
    }
    return picture;
}

// The walk of the whole file: `w` says which picture, and counts those it passes.
std::optional<picture_form> walk_file(walk& w, note_list& notes) {
    const std::span<const std::uint8_t> file = w.file;
    // Leading data of any kind is skipped: the first FORM at any offset wins.
    const std::size_t pos = find_id(file, "FORM");
    if (pos == file.size()) {
        return find_maya_picture(w, notes);
    }
    std::optional<picture_form> picture;
    const bool starts_with_group = file.size() >= 4 && (id_at(file, 0) == ids::list || id_at(file, 0) == ids::cat);
    if (starts_with_group) {
        picture = walked_picture(w, 0, file.size(), false);
    } else if (file.size() - pos >= 12) {
        const fourcc type = id_at(file, pos + 8);
        const std::uint64_t form_end = std::uint64_t{pos} + 8 + read_be32(file.data() + pos + 4);
        if (w.image_chunk_of(ids::form, type) != 0) {
            // As the picture FORM always was: its chunks run to the end of the file, whatever its length says.
            picture = picture_form{type, pos + 12, build_chunk_index(file, pos + 12, w.query.keep_cut_image),
                                   file, file.size(), {}};
        } else {
            picture = walked_picture(w, pos + 12,
                                     static_cast<std::size_t>(std::min<std::uint64_t>(form_end, file.size())), true);
        }
        // The file's own FORM is its one picture.
        if (picture && !is_wanted(w)) {
            picture.reset();
        }
    }
    if (!picture) {
        note_error(notes, "Expected ILBM type after FORM.", note_code::not_a_picture);
    }
    return picture;
}

}  // namespace

std::optional<picture_form> find_picture_form(std::span<const std::uint8_t> file, image_chunk_lookup image_chunk_of,
                                              const picture_query& query, note_list& notes) {
    walk w{file, image_chunk_of, query, {}, {}, 0, 0, false, std::nullopt};
    return walk_file(w, notes);
}

std::optional<picture_form> find_picture_form(std::span<const std::uint8_t> file, image_chunk_lookup image_chunk_of,
                                              note_list& notes) {
    return find_picture_form(file, image_chunk_of, picture_query{}, notes);
}

std::uint32_t count_pictures(std::span<const std::uint8_t> file, image_chunk_lookup image_chunk_of,
                             bool keep_cut_image) {
    walk w{file, image_chunk_of, picture_query{0, keep_cut_image}, {}, {}, 0, 0, true, std::nullopt};
    note_list ignored;
    static_cast<void>(walk_file(w, ignored));
    return w.pictures;
}

}  // namespace vexlora::detail
