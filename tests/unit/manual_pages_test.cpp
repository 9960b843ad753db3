// The manual pages against the table of kinds: every page names, under INPUT FORMATS, the
// FORM type of every kind the programs read, and the thumbnailer's page names every chunk a
// pixel aspect is read from.
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "iff/chunk_ids.hpp"
#include "kinds/picture_kinds.hpp"

using namespace vexlora::detail;

namespace {

std::string page_text(const std::string& name) {
    std::ifstream in(std::string(VEXLORA_MAN_DIR) + "/" + name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// From the section's heading line to the next heading.
std::string section(const std::string& page, const std::string& heading) {
    const std::size_t start = page.find("\n.SH " + heading + "\n");
    if (start == std::string::npos) {
        return {};
    }
    const std::size_t end = page.find("\n.SH ", start + 1);
    return page.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// The word on its own, not inside a longer one.
bool names(const std::string& text, const std::string& word) {
    const auto part_of_word = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; };
    for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
        const bool starts = at == 0 || !part_of_word(text[at - 1]);
        const bool ends = at + word.size() == text.size() || !part_of_word(text[at + word.size()]);
        if (starts && ends) {
            return true;
        }
    }
    return false;
}

std::string trimmed_id(fourcc id) {
    std::string text = fourcc_text(id);
    while (!text.empty() && text.back() == ' ') {
        text.pop_back();
    }
    return text;
}

// The chunk whose fields give a kind's pixel aspect, by its FORM type. A new kind that is
// not here fails the test below until it says where its aspect is.
fourcc aspect_chunk(fourcc form_type) {
    const std::pair<fourcc, fourcc> chunks[] = {
        {ids::ilbm, ids::bmhd}, {ids::pbm, ids::bmhd},  {ids::acbm, ids::bmhd}, {ids::rgbn, ids::bmhd},
        {ids::rgb8, ids::bmhd}, {ids::deep, ids::dgbl}, {ids::tvpp, ids::dgbl}, {ids::rgfx, ids::rghd},
        {ids::imag, ids::ipar}, {ids::cimg, ids::tbhd},
    };
    for (const auto& [type, chunk] : chunks) {
        if (type == form_type) {
            return chunk;
        }
    }
    return 0;
}

TEST(manual_pages, InputFormatsNameEveryKindTheProgramsRead) {
    std::vector<std::string> types = {"ANIM", "LIST", "CAT"};
    for (const picture_kind_row& row : picture_kind_rows()) {
        types.push_back(trimmed_id(row.form_type));
    }
    for (const char* page : {"vexlora.1", "vexlora-frames.1", "vexlora-thumbnailer.1"}) {
        const std::string formats = section(page_text(page), "\"INPUT FORMATS\"");
        ASSERT_FALSE(formats.empty()) << page;
        for (const std::string& type : types) {
            EXPECT_TRUE(names(formats, type)) << page << " does not name " << type;
        }
    }
}

TEST(manual_pages, ThumbnailerNamesEveryChunkOfThePixelAspect) {
    const std::string description = section(page_text("vexlora-thumbnailer.1"), "DESCRIPTION");
    ASSERT_FALSE(description.empty());
    for (const picture_kind_row& row : picture_kind_rows()) {
        const fourcc chunk = aspect_chunk(row.form_type);
        ASSERT_NE(chunk, 0U) << trimmed_id(row.form_type) << " says nowhere where its pixel aspect is";
        EXPECT_TRUE(names(description, trimmed_id(chunk)))
            << "no " << trimmed_id(chunk) << ", the aspect of " << trimmed_id(row.form_type);
    }
}

}  // namespace
