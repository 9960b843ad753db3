// A picture's text chunks through the face: which chunks, in which order, from which
// groups around the picture, and their Latin-1 as UTF-8 (checked against iconv's).
#include <gtest/gtest.h>

#include <iconv.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "support/anim_builder.hpp"
#include "support/kinds_builder.hpp"
#include "support/maya_builder.hpp"
#include "support/rgfx_builder.hpp"
#include "vexlora/vexlora.hpp"

namespace {

using fixture::bytes;
using text_list = std::vector<std::pair<std::string, std::string>>;

// ISO-8859-1 to UTF-8 by the C library, not by the code under test.
std::string iconv_utf8(const std::string& latin1) {
    // iconv_open takes the target encoding first and the source second. It reports failure as the
    // value -1 cast to iconv_t, not as a null pointer.
    iconv_t convert = iconv_open("UTF-8", "ISO-8859-1");
    if (convert == reinterpret_cast<iconv_t>(-1)) {
        ADD_FAILURE() << "iconv cannot convert ISO-8859-1";
        return {};
    }
    std::string in = latin1;
    // A Latin-1 character takes at most two bytes in UTF-8, so twice the input length holds any
    // result. The extra byte keeps the buffer from being empty for empty input.
    std::string out(in.size() * 2 + 1, '\0');
    char* from = in.data();
    char* to = out.data();
    std::size_t left = in.size();
    std::size_t room = out.size();
    // iconv moves both pointers along and counts `left` and `room` down as it goes, so `room` ends
    // as the number of unused bytes in `out`.
    if (iconv(convert, &from, &left, &to, &room) == static_cast<std::size_t>(-1)) {
        ADD_FAILURE() << "iconv failed";
    }
    iconv_close(convert);
    // Drop the unused tail. The two bytes "Z\xE9" get a buffer of five, of which three are written
    // and two are left as room, so the result is three bytes long.
    out.resize(out.size() - room);
    return out;
}

// The 128 byte values outside ASCII, in rising order, each of which needs two bytes in UTF-8.
std::string every_high_byte() {
    std::string text;
    // The counter is an int so that it can pass 0xFF and end the loop; an eight-bit counter would
    // wrap to 0 and never finish.
    for (int b = 0x80; b <= 0xFF; ++b) {
        text += static_cast<char>(b);
    }
    return text;
}

bytes text_chunk(const std::string& id, const std::string& value) { return fixture::chunk(id, fixture::text(value)); }

// A picture with little to decode, since these tests compare only texts: four colours from two
// planes, and the value 1 in every pixel.
fixture::picture small_picture(std::uint16_t width = 9, std::uint16_t height = 4) {
    fixture::picture p;
    p.width = width;
    p.height = height;
    p.plane_count = 2;
    p.palette = fixture::ramp_palette(4);
    // Widened before multiplying, so the count is worked out in size_t.
    p.values.assign(std::size_t{width} * height, 1);
    return p;
}

// An ILBM with `before` ahead of its chunks and `after` past its BODY.
bytes ilbm_with_texts(const bytes& before, const bytes& after) {
    bytes chunks = before;
    fixture::append(chunks, fixture::ilbm_chunks(small_picture()));
    fixture::append(chunks, after);
    return fixture::form("ILBM", chunks);
}

// One parameter of the suite: a whole file in memory, which of its pictures to open, counting from
// 0, and the key and value pairs expected from it in order. The name also becomes part of the
// test's name, so it must be unique and hold only letters, digits and underscores.
struct text_case {
    std::string name;
    bytes file;
    std::uint32_t index;
    text_list texts;
};

// GoogleTest finds this by argument lookup and uses it when it prints a parameter. Without it, a
// failure would show the struct as raw bytes.
void PrintTo(const text_case& c, std::ostream* os) { *os << c.name; }

std::vector<text_case> text_cases() {
    const std::string high = every_high_byte();
    const bytes all_keys = fixture::joined({text_chunk("NAME", "name"), text_chunk("AUTH", "author"), text_chunk("(c) ", "copyright"),
                                            text_chunk("ANNO", "annotation"), text_chunk("TEXT", "text"),
                                            text_chunk("FVER", "$VER: pic 1.0 (1.1.90)"), text_chunk("CHRS", "chars")});
    fixture::picture bare = small_picture();
    // The form inside the nested LISTs carries no palette of its own; the CMAP in the outer PROP
    // below stands in for it.
    bare.palette.clear();
    const bytes own = fixture::form("ILBM", fixture::joined({fixture::ilbm_chunks(bare), text_chunk("ANNO", "own")}));
    const bytes palette_prop = fixture::chunk("CMAP", fixture::cmap(fixture::ramp_palette(4)));
    // Two LISTs, one in the other. The picture should gain AUTH from the outer ILBM PROP, then
    // NAME from the inner one, then its own ANNO. The PROP for PBM also has an AUTH, which must
    // not show up, because the picture is an ILBM.
    const bytes nested = fixture::group(
        "LIST", "ILBM",
        fixture::joined({fixture::group("PROP", "ILBM", fixture::joined({palette_prop, text_chunk("AUTH", "outer")})),
                         fixture::group("PROP", "PBM ", text_chunk("AUTH", "for PBMs only")),
                         fixture::group("LIST", "ILBM",
                                        fixture::joined({fixture::group("PROP", "ILBM", text_chunk("NAME", "inner")), own}))}));

    fixture::anim_plan a;
    a.width = 16;
    a.height = 4;
    a.plane_count = 2;
    a.palette = fixture::ramp_palette(4);
    a.frames = fixture::moving_block(16, 4, 4, 3);
    bytes anim = fixture::anim_file(a);
    const bytes anim_note = text_chunk("ANNO", "the animation's");
    // Twelve bytes are the FORM id, its length and the ANIM type, so the note becomes the first
    // chunk of the animation itself, ahead of the frames' own FORMs.
    anim.insert(anim.begin() + 12, anim_note.begin(), anim_note.end());
    // The length at offset 4 counts what follows the eight bytes of id and length, so it must be
    // written again after the insertion.
    fixture::patch_be32(anim, 4, static_cast<std::uint32_t>(anim.size() - 8));

    const fixture::maya_picture maya = fixture::maya_gradient(5, 3, false, false);
    std::uint32_t tiles = 0;
    // This call also fills in `tiles`, which the TBHD chunk below needs, so it has to come before
    // the group is put together.
    const bytes tile_bytes = fixture::maya_tiles(maya, &tiles);
    const bytes cimg = fixture::maya_group(
        "FOR4", "CIMG",
        fixture::joined({fixture::maya_chunk("TBHD", fixture::tbhd(maya, tiles)), fixture::maya_chunk("DATE", fixture::text("ab")),
                         fixture::maya_chunk("AUTH", fixture::text("Z\xE9")), fixture::maya_group("FOR4", "TBMP", tile_bytes)}));

    fixture::rgfx_picture rgfx;
    rgfx.width = 2;
    rgfx.height = 2;
    // Two by two pixels of three bytes each make the 12 bytes.
    rgfx.pixels.assign(12, 7);
    rgfx.form_size_as_sview5 = false;
    bytes rgfx_file = fixture::rgfx_file(rgfx);
    fixture::append(rgfx_file, text_chunk("NAME", "after RBOD"));
    // The NAME was added at the very end of the file. Only with the new length does it lie inside
    // the FORM and count as one of the picture's chunks.
    fixture::patch_be32(rgfx_file, 4, static_cast<std::uint32_t>(rgfx_file.size() - 8));

    bytes many;
    text_list first_kept;
    // More notes than are kept: 1500 go into the file, and the expected list holds "0" to "1023".
    // Numbered values show that the first ones stay, not the last.
    for (std::size_t i = 0; i < 1500; ++i) {
        fixture::append(many, text_chunk("ANNO", std::to_string(i)));
        if (i < 1024) {
            first_kept.emplace_back("ANNO", std::to_string(i));
        }
    }

    const bytes cat = fixture::group("CAT ", "    ", fixture::joined({ilbm_with_texts(text_chunk("NAME", "first"), {}),
                                                                      ilbm_with_texts(text_chunk("NAME", "second"), {})}));
    // Each row holds a name, a file, a picture index and the expected texts. An empty value still
    // counts as a text: a chunk of no bytes, and one that starts with a NUL, both appear with ""
    // and are not left out.
    return {
        {"every_key_in_order", ilbm_with_texts(all_keys, {}), 0,
         {{"NAME", "name"}, {"AUTH", "author"}, {"(c)", "copyright"}, {"ANNO", "annotation"}, {"TEXT", "text"},
          {"FVER", "$VER: pic 1.0 (1.1.90)"}, {"CHRS", "chars"}}},
        {"latin1_high_bytes", ilbm_with_texts(text_chunk("ANNO", high), {}), 0, {{"ANNO", iconv_utf8(high)}}},
        {"text_stops_at_the_first_nul", ilbm_with_texts(fixture::chunk("ANNO", bytes{'a', 'b', 0, 'c', 0xE9}), {}), 0,
         {{"ANNO", "ab"}}},
        {"nul_first_and_empty", ilbm_with_texts(fixture::joined({fixture::chunk("NAME", bytes{0, 'x'}), fixture::chunk("AUTH", bytes{})}), {}),
         0, {{"NAME", ""}, {"AUTH", ""}}},
        {"odd_length_with_its_pad", ilbm_with_texts(text_chunk("ANNO", "odd"), text_chunk("AUTH", "next")), 0,
         {{"ANNO", "odd"}, {"AUTH", "next"}}},
        {"several_anno_before_and_after_the_body",
         ilbm_with_texts(fixture::joined({text_chunk("ANNO", "one"), text_chunk("ANNO", "two")}),
                         fixture::joined({text_chunk("ANNO", "three"), text_chunk("(c) ", "four")})),
         0, {{"ANNO", "one"}, {"ANNO", "two"}, {"ANNO", "three"}, {"(c)", "four"}}},
        {"props_outermost_first_of_the_form_type_only", nested, 0, {{"AUTH", "outer"}, {"NAME", "inner"}, {"ANNO", "own"}}},
        {"the_animation_form_and_its_first_frame", anim, 0, {{"ANNO", "the animation's"}}},
        {"maya_aligned_chunks", cimg, 0, {{"DATE", "ab"}, {"AUTH", "Z\xC3\xA9"}}},
        {"rgfx_after_its_body", rgfx_file, 0, {{"NAME", "after RBOD"}}},
        {"each_picture_of_a_cat_its_own", cat, 1, {{"NAME", "second"}}},
        {"the_first_1024", ilbm_with_texts(many, {}), 0, first_kept},
    };
}

class FaceTexts : public testing::TestWithParam<text_case> {};

TEST_P(FaceTexts, AreTheChunksOfThePictureInFileOrder) {
    const text_case& c = GetParam();
    const vexlora::picture_ptr picture = vexlora::make_picture();
    // An ASSERT, since the texts of a picture that did not open would say nothing. The first error
    // among the picture's notes is printed to show why it failed.
    ASSERT_EQ(vexlora_open(picture.get(), c.file.data(), c.file.size(), nullptr, c.index, 0), VEXLORA_OK)
        << vexlora_notes_first_error(vexlora_picture_notes(picture.get()));
    text_list texts;
    for (std::size_t i = 0; i < vexlora_text_count(picture.get()); ++i) {
        texts.emplace_back(vexlora_text_key(picture.get(), i), vexlora_text_value(picture.get(), i));
    }
    // Whole lists are compared, so a missing, extra, repeated or misplaced text fails the test as
    // surely as a wrong value.
    EXPECT_EQ(texts, c.texts);
}

// The last argument names each test after its case, in place of GoogleTest's running number.
INSTANTIATE_TEST_SUITE_P(Cases, FaceTexts, testing::ValuesIn(text_cases()),
                         [](const testing::TestParamInfo<text_case>& info) { return info.param.name; });

}  // namespace
