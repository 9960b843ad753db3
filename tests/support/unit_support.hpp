#pragma once
// Helpers for the unit tests: comparing console pieces, chunks with any
// declared length, and a private temporary folder per test.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <span>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include <unistd.h>

#include "console/console.hpp"
#include "convert/render_notes.hpp"
#include "ilbm/bitmap_header.hpp"
#include "iff/chunk_index.hpp"
#include "iff/picture_form.hpp"
#include "image/rgb_image.hpp"
#include "ilbm/plane_buffers.hpp"
#include "memory/picture_allocator.hpp"
#include "library/picture_library.hpp"
#include "library/vexlora_notes.hpp"
#include "support/ilbm_builder.hpp"

using namespace vexlora::detail;

namespace unit {

std::vector<console_piece> rendered_pieces(const note_list& notes);

inline std::string describe(const console_piece& piece) {
    std::ostringstream out;
    out << (piece.stream == console_stream::out ? "out" : "err") << " colour " << int{piece.color} << " \"";
    for (const char c : piece.text) {
        if (c == '\n') {
            out << "\\n";
        } else {
            out << c;
        }
    }
    out << '"';
    return out.str();
}

inline std::string describe(const std::vector<console_piece>& pieces) {
    std::string out;
    for (const console_piece& piece : pieces) {
        out += "\n  " + describe(piece);
    }
    return pieces.empty() ? std::string("\n  (none)") : out;
}

inline std::string describe(const note_list& notes) { return describe(rendered_pieces(notes)); }

inline bool same_piece(const console_piece& a, const console_piece& b) {
    return a.stream == b.stream && a.color == b.color && a.text == b.text;
}

// The pieces as written: a piece of many lines becomes one piece a line.
inline std::vector<console_piece> written_pieces(const console_log& log) {
    std::vector<console_piece> out;
    for (const console_piece& piece : log.pieces) {
        if (!piece.lines) {
            out.push_back(piece);
            continue;
        }
        line_source lines = piece.lines;
        std::string line;
        while (lines(line)) {
            out.push_back({piece.stream, piece.color, line, {}});
        }
    }
    return out;
}

// Stream, colour and text of every piece, in order, and nothing more.
inline testing::AssertionResult pieces_are(const console_log& log, const std::vector<console_piece>& expected) {
    const std::vector<console_piece> pieces = written_pieces(log);
    bool same = pieces.size() == expected.size();
    for (std::size_t i = 0; same && i < expected.size(); ++i) {
        same = same_piece(pieces[i], expected[i]);
    }
    if (same) {
        return testing::AssertionSuccess();
    }
    return testing::AssertionFailure() << "pieces:" << describe(pieces) << "\nexpected:" << describe(expected);
}

// The library's notes as the converter prints them, through the face that carries them.
inline console_log rendered(const note_list& notes) {
    const vexlora_notes face{notes};
    console_log log;
    std::size_t shown = 0;
    render_notes(&face, shown, nullptr, log);
    // A run's lines are made as they are written: here, while the notes still exist.
    return console_log{false, written_pieces(log)};
}

inline std::vector<console_piece> rendered_pieces(const note_list& notes) { return written_pieces(rendered(notes)); }

inline testing::AssertionResult pieces_are(const note_list& notes, const std::vector<console_piece>& expected) {
    return pieces_are(rendered(notes), expected);
}

// A header as read_bitmap_header makes it, without a file.
inline bitmap_header make_header(std::uint16_t width, std::uint16_t height, std::uint8_t plane_count) {
    bitmap_header header;
    header.width = width;
    header.height = height;
    header.plane_count = plane_count;
    header.row_bytes = fixture::row_bytes(width);
    return header;
}

inline console_piece error_piece(std::string text) {
    return {console_stream::err, colors::bright_red, std::move(text)};
}

inline console_piece missing_chunk_piece(const std::string& id) {
    return {console_stream::err, colors::gray, "[WARN] Chunk not found: " + id + "\n"};
}

inline console_piece row_warning_piece(std::size_t row, std::size_t plane) {
    return {console_stream::err, colors::dark_yellow,
            "[WARN] Row " + std::to_string(row) + ", plane " + std::to_string(plane) + ": RLE returned 0 bytes.\n"};
}

// The program's buffers and the builder's bytes, comparable.
inline fixture::bytes as_bytes(const byte_buffer& buffer) { return {buffer.begin(), buffer.end()}; }

inline plane_buffers to_plane_buffers(const std::vector<fixture::bytes>& planes) {
    plane_buffers out;
    for (const fixture::bytes& plane : planes) {
        out.emplace_back(plane.begin(), plane.end());
    }
    return out;
}

// The layouts a decoder that takes any layout is checked in: 3 and 4 bytes a pixel, rows packed
// and an odd number of bytes apart.
inline std::vector<pixel_layout> every_layout(std::size_t width) {
    return {{3, 0}, {3, 3 * width + 5}, {4, 0}, {4, 4 * width + 3}};
}

inline constexpr std::uint8_t unwritten = 0xA5;

// The bytes of a picture in `layout`, each `unwritten`, so that a byte a decoder leaves shows.
inline byte_buffer layout_bytes(std::size_t width, std::size_t height, const pixel_layout& layout) {
    const std::size_t extent = width == 0 || height == 0 ? 0 : row_stride(width, layout) * (height - 1) + width * layout.pixel_bytes;
    return byte_buffer(extent, unwritten);
}

// Bytes of layout_bytes written in `layout` against packed RGB: every pixel's colour, 255 in a
// 4-byte pixel's fourth byte, and the bytes between rows as they were.
inline testing::AssertionResult holds_packed(const byte_buffer& laid, std::size_t width, std::size_t height,
                                             const pixel_layout& layout, std::span<const std::uint8_t> rgb) {
    const std::size_t stride = row_stride(width, layout);
    for (std::size_t y = 0; y < height; ++y) {
        for (std::size_t x = 0; x < width; ++x) {
            const std::uint8_t* pixel = laid.data() + y * stride + x * layout.pixel_bytes;
            const std::uint8_t* want = rgb.data() + (y * width + x) * 3;
            if (!std::equal(want, want + 3, pixel) || (layout.pixel_bytes == 4 && pixel[3] != 255)) {
                return testing::AssertionFailure() << "pixel " << x << ", " << y << " differs";
            }
        }
        const std::size_t row_end = y * stride + width * layout.pixel_bytes;
        for (std::size_t i = row_end; i < std::min(row_end + stride - width * layout.pixel_bytes, laid.size()); ++i) {
            if (laid[i] != unwritten) {
                return testing::AssertionFailure() << "byte " << i - row_end << " past row " << y << " was written";
            }
        }
    }
    return testing::AssertionSuccess();
}

// A chunk header declaring `declared_length`, then `data` as given: no pad byte
// is added, so truncated chunks and a file ending in odd data can be built.
inline fixture::bytes raw_chunk(const std::string& id, std::uint32_t declared_length,
                                std::span<const std::uint8_t> data = {}) {
    fixture::bytes out = fixture::text(id.substr(0, 4));
    fixture::append_be32(out, declared_length);
    fixture::append(out, data);
    return out;
}

inline fixture::bytes concat(std::initializer_list<fixture::bytes> parts) {
    fixture::bytes out;
    for (const fixture::bytes& part : parts) {
        fixture::append(out, part);
    }
    return out;
}

// A FORM ILBM group around `chunks`, indexed; the index points into `file`,
// so the object stays where it was made.
struct indexed_file {
    explicit indexed_file(std::span<const std::uint8_t> chunks)
        : file(fixture::form("ILBM", chunks)), index(build_chunk_index(file, 12)) {}
    // The FORM as the walk finds it, for the decoders that take one.
    picture_form form() const { return {ids::ilbm, 12, index, file, file.size(), {}}; }
    indexed_file(const indexed_file&) = delete;
    indexed_file& operator=(const indexed_file&) = delete;

    const fixture::bytes file;
    const chunk_index index;
};

// The library's whole decoding of a file, as a front end calls it.
inline std::optional<rgb_image> decode_file(std::span<const std::uint8_t> file, note_list& notes) {
    const std::optional<opened_picture> picture = open_picture(file, notes);
    return picture ? decode_picture(*picture, notes) : std::nullopt;
}

// A fresh folder under the system's temporary directory, removed with the object.
class temp_folder {
public:
    temp_folder() {
        static std::atomic<unsigned> counter{0};
        const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
        std::string name = "vexlora_unit_" + std::to_string(::getpid()) + "_" + std::to_string(counter++);
        if (info != nullptr) {
            name += "_";
            for (const char c : std::string(info->name())) {
                name += (std::isalnum(static_cast<unsigned char>(c)) != 0) ? c : '_';
            }
        }
        path_ = std::filesystem::temp_directory_path() / name;
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    temp_folder(const temp_folder&) = delete;
    temp_folder& operator=(const temp_folder&) = delete;
    ~temp_folder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

}  // namespace unit
