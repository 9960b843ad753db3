#pragma once
// A table row of a picture kind's tests: a file, and the pixels and messages the
// library's whole decoding gives for it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "support/unit_support.hpp"

using namespace vexlora::detail;

namespace unit {

struct kind_case {
    std::string name;
    fixture::bytes file;
    std::uint32_t width;
    std::uint32_t height;
    fixture::bytes pixels;              // empty with `pieces` ending in an error: the file fails
    std::vector<console_piece> pieces;  // every message, in order
};

inline void PrintTo(const kind_case& c, std::ostream* os) { *os << c.name; }

inline std::string name_of(const testing::TestParamInfo<kind_case>& info) { return info.param.name; }

inline testing::AssertionResult converts_as(const kind_case& c) {
    note_list notes;
    const std::optional<rgb_image> picture = decode_file(c.file, notes);
    const testing::AssertionResult messages = pieces_are(notes, c.pieces);
    if (!messages) {
        return messages;
    }
    if (c.pixels.empty()) {
        return picture ? testing::AssertionFailure() << "converted, but should fail" : testing::AssertionSuccess();
    }
    if (!picture) {
        return testing::AssertionFailure() << "failed";
    }
    if (picture->width != c.width || picture->height != c.height) {
        return testing::AssertionFailure() << picture->width << " x " << picture->height;
    }
    const fixture::bytes pixels = as_bytes(picture->pixels);
    for (std::size_t i = 0; i < std::max(pixels.size(), c.pixels.size()); ++i) {
        if (i >= pixels.size() || i >= c.pixels.size() || pixels[i] != c.pixels[i]) {
            return testing::AssertionFailure() << "first difference at pixel " << i / 3 << " (x " << i / 3 % c.width
                                               << ", y " << i / 3 / c.width << ")";
        }
    }
    return testing::AssertionSuccess();
}

}  // namespace unit
