#include "iff/picture_form.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>
#include <vector>

namespace {

constexpr std::array<std::pair<std::string_view, std::string_view>, 7> picture_kinds = {{
    {"ILBM", "BODY"},
    {"PBM ", "BODY"},
    {"ACBM", "ABIT"},
    {"RGB8", "BODY"},
    {"RGBN", "BODY"},
    {"DEEP", "DBOD"},
    {"TVPP", "DBOD"},
}};

// Hostile nesting must not exhaust the stack, nor a file of tiny groups the time.
constexpr int max_depth = 32;
constexpr std::size_t max_groups = 65536;

std::string_view id_at(std::span<const std::uint8_t> file, std::size_t at) {
    return {reinterpret_cast<const char*>(file.data() + at), 4};
}

// The PROPs of the LISTs around the current position, outermost first.
struct property_scope {
    std::string type;
    chunk_index chunks;
};

struct walk {
    std::span<const std::uint8_t> file;
    std::vector<property_scope> properties;
    std::size_t groups = 0;
    std::optional<picture_form> without_image;  // the first picture FORM, should none hold an image
};

picture_form picture_in(walk& w, std::string_view type, std::size_t start, std::size_t end) {
    picture_form form{std::string(type), start, {}, w.file};
    for (const property_scope& scope : w.properties) {
        if (scope.type == type) {
            for (const auto& [id, chunk] : scope.chunks) {
                form.chunks[id] = chunk;
            }
        }
    }
    for (auto& [id, chunk] : build_chunk_index(w.file.first(end), start)) {
        form.chunks[id] = chunk;
    }
    return form;
}

// Walks the groups between `begin` and `end`, depth first; `in_list` lets PROPs count.
std::optional<picture_form> walk_groups(walk& w, std::size_t begin, std::size_t end, int depth, bool in_list) {
    const std::size_t scopes_before = w.properties.size();
    std::optional<picture_form> found;
    for (std::size_t p = begin; !found && p <= end && end - p >= 8 && w.groups < max_groups; ++w.groups) {
        const std::string_view id = id_at(w.file, p);
        const std::uint64_t size = read_be32(w.file.data() + p + 4);
        const std::size_t data = p + 8;
        // A group that claims more than its parent holds ends with its parent.
        const auto data_end = static_cast<std::size_t>(std::min<std::uint64_t>(data + size, end));
        p = static_cast<std::size_t>(std::min<std::uint64_t>(data + size + size % 2, end));
        const bool group = id == "FORM" || id == "LIST" || id == "CAT " || id == "PROP";
        if (!group || data_end - data < 4 || depth >= max_depth) {
            continue;
        }
        const std::string_view type = id_at(w.file, data);
        if (id == "PROP") {
            if (in_list) {
                w.properties.push_back({std::string(type), build_chunk_index(w.file.first(data_end), data + 4)});
            }
        } else if (id == "FORM" && !image_chunk_id(type).empty()) {
            picture_form form = picture_in(w, type, data + 4, data_end);
            if (form.chunks.contains(std::string(image_chunk_id(type)))) {
                found = std::move(form);
            } else if (!w.without_image) {
                w.without_image = std::move(form);
            }
        } else {
            found = walk_groups(w, data + 4, data_end, depth + 1, id == "LIST");
        }
    }
    // A LIST's PROPs reach no further than the LIST.
    w.properties.resize(scopes_before);
    return found;
}

std::optional<picture_form> walked_picture(std::span<const std::uint8_t> file, std::size_t begin, std::size_t end) {
    walk w{file, {}, 0, std::nullopt};
    std::optional<picture_form> found = walk_groups(w, begin, end, 0, false);
    return found ? std::move(found) : std::move(w.without_image);
}

}  // namespace

std::string_view image_chunk_id(std::string_view form_type) {
    for (const auto& [type, image_chunk] : picture_kinds) {
        if (type == form_type) {
            return image_chunk;
        }
    }
    return {};
}

std::optional<picture_form> find_picture_form(std::span<const std::uint8_t> file, console_log& log) {
    static constexpr std::uint8_t form[] = {'F', 'O', 'R', 'M'};
    // Leading data of any kind is skipped: the first FORM at any offset wins.
    const auto found = std::search(file.begin(), file.end(), std::begin(form), std::end(form));
    if (found == file.end()) {
        say_err(log, "[ER] FORM signature not found.\n", colors::bright_red);
        return std::nullopt;
    }
    std::optional<picture_form> picture;
    const auto pos = static_cast<std::size_t>(found - file.begin());
    if (id_at(file, 0) == "LIST" || id_at(file, 0) == "CAT ") {
        picture = walked_picture(file, 0, file.size());
    } else if (file.size() - pos >= 12) {
        const std::string_view type = id_at(file, pos + 8);
        if (!image_chunk_id(type).empty()) {
            // As the picture FORM always was: its chunks run to the end of the file, whatever its length says.
            return picture_form{std::string(type), pos + 12, build_chunk_index(file, pos + 12), file};
        }
        const std::uint64_t form_end = std::uint64_t{pos} + 8 + read_be32(file.data() + pos + 4);
        picture = walked_picture(file, pos + 12, static_cast<std::size_t>(std::min<std::uint64_t>(form_end, file.size())));
    }
    if (!picture) {
        say_err(log, "[ER] Expected ILBM type after FORM.\n", colors::bright_red);
    }
    return picture;
}
