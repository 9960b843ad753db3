/*
 * Every call on the builder appends pieces to one ordered list and returns the same object, so a
 * test chains calls in the order the program is expected to write. The line methods hold the
 * wording and colours and reach the list through out and err. Reading leaves the list as it is:
 * the plain readers pick one stream and drop colours, while merged interleaves both and can add
 * escape sequences. Nothing clears the list, so one object describes one run.
 */
#pragma once
// The console text a run must produce, built from the program's rules as a
// list of (stream, colour, text) pieces, so one expectation serves the plain
// pipes and the coloured terminal alike.
#include <cstddef>
#include <string>
#include <vector>

namespace e2e {

enum class stream { out, err };

namespace colour {
// These values are keys for sgr, not the codes inside the sequences: dark_green is 2, but its
// sequence carries 32.
constexpr int dark_green = 2;
constexpr int dark_cyan = 3;
constexpr int dark_yellow = 6;
constexpr int gray = 8;
constexpr int bright_green = 10;
constexpr int bright_cyan = 11;
constexpr int bright_red = 12;
constexpr int white = 15;
}  // namespace colour

// White has no case of its own and falls to the default, the reset sequence, as does any value not
// listed. That is why merged can end a coloured piece with sgr(white).
inline std::string sgr(int attribute) {
    switch (attribute) {
        case colour::dark_green: return "\x1b[32m";
        case colour::dark_cyan: return "\x1b[36m";
        case colour::dark_yellow: return "\x1b[33m";
        case colour::gray: return "\x1b[90m";
        case colour::bright_green: return "\x1b[92m";
        case colour::bright_cyan: return "\x1b[96m";
        case colour::bright_red: return "\x1b[91m";
        default: return "\x1b[0m";
    }
}

inline const std::string separator = std::string(49, '-') + "\n";

class console_script {
public:
    console_script& out(const std::string& text, int attribute = colour::white) {
        pieces_.push_back({stream::out, attribute, text});
        return *this;
    }
    console_script& err(const std::string& text, int attribute = colour::white) {
        pieces_.push_back({stream::err, attribute, text});
        return *this;
    }

    // Keeps the call order within one stream, but how the two streams interleaved is lost; merged
    // keeps that.
    std::string plain(stream which) const {
        std::string text;
        for (const piece& p : pieces_) {
            if (p.where == which) {
                text += p.text;
            }
        }
        return text;
    }
    std::string plain_out() const { return plain(stream::out); }
    std::string plain_err() const { return plain(stream::err); }

    // Both streams on one terminal, in the order they were written.
    std::string merged(bool coloured) const {
        std::string text;
        for (const piece& p : pieces_) {
            // White pieces get no sequences at all. A coloured piece is wrapped whole, so a
            // newline at its end comes before the reset: error("x\n") gives ESC[91m, x, newline,
            // ESC[0m.
            if (coloured && p.attribute != colour::white) {
                text += sgr(p.attribute) + p.text + sgr(colour::white);
            } else {
                text += p.text;
            }
        }
        return text;
    }

    // --- the program's lines ---

    console_script& banner() {
        out(" VEXLORA Converter v2.0 | https://vexlora.example 2026\n", colour::bright_cyan);
        return out(separator);
    }

    // Leaves the line open, because the result follows on it: "cycle.IFF" gets 21 spaces, then
    // converted adds its tag.
    console_script& progress(const std::string& name) {
        std::string field = name;
        // resize would also shorten, so the guard keeps names of 30 bytes or more whole; the
        // result then follows with no gap.
        if (field.size() < 30) {
            field.resize(30, ' ');
        }
        out("Processing:  ", colour::gray);
        return out(field);
    }

    // Only a scale of 2 prints the doubled note; any other value prints one gray space. So (true,
    // 1) yields "[OK]", two spaces and a newline.
    console_script& converted(bool named, int scale) {
        out(named ? "[OK] " : "[OK]", colour::bright_green);
        out(scale == 2 ? "DOUBLED (x2)" : " ", colour::gray);
        return out("\n");
    }

    console_script& error(const std::string& line) { return err(line, colour::bright_red); }

    console_script& chunk_warning(const std::string& id) {
        return err("[WARN] Chunk not found: " + id + "\n", colour::gray);
    }

    console_script& row_warning(std::size_t row, std::size_t plane) {
        return err("[WARN] Row " + std::to_string(row) + ", plane " + std::to_string(plane) +
                       ": RLE returned 0 bytes.\n",
                   colour::dark_yellow);
    }

    console_script& same_output(const std::string& what, const std::string& quoted) {
        return err("[WARN] An earlier input of this run writes the same " + what + ": " + quoted + "\n",
                   colour::dark_yellow);
    }

    // Writes to both streams: the two message lines go to err and the separator to out, so
    // plain_out sees only the separator.
    console_script& not_found(const std::string& quoted) {
        error("[ERROR] File not found: " + quoted + "\n");
        err("      !!!  See the description below   !!!\n");
        return out(separator);
    }

    // Goes to out even when files failed. Counts (1, 0) give the singular line, (0, 0) gives "All
    // 0 files", and (3, 2) gives "Processed 5 file(s)." followed by both counts.
    console_script& summary(std::size_t converted_count, std::size_t failed_count) {
        out(separator);
        if (failed_count == 0 && converted_count == 1) {
            out("SUCCESS! 1 file was processed.\n", colour::bright_green);
        } else if (failed_count == 0) {
            out("SUCCESS! All " + std::to_string(converted_count) + " files have been processed.\n",
                colour::bright_green);
        } else {
            out("Processed " + std::to_string(converted_count + failed_count) + " file(s).\n");
            out("[OK] ", colour::bright_green);
            out(std::to_string(converted_count) + " | ");
            out("[ERROR] ", colour::bright_red);
            out(std::to_string(failed_count) + "\n");
        }
        out("\nAll images saved to [decode_png] folder.\n");
        out(separator);
        return out("\n     [DONE] Press Enter to close...\n", colour::gray);
    }

    console_script& help() {
        out("\nVEXLORA - an ILBM decoder derived from the EA IFF 85 standard for interchange format files.\n");
        out("https://vexlora.example/iff85\n", colour::dark_cyan);
        out("Decodes ILBM and IFF graphics to PNG.\n");
        out("\n");
        // A line of mixed colours needs one piece per colour run, here seven, with the white last
        // one holding the line breaks.
        out("Authors: ");
        out("Container Team", colour::dark_yellow);
        out(" & ");
        out("Decoder Team", colour::dark_yellow);
        out(" & ");
        out("Output Team", colour::dark_yellow);
        out("\n\n");
        out("Usage:\n", colour::dark_green);
        out("  No args       - process all .ilbm/.iff files\n");
        out("                  in current folder.\n");
        out("  <filename>    - process specified file(s).\n");
        out("  -y            - enable Y-axis scaling x2.\n");
        out("\n");
        out("Examples: ", colour::dark_green);
        out("VEXLORA.exe\n");
        out("          VEXLORA.exe image1.ilbm image2.iff\n");
        out("          VEXLORA.exe -y image.ilbm\n");
        out("Output:\n", colour::dark_green);
        out("  All PNGs saved to [decode_png] folder.\n");
        out("\n");
        out("\nThe ilbm or .iff files must be located in the same \n");
        out("folderas the executable file.\n");
        out(separator);
        return out("         Press Enter to close...\n", colour::gray);
    }

private:
    // The braces in out and err fill these members by position, so their order must match.
    struct piece {
        stream where;
        int attribute;
        std::string text;
    };
    std::vector<piece> pieces_;
};

}  // namespace e2e
