#pragma once
// The fixture builder's per-line palettes: PCHG (raw or Huffman-packed, small or
// big changes), SHAM and CTBL chunks.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <queue>
#include <vector>

#include "support/ilbm_builder.hpp"

namespace fixture {

struct register_change {
    std::uint16_t reg = 0;
    colour value;  // small changes keep only the top nibble of each component
};

struct line_changes {
    std::int32_t line = 0;  // picture row; below 0 before the first
    std::vector<register_change> changes;
};

struct pchg_fields {
    std::int16_t start_line = 0;
    std::uint16_t line_count = 0;
    bool big = false;  // 32-bit changes (any register, 8-bit guns) rather than 12-bit ones
    bool huffman = false;
    std::vector<line_changes> lines;  // in line order, within start_line .. start_line + line_count - 1
};

inline std::uint16_t twelve_bit(const colour& c) {
    return static_cast<std::uint16_t>((c.red >> 4) << 8 | (c.green >> 4) << 4 | (c.blue >> 4));
}

// The line mask, then every line's record.
inline bytes pchg_change_data(const pchg_fields& f) {
    std::vector<std::uint32_t> mask((f.line_count + 31) / 32, 0);
    for (const line_changes& l : f.lines) {
        const auto i = static_cast<std::uint32_t>(l.line - f.start_line);
        mask[i / 32] |= 1U << (31 - i % 32);
    }
    bytes out;
    for (const std::uint32_t word : mask) {
        append_be32(out, word);
    }
    for (const line_changes& l : f.lines) {
        if (f.big) {
            append_be16(out, static_cast<std::uint16_t>(l.changes.size()));
            for (const register_change& c : l.changes) {
                append_be16(out, c.reg);
                append(out, bytes{0, c.value.red, c.value.blue, c.value.green});  // alpha, red, blue, green
            }
            continue;
        }
        std::vector<std::uint16_t> low;
        std::vector<std::uint16_t> high;
        for (const register_change& c : l.changes) {
            (c.reg < 16 ? low : high).push_back(static_cast<std::uint16_t>((c.reg % 16) << 12 | twelve_bit(c.value)));
        }
        out.push_back(static_cast<std::uint8_t>(low.size()));
        out.push_back(static_cast<std::uint8_t>(high.size()));
        for (const std::uint16_t w : low) {
            append_be16(out, w);
        }
        for (const std::uint16_t w : high) {
            append_be16(out, w);
        }
    }
    return out;
}

// Huffman packing in PCHG's tree layout: a node's word holds its 1-branch (a
// byte, or how far back its node's word is), and its 0-branch is the word just
// before it (a byte flagged 0x100, or that node's own word).
struct huffman_packing {
    std::vector<std::int16_t> tree;
    bytes stream;
};

inline huffman_packing huffman_pack(const bytes& data) {
    struct node {
        std::size_t weight;
        int symbol;  // -1: inner node
        std::shared_ptr<node> zero, one;
    };
    std::map<int, std::size_t> counts;
    for (const std::uint8_t b : data) {
        ++counts[b];
    }
    while (counts.size() < 2) {
        counts.emplace(static_cast<int>(counts.size()), 0);  // a tree needs two leaves
    }
    auto heavier = [](const std::shared_ptr<node>& a, const std::shared_ptr<node>& b) { return a->weight > b->weight; };
    std::priority_queue<std::shared_ptr<node>, std::vector<std::shared_ptr<node>>, decltype(heavier)> queue(heavier);
    for (const auto& [symbol, weight] : counts) {
        queue.push(std::make_shared<node>(node{weight, symbol, nullptr, nullptr}));
    }
    while (queue.size() > 1) {
        auto a = queue.top();
        queue.pop();
        auto b = queue.top();
        queue.pop();
        queue.push(std::make_shared<node>(node{a->weight + b->weight, -1, a, b}));
    }
    huffman_packing packed;
    std::map<int, std::vector<bool>> codes;
    // Returns the index of the node's own word.
    auto emit = [&](auto& self, const node& n, std::vector<bool> path) -> std::size_t {
        std::size_t one_at = 0;
        if (n.one->symbol < 0) {
            std::vector<bool> one_path = path;
            one_path.push_back(true);
            one_at = self(self, *n.one, one_path);
        } else {
            std::vector<bool> code = path;
            code.push_back(true);
            codes[n.one->symbol] = code;
        }
        std::vector<bool> zero_path = path;
        zero_path.push_back(false);
        if (n.zero->symbol < 0) {
            self(self, *n.zero, zero_path);
        } else {
            codes[n.zero->symbol] = zero_path;
            packed.tree.push_back(static_cast<std::int16_t>(n.zero->symbol | 0x100));
        }
        const std::size_t at = packed.tree.size();
        packed.tree.push_back(n.one->symbol < 0 ? static_cast<std::int16_t>(-2 * static_cast<int>(at - one_at))
                                                : static_cast<std::int16_t>(n.one->symbol));
        return at;
    };
    emit(emit, *queue.top(), {});
    std::size_t bit = 0;
    for (const std::uint8_t b : data) {
        for (const bool one : codes[b]) {
            if (bit % 8 == 0) {
                packed.stream.push_back(0);
            }
            if (one) {
                packed.stream.back() |= static_cast<std::uint8_t>(0x80U >> (bit % 8));
            }
            ++bit;
        }
    }
    return packed;
}

inline bytes pchg(const pchg_fields& f) {
    const bytes data = pchg_change_data(f);
    bytes out;
    append_be16(out, f.huffman ? 1 : 0);
    append_be16(out, f.big ? 2 : 1);
    append_be16(out, static_cast<std::uint16_t>(f.start_line));
    append_be16(out, f.line_count);
    append_be16(out, static_cast<std::uint16_t>(f.lines.size()));
    std::size_t most = 0;
    std::size_t total = 0;
    std::uint16_t lowest = 0xFFFF;
    std::uint16_t highest = 0;
    for (const line_changes& l : f.lines) {
        most = std::max(most, l.changes.size());
        total += l.changes.size();
        for (const register_change& c : l.changes) {
            lowest = std::min(lowest, c.reg);
            highest = std::max(highest, c.reg);
        }
    }
    append_be16(out, total == 0 ? 0 : lowest);
    append_be16(out, highest);
    append_be16(out, static_cast<std::uint16_t>(most));
    append_be32(out, static_cast<std::uint32_t>(total));
    if (!f.huffman) {
        append(out, data);
        return out;
    }
    const huffman_packing packed = huffman_pack(data);
    append_be32(out, static_cast<std::uint32_t>(2 * packed.tree.size()));
    append_be32(out, static_cast<std::uint32_t>(data.size()));
    for (const std::int16_t w : packed.tree) {
        append_be16(out, static_cast<std::uint16_t>(w));
    }
    append(out, packed.stream);
    return out;
}

// SHAM (with its version word) and CTBL: a palette of 12-bit colours for each row, or pair of rows.
inline bytes colour_table(const std::vector<std::vector<colour>>& palettes, bool version_word) {
    bytes out;
    if (version_word) {
        append_be16(out, 0);
    }
    for (const std::vector<colour>& p : palettes) {
        for (const colour& c : p) {
            append_be16(out, twelve_bit(c));
        }
    }
    return out;
}

// RAST (Atari ST): records of a line and 16 colours in the STE's order of gun bits,
// whose lowest bit sits on top.
inline bytes rast(const std::vector<std::pair<std::uint16_t, std::vector<colour>>>& records) {
    const auto gun = [](std::uint8_t c) { return static_cast<unsigned>(((c >> 4) & 1U) << 3 | (c >> 5)); };
    bytes out;
    for (const auto& [line, palette] : records) {
        append_be16(out, line);
        for (const colour& c : palette) {
            append_be16(out, static_cast<std::uint16_t>(gun(c.red) << 8 | gun(c.green) << 4 | gun(c.blue)));
        }
    }
    return out;
}

// 4-bit guns as the chunks' 12-bit colours show them.
inline colour as_twelve_bit(const colour& c) {
    return {static_cast<std::uint8_t>((c.red >> 4) * 17), static_cast<std::uint8_t>((c.green >> 4) * 17),
            static_cast<std::uint8_t>((c.blue >> 4) * 17)};
}

// An ILBM of `p` with more chunks before its BODY, where every reader looks for them.
inline bytes ilbm_with(const picture& p, const bytes& extra_chunks) {
    const bytes file = ilbm_file(p);
    const std::size_t body_size = 8 + body(planes_from_values(p.width, p.height, p.plane_count, p.values), p.width,
                                           p.height, p.compressed)
                                          .size();
    const std::size_t body_at = file.size() - body_size - body_size % 2;
    bytes chunks(file.begin() + 12, file.begin() + static_cast<std::ptrdiff_t>(body_at));
    append(chunks, extra_chunks);
    chunks.insert(chunks.end(), file.begin() + static_cast<std::ptrdiff_t>(body_at), file.end());
    return form("ILBM", chunks);
}

}  // namespace fixture
