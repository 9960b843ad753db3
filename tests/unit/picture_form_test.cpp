// Finding the picture: a picture FORM at the top, or one found by walking an
// ANIM, a DPST, a wrapper FORM, LIST and CAT groups, with a LIST's PROP defaults.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "iff/picture_form.hpp"
#include "kinds/picture_kinds.hpp"
#include "support/kinds_builder.hpp"
#include "support/unit_support.hpp"

using namespace vexlora::detail;

namespace {

using fixture::bytes;
using fixture::chunk;
using fixture::group;
using fixture::joined;
using unit::error_piece;
using unit::pieces_are;

const std::string no_picture = "[ER] Expected ILBM type after FORM.\n";

bytes header(std::uint16_t width) { return chunk("BMHD", fixture::bmhd({width, 2, 1})); }
bytes cmap_of(std::uint8_t shade) { return chunk("CMAP", bytes{shade, shade, shade, 255, 255, 255}); }
const bytes body = chunk("BODY", bytes{0x00, 0x00, 0x00, 0x00});

// The BMHD width tells which FORM was taken; the CMAP's first byte where the colours came from.
struct walk_case {
    std::string name;
    bytes file;
    std::string type;      // empty: no picture is found
    std::uint16_t width;   // of the BMHD taken
    int cmap_shade;        // first CMAP byte, -1 for no CMAP
};

void PrintTo(const walk_case& c, std::ostream* os) { *os << c.name; }

std::vector<walk_case> walk_cases() {
    const bytes picture = fixture::form("ILBM", joined({header(10), cmap_of(1), body}));
    const bytes palette_only = fixture::form("ILBM", joined({header(20), cmap_of(2)}));
    const bytes sound = fixture::form("8SVX", chunk("VHDR", bytes(20, 0)));
    bytes truncated_anim = fixture::form("ANIM", picture);
    truncated_anim[4] = 0x7F;  // the ANIM claims far more than the file holds
    bytes nested_too_long = fixture::form("ANIM", picture);
    nested_too_long[12 + 5] = 0x10;  // frame 0 claims more than the ANIM holds
    fixture::picture frame;
    frame.width = 10;
    frame.height = 2;
    frame.plane_count = 1;
    frame.values.assign(20, 1);
    frame.palette = {{1, 1, 1}, {255, 255, 255}};
    return {
        // Atari ST DPaint: DPAH, the picture, then VDLT frames; the DPAH's size is walked over, whatever it is.
        {"DpstWithItsUsualDpah", fixture::dpst_file(frame, 24), "ILBM", 10, 1},
        {"DpstWithTheSixBytesDpah", fixture::dpst_file(frame, 6), "ILBM", 10, 1},
        {"DpstWithAnOddDpahAndItsPad", fixture::dpst_file(frame, 25), "ILBM", 10, 1},
        {"DpstWithALongDpah", fixture::dpst_file(frame, 300), "ILBM", 10, 1},
        {"DpstWithAnEmptyDpah", fixture::dpst_file(frame, 0), "ILBM", 10, 1},
        {"DpstOfDeltasOnly", fixture::form("DPST", joined({chunk("DPAH", bytes(24, 0)),
                                                           fixture::form("VDLT", chunk("VDAT", bytes(40, 0x11)))})),
         "", 0, -1},
        {"AnimFrameZero", fixture::form("ANIM", joined({picture, fixture::form("ILBM", header(11))})), "ILBM", 10, 1},
        {"SoundBeforeTheFirstFrame", fixture::form("ANIM", joined({sound, picture})), "ILBM", 10, 1},
        {"NestedAnim", fixture::form("ANIM", fixture::form("ANIM", picture)), "ILBM", 10, 1},
        {"WrapperFormAfterJunk", joined({fixture::text("junk"), fixture::form("DPST", joined({chunk("DPAH", bytes(8, 0)), picture}))}),
         "ILBM", 10, 1},
        {"PaletteOnlyFormIsSkipped", fixture::form("ANIM", joined({palette_only, picture})), "ILBM", 10, 1},
        {"PaletteOnlyFormWhenNothingElse", fixture::form("ANIM", palette_only), "ILBM", 20, 2},
        {"ListGivesPropDefaults",
         group("LIST", "ILBM", joined({group("PROP", "ILBM", cmap_of(7)), fixture::form("ILBM", joined({header(12), body}))})),
         "ILBM", 12, 7},
        {"OwnChunksBeatProp",
         group("LIST", "ILBM", joined({group("PROP", "ILBM", joined({cmap_of(7), header(99)})), picture})), "ILBM", 10, 1},
        {"InnerPropBeatsOuter",
         group("LIST", "ILBM",
               joined({group("PROP", "ILBM", joined({cmap_of(7), header(30)})),
                       group("LIST", "ILBM", joined({group("PROP", "ILBM", cmap_of(8)), fixture::form("ILBM", body)}))})),
         "ILBM", 30, 8},
        {"PropOfAnotherTypeIsIgnored",
         group("LIST", "ILBM", joined({group("PROP", "PBM ", cmap_of(7)), fixture::form("ILBM", joined({header(12), body}))})),
         "ILBM", 12, -1},
        {"PropReachesNoFurtherThanItsList",
         group("CAT ", "    ",
               joined({group("LIST", "ILBM", group("PROP", "ILBM", cmap_of(7))),
                       fixture::form("ILBM", joined({header(13), body}))})),
         "ILBM", 13, -1},
        {"PropOutsideAListIsIgnored",
         group("CAT ", "ILBM", joined({group("PROP", "ILBM", cmap_of(7)), fixture::form("ILBM", joined({header(14), body}))})),
         "ILBM", 14, -1},
        {"PictureInCat", group("CAT ", "ILBM", joined({sound, picture})), "ILBM", 10, 1},
        {"PbmInsideAList", group("LIST", "PBM ", fixture::form("PBM ", joined({header(15), body}))), "PBM ", 15, -1},
        {"AcbmNeedsAbit",
         fixture::form("ANIM", joined({fixture::form("ACBM", joined({header(16), body})),
                                       fixture::form("ACBM", joined({header(17), chunk("ABIT", bytes(4, 0))}))})),
         "ACBM", 17, -1},
        {"DeepNeedsDbod", fixture::form("ANIM", fixture::form("DEEP", chunk("DBOD", bytes(3, 0)))), "DEEP", 0, -1},
        {"AnimClaimingTooMuchIsClamped", truncated_anim, "ILBM", 10, 1},
        {"FrameClaimingTooMuchEndsWithItsParent", nested_too_long, "ILBM", 10, 1},
        {"AnimOfSoundOnly", fixture::form("ANIM", sound), "", 0, -1},
        {"ListOfNoPicture", group("LIST", "8SVX", sound), "", 0, -1},
        // Only the first FORM is walked: a picture after it is another file's.
        {"OnlyTheFirstFormIsWalked", joined({sound, picture}), "", 0, -1},
    };
}

class walk_table : public testing::TestWithParam<walk_case> {};

TEST_P(walk_table, TakesTheFirstPictureWithItsDefaults) {
    const walk_case& c = GetParam();
    note_list notes;
    const std::optional<picture_form> form = find_picture_form(c.file, image_chunk_of, notes);
    if (c.type.empty()) {
        EXPECT_FALSE(form.has_value());
        EXPECT_TRUE(pieces_are(notes, {error_piece(no_picture)}));
        return;
    }
    ASSERT_TRUE(form.has_value()) << unit::describe(notes);
    EXPECT_TRUE(pieces_are(notes, {}));
    EXPECT_EQ(fourcc_text(form->type), c.type);
    const chunk_ref* bmhd = form->chunks.find(ids::bmhd);
    EXPECT_EQ(bmhd == nullptr ? 0 : read_be16(bmhd->data), c.width);
    const chunk_ref* cmap = form->chunks.find(ids::cmap);
    EXPECT_EQ(cmap == nullptr ? -1 : int{cmap->data[0]}, c.cmap_shade);
}

INSTANTIATE_TEST_SUITE_P(picture_form, walk_table, testing::ValuesIn(walk_cases()),
                         [](const testing::TestParamInfo<walk_case>& info) { return info.param.name; });

TEST(picture_form, ListWithoutAnyFormHasNoSignature) {
    note_list notes;
    EXPECT_FALSE(find_picture_form(group("LIST", "ILBM", group("PROP", "ILBM", cmap_of(3))), image_chunk_of, notes).has_value());
    EXPECT_TRUE(pieces_are(notes, {error_piece("[ER] FORM signature not found.\n")}));
}

// A picture FORM at the top stays as it always was: its chunks run to the end
// of the file and nested groups are stepped over like any other chunk.
TEST(picture_form, TopLevelPictureChunksRunToTheEndOfTheFile) {
    bytes file = fixture::form("ILBM", joined({header(10), fixture::form("ILBM", header(50))}));
    fixture::append(file, cmap_of(9));  // past the FORM's own length
    note_list notes;
    const std::optional<picture_form> form = find_picture_form(file, image_chunk_of, notes);
    ASSERT_TRUE(form.has_value());
    ASSERT_TRUE(form->chunks.contains(ids::bmhd));
    EXPECT_EQ(read_be16(form->chunks.find(ids::bmhd)->data), 10);
    ASSERT_TRUE(form->chunks.contains(ids::cmap));
    EXPECT_EQ(form->chunks.find(ids::cmap)->data[0], 9);
}

// Nesting deeper than the walk goes, and a file of nothing but tiny groups, end
// quickly without a picture; nothing is read past the file.
TEST(picture_form, HostileNestingEndsTheWalk) {
    bytes deep = fixture::form("ILBM", joined({header(10), body}));
    for (int i = 0; i < 200; ++i) {
        deep = group("LIST", "ILBM", deep);
    }
    note_list notes;
    EXPECT_FALSE(find_picture_form(deep, image_chunk_of, notes).has_value());
    EXPECT_TRUE(pieces_are(notes, {error_piece(no_picture)}));

    bytes many;
    for (int i = 0; i < 100000; ++i) {
        fixture::append(many, group("CAT ", "    ", {}));
    }
    fixture::append(many, fixture::form("ILBM", joined({header(10), body})));
    note_list many_notes;
    EXPECT_FALSE(find_picture_form(group("CAT ", "    ", many), image_chunk_of, many_notes).has_value());

    const bytes whole = group("LIST", "ILBM", fixture::form("ILBM", joined({header(10), body})));
    for (std::size_t size = 4; size < whole.size(); ++size) {
        note_list cut_notes;
        const std::vector<std::uint8_t> cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size));
        const std::optional<picture_form> form = find_picture_form(cut, image_chunk_of, cut_notes);
        if (form) {
            for (const fourcc id : indexed_chunks.kept) {
                if (const chunk_ref* chunk_data = form->chunks.find(id)) {
                    EXPECT_LE(chunk_data->data + chunk_data->size, cut.data() + cut.size()) << size;
                }
            }
        }
    }
}

}  // namespace
