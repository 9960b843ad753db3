/*
 * Turns four-character names into integers at compile time, so that identifiers read from a file
 * with read_be32 can be compared as plain numbers. The constants are grouped by where they stand,
 * as groups, FORM types and chunks. joined_ids puts lists of them together into one array, also at
 * compile time, so that tables can be built from smaller ones.
 */
#pragma once
// Four-character identifiers of groups and chunks, as the 32-bit big-endian numbers
// they are in the file: the one place each is spelled.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace vexlora::detail {

using fourcc = std::uint32_t;

// The parameter takes exactly four characters and the closing zero, so a shorter name without its
// padding spaces does not compile. The first character lands in the highest byte: "FORM" is 0x46,
// 0x4F, 0x52, 0x4D and gives 0x464F524D. Going through unsigned char keeps a character above 127
// from turning negative where char is signed.
constexpr fourcc make_fourcc(const char (&text)[5]) {
    return fourcc{static_cast<unsigned char>(text[0])} << 24 | fourcc{static_cast<unsigned char>(text[1])} << 16 |
           fourcc{static_cast<unsigned char>(text[2])} << 8 | fourcc{static_cast<unsigned char>(text[3])};
}

// The identifier's four bytes as text, for messages.
std::string fourcc_text(fourcc id);

namespace ids {
// Groups.
constexpr fourcc form = make_fourcc("FORM");
constexpr fourcc list = make_fourcc("LIST");
// The closing space is part of the identifier: 0x43415420.
constexpr fourcc cat = make_fourcc("CAT ");
constexpr fourcc prop = make_fourcc("PROP");
// Maya's groups, whose chunks start at multiples of 4.
constexpr fourcc for4 = make_fourcc("FOR4");
// The 4 takes the place of the fourth character, here the space of "CAT ".
constexpr fourcc cat4 = make_fourcc("CAT4");
constexpr fourcc lis4 = make_fourcc("LIS4");
constexpr fourcc pro4 = make_fourcc("PRO4");

// FORM types.
constexpr fourcc ilbm = make_fourcc("ILBM");
// Padded with a space to four characters, like "CAT ".
constexpr fourcc pbm = make_fourcc("PBM ");
constexpr fourcc acbm = make_fourcc("ACBM");
constexpr fourcc rgb8 = make_fourcc("RGB8");
constexpr fourcc rgbn = make_fourcc("RGBN");
constexpr fourcc deep = make_fourcc("DEEP");
constexpr fourcc tvpp = make_fourcc("TVPP");
constexpr fourcc rgfx = make_fourcc("RGFX");
constexpr fourcc anim = make_fourcc("ANIM");
constexpr fourcc imag = make_fourcc("IMAG");
constexpr fourcc cimg = make_fourcc("CIMG");
constexpr fourcc tbmp = make_fourcc("TBMP");

// Chunks.
constexpr fourcc bmhd = make_fourcc("BMHD");
constexpr fourcc cmap = make_fourcc("CMAP");
constexpr fourcc camg = make_fourcc("CAMG");
constexpr fourcc body = make_fourcc("BODY");
constexpr fourcc abit = make_fourcc("ABIT");
constexpr fourcc vdat = make_fourcc("VDAT");
constexpr fourcc pchg = make_fourcc("PCHG");
constexpr fourcc ctbl = make_fourcc("CTBL");
constexpr fourcc sham = make_fourcc("SHAM");
constexpr fourcc rast = make_fourcc("RAST");
constexpr fourcc dgbl = make_fourcc("DGBL");
constexpr fourcc dpel = make_fourcc("DPEL");
constexpr fourcc dloc = make_fourcc("DLOC");
constexpr fourcc tvdc = make_fourcc("TVDC");
constexpr fourcc dbod = make_fourcc("DBOD");
constexpr fourcc rghd = make_fourcc("RGHD");
constexpr fourcc rcol = make_fourcc("RCOL");
constexpr fourcc rbod = make_fourcc("RBOD");
constexpr fourcc anhd = make_fourcc("ANHD");
constexpr fourcc dlta = make_fourcc("DLTA");
constexpr fourcc dpan = make_fourcc("DPAN");
constexpr fourcc crng = make_fourcc("CRNG");
constexpr fourcc ccrt = make_fourcc("CCRT");
constexpr fourcc drng = make_fourcc("DRNG");
constexpr fourcc ihdr = make_fourcc("IHDR");
constexpr fourcc ipar = make_fourcc("IPAR");
constexpr fourcc plte = make_fourcc("PLTE");
constexpr fourcc yuvs = make_fourcc("YUVS");
constexpr fourcc idat = make_fourcc("IDAT");
constexpr fourcc cmyk = make_fourcc("CMYK");
constexpr fourcc beam = make_fourcc("BEAM");
constexpr fourcc tbhd = make_fourcc("TBHD");
constexpr fourcc rgba = make_fourcc("RGBA");
constexpr fourcc zbuf = make_fourcc("ZBUF");
// Text.
constexpr fourcc name = make_fourcc("NAME");
constexpr fourcc auth = make_fourcc("AUTH");
// Case and the closing space both count: 0x28632920. The constant has a word for its name because
// these characters cannot form one in C++.
constexpr fourcc copyright = make_fourcc("(c) ");
constexpr fourcc anno = make_fourcc("ANNO");
constexpr fourcc text = make_fourcc("TEXT");
constexpr fourcc fver = make_fourcc("FVER");
constexpr fourcc chrs = make_fourcc("CHRS");
constexpr fourcc date = make_fourcc("DATE");
}  // namespace ids

// The lists one after the other, as one list.
template <std::size_t... sizes>
constexpr std::array<fourcc, (sizes + ... + 0)> joined_ids(const std::array<fourcc, sizes>&... lists) {
    // As long as all the lists together; the + 0 makes the length 0 when no list is given. Each
    // element is overwritten below, since the copies fill the array exactly.
    std::array<fourcc, (sizes + ... + 0)> all{};
    // The next free place. Lists of 3 and 2 are copied to places 0 and 3, and `at` ends at 5. The
    // comma fold runs from left to right, so the lists keep their order, and an identifier in two
    // lists appears twice.
    std::size_t at = 0;
    ((std::copy(lists.begin(), lists.end(), all.begin() + static_cast<std::ptrdiff_t>(at)), at += sizes), ...);
    return all;
}

// The chunks of text a picture's FORM (or a PROP, or Maya's CIMG) may hold, any number of each.
constexpr std::array<fourcc, 8> text_chunk_ids = {ids::name, ids::auth, ids::copyright, ids::anno,
                                                  ids::text, ids::fver, ids::chrs, ids::date};

}  // namespace vexlora::detail
