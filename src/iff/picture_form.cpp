#include "iff/picture_form.hpp"

#include <algorithm>
#include <cstring>

std::optional<picture_form> find_picture_form(std::span<const std::uint8_t> file, console_log& log) {
    static constexpr std::uint8_t form[] = {'F', 'O', 'R', 'M'};
    // Leading data of any kind is skipped: the first FORM at any offset wins.
    const auto found = std::search(file.begin(), file.end(), std::begin(form), std::end(form));
    if (found == file.end()) {
        say_err(log, "[ER] FORM signature not found.\n", colors::bright_red);
        return std::nullopt;
    }
    const auto pos = static_cast<std::size_t>(found - file.begin());
    // A group too short to hold its length and type has no ILBM type either.
    if (file.size() - pos < 12 || std::memcmp(file.data() + pos + 8, "ILBM", 4) != 0) {
        say_err(log, "[ER] Expected ILBM type after FORM.\n", colors::bright_red);
        return std::nullopt;
    }
    return picture_form{"ILBM", pos + 12, build_chunk_index(file, pos + 12)};
}
