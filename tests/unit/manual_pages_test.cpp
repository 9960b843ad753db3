// The manual pages against the table of kinds: every page names, under INPUT FORMATS, the
// FORM type of every kind the programs read, and the thumbnailer's page names every chunk a
// pixel aspect is read from.
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "iff/chunk_ids.hpp"
#include "kinds/picture_kinds.hpp"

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

// The chunk whose fields give a kind's pixel aspect. No default: a new kind must say where its is.
fourcc aspect_chunk(picture_kind kind) {
    switch (kind) {
        case picture_kind::ilbm:
        case picture_kind::pbm:
        case picture_kind::acbm:
        case picture_kind::rgbn:
        case picture_kind::rgb8: return ids::bmhd;
        case picture_kind::deep:
        case picture_kind::tvpp: return ids::dgbl;
        case picture_kind::rgfx: return ids::rghd;
        case picture_kind::cdi_image: return ids::ipar;
        case picture_kind::maya: return ids::tbhd;
    }
    return 0;
}

TEST(manual_pages, InputFormatsNameEveryKindTheProgramsRead) {
    std::vector<std::string> types = {"ANIM", "LIST", "CAT"};
    for (const picture_kind kind : every_picture_kind) {
        types.push_back(trimmed_id(kind_row(kind).form_type));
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
    for (const picture_kind kind : every_picture_kind) {
        const std::string chunk = trimmed_id(aspect_chunk(kind));
        EXPECT_TRUE(names(description, chunk)) << "no " << chunk << ", the aspect of "
                                               << trimmed_id(kind_row(kind).form_type);
    }
}

}  // namespace
