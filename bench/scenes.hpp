/*
 * Draws synthetic scenes from a seed and hands them to the fixture builders, which turn them into
 * picture files. A scene is first laid out as a list of colours, a wavy horizon and clipped
 * shapes; sky and ground are then painted for the whole picture, and the shapes go over them in
 * list order. That painting happens either as palette indices or as red, green and blue in
 * floating point, and the other formats repack or re-encode one of these two results. The
 * hold-and-modify encoders also track the colour a decoder would be showing, since each pixel may
 * build on the one before it. At the top, a picture is chosen by name for the stage benchmarks or
 * by number for a batch folder.
 */
#pragma once
// Benchmark pictures: skies, hills, shaded spheres and boxes, as Amiga art draws them.
// Indexed pictures use dithered colour ramps, so ByteRun1 meets both flat runs and
// busy rows; true colour is smooth with a textured ground, as renders and scans are.
// Every other kind the converter reads is made from the same scenes. Everything
// is seeded, so a picture made here is the same in every program.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "support/cdi_builder.hpp"
#include "support/ilbm_builder.hpp"
#include "support/kinds_builder.hpp"
#include "support/line_palette_builder.hpp"
#include "support/rgfx_builder.hpp"
#include "support/maya_builder.hpp"

namespace scenes {

// An xorshift generator with a multiplied output. Its state must never be zero, because shifts and
// exclusive-ors would keep it zero for good; the + 1 makes seed 0 start from state 1.
struct random_numbers {
    std::uint64_t state;
    explicit random_numbers(std::uint64_t seed) : state(seed * 0x9E3779B97F4A7C15ULL + 1) {}
    // The state advances by the three shifts, and the result is the upper half of the 64-bit
    // product. Changing a shift or the order of the steps changes every picture drawn from a seed.
    std::uint32_t next() {
        state ^= state >> 12;
        state ^= state << 25;
        state ^= state >> 27;
        return static_cast<std::uint32_t>((state * 0x2545F4914F6CDD1DULL) >> 32);
    }
    // Both ends are included: between(3, 10) takes next() % 8 and adds 3. high must not be below
    // low, as high = low - 1 would make the divisor zero.
    int between(int low, int high) { return low + static_cast<int>(next() % static_cast<std::uint32_t>(high - low + 1)); }
};

// Components run from 0 to 255 and keep their fractions until a picture is packed; the 48-plane
// file stores those fractions in its low bytes.
struct rgb {
    double red = 0;
    double green = 0;
    double blue = 0;
};

enum class shape_kind { sphere, box };

// The box is already clipped to the picture when make_scene stores it, so the painting loops can
// walk it without testing the picture's edges.
struct shape {
    shape_kind kind;
    int x0, y0, x1, y1;  // bounding box, inclusive
    int ramp;            // colour ramp of an indexed picture
    rgb colour;          // base colour of a true-colour picture
};

struct scene {
    int width;
    int height;
    // Shifts the hills sideways, so pictures of one size still differ in outline.
    int hill_phase;
    std::vector<rgb> ramp_colours;  // 0 sky, 1 ground, then the shapes'
    std::vector<shape> shapes;
    // The row where ground begins in column x, counted downwards from the top. Three broad waves
    // cross the width, with finer ones of a third the length on top; together they swing at most
    // 0.07 of the height around 0.68, so for 200 rows the result lies between 122 and 150.
    double horizon(int x) const {
        const double period = width / 3.0;
        return height * (0.68 + 0.05 * std::sin((x + hill_phase) * 6.2832 / period) +
                         0.02 * std::sin((x * 3 + hill_phase) * 6.2832 / period));
    }
};

// One generator serves the whole layout, so the order and number of draws are part of the result:
// adding, dropping or moving a draw changes everything drawn after it for the same seed.
inline scene make_scene(int width, int height, int ramp_count, std::uint64_t seed) {
    random_numbers rng(seed);
    scene s{width, height, rng.between(0, width), {}, {}};
    s.ramp_colours.push_back({70, 120, 230});  // sky
    s.ramp_colours.push_back({60, 150, 50});   // ground
    // Ramps 0 and 1 are fixed above, so random colours start at 2. The lower limit of 40 keeps
    // each component of a shape's colour away from black.
    for (int r = 2; r < ramp_count; ++r) {
        s.ramp_colours.push_back({double(rng.between(40, 255)), double(rng.between(40, 255)),
                                  double(rng.between(40, 255))});
    }
    // One shape per 12000 pixels, within limits: 320 x 200 works out at 5 and is raised to 6, 640
    // x 512 gets 27, and 4096 x 4096 is held to 80.
    const int count = std::clamp(width * height / 12000, 6, 80);
    const int small = std::max(4, std::min(width, height) / 40);
    // Radii scale with the shorter side, 5 to 28 for 320 x 200. Being at least small + 1 keeps the
    // range valid in tiny pictures, where both quotients would fall to nearly nothing.
    const int large = std::max(small + 1, std::min(width, height) / 7);
    for (int i = 0; i < count; ++i) {
        // The centre lies inside the picture, so the box still holds at least that one pixel after
        // clipping.
        const int cx = rng.between(0, width - 1);
        const int cy = rng.between(0, height - 1);
        const int r = rng.between(small, large);
        const shape_kind kind = rng.next() % 3 == 0 ? shape_kind::box : shape_kind::sphere;
        // Shapes avoid the sky and ground ramps when there are others, so they stand out from the
        // background; with two ramps or fewer they must share those.
        const int ramp = ramp_count > 2 ? 2 + static_cast<int>(rng.next() % static_cast<std::uint32_t>(ramp_count - 2))
                                        : static_cast<int>(rng.next() % 2);
        // A box is 3 to 10 tenths as high as it is wide, so r = 20 with a draw of 3 gives a half
        // height of 6. A sphere skips this draw, so the two kinds use up different amounts of the
        // random sequence.
        const int half_height = kind == shape_kind::box ? r * rng.between(3, 10) / 10 : r;
        s.shapes.push_back({kind, std::max(0, cx - r), std::max(0, cy - half_height), std::min(width - 1, cx + r),
                            std::min(height - 1, cy + half_height), ramp, s.ramp_colours[std::size_t(ramp)]});
    }
    return s;
}

// Brightness 0..1 inside a shape, or nothing outside it; spheres are lit from the upper left.
inline std::optional<double> shade(const shape& sh, int x, int y) {
    // A box brightens from 0.3 at its left edge to 0.9 at its right. Nothing here tests whether
    // the point is inside, so callers must pass points of the bounding box only. The divisor of at
    // least 1 covers a box one column wide.
    if (sh.kind == shape_kind::box) {
        return 0.3 + 0.6 * (x - sh.x0) / std::max(1, sh.x1 - sh.x0);
    }
    const double cx = (sh.x0 + sh.x1) / 2.0;
    const double cy = (sh.y0 + sh.y1) / 2.0;
    // Centre and radius come from the clipped box, so a sphere at the picture's edge becomes a
    // smaller whole circle. With x from 0 to 20 and a height of 40, the radius is 10 and the
    // centre is at x = 10.
    const double r = std::max(1.0, std::min(sh.x1 - sh.x0, sh.y1 - sh.y0) / 2.0);
    const double dx = x - cx;
    const double dy = y - cy;
    if (dx * dx + dy * dy > r * r) {
        return std::nullopt;
    }
    // Distance is measured from a point 0.35 r up and left of the centre, where brightness is 1.
    // The centre itself gets 1 - 0.245 / 1.8, about 0.86, and the lower right rim would fall below
    // zero, hence the clamp.
    const double lx = dx + 0.35 * r;
    const double ly = dy + 0.35 * r;
    return std::clamp(1.0 - (lx * lx + ly * ly) / (1.8 * r * r), 0.0, 1.0);
}

// Brightens downwards from 0.25 in the top row, reaching about 0.73 at a horizon of 0.68 of the
// height. 0.7 * y is evaluated first, which keeps the division in floating point.
inline double sky_shade(const scene& s, int y) { return 0.25 + 0.7 * y / s.height; }
// Darkens from 0.85 at the horizon towards 0.3 at the bottom edge. It is meant for rows below the
// horizon; the divisor is kept at 1 or more so a very thin strip of ground can't blow the slope
// up.
inline double ground_shade(const scene& s, int x, int y) {
    const double h = s.horizon(x);
    return 0.85 - 0.55 * (y - h) / std::max(1.0, s.height - h);
}

// Brightness 0 still leaves 15 percent of the base colour. Above 0.85 an equal glow is added to
// all three components, up to 114.75 at t = 1, which pulls highlights towards white; the cap at
// 255 lets callers cast to a byte.
inline rgb lit(const rgb& base, double t) {
    const double glow = std::max(0.0, t - 0.85) * 3.0 * 255;
    return {std::min(255.0, base.red * (0.15 + 0.85 * t) + glow), std::min(255.0, base.green * (0.15 + 0.85 * t) + glow),
            std::min(255.0, base.blue * (0.15 + 0.85 * t) + glow)};
}

// Each threshold from 0 to 15 occurs once, so a fraction f, compared as f * 16, passes in about
// that share of the cells: 0.5 gives 8, which exceeds the eight thresholds 0 to 7.
constexpr int bayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};

// A palette of `ramp_count` ramps, `ramp_length` entries each, dark to bright; the
// picture picks between neighbouring entries by ordered dithering.
inline fixture::picture indexed(int width, int height, int plane_count, std::uint64_t seed,
                                std::uint32_t camg_mode = 0) {
    // In extra-half-bright mode the palette holds 32 colours, and values 32 to 63 show the same
    // colours at half brightness. Only the first 32 are drawn as ramps, and the upper half is left
    // for the shadows.
    const bool half_bright = camg_mode == 0x80;
    const int colours = half_bright ? 32 : 1 << std::min(plane_count, 8);
    // Four planes give 4 ramps of 4 entries, five give 4 of 8, and eight give 16 of 16. The
    // minimum of 4 also keeps ramp_length - 1, a divisor below, from being zero.
    const int ramp_length = std::max(4, std::min(16, colours / 4));
    const int ramp_count = colours / ramp_length;
    const scene s = make_scene(width, height, ramp_count, seed);
    fixture::picture p{static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(height),
                       static_cast<std::uint8_t>(plane_count), {}, {}};
    p.camg_mode = camg_mode;
    for (int r = 0; r < ramp_count; ++r) {
        for (int i = 0; i < ramp_length; ++i) {
            const rgb c = lit(s.ramp_colours[std::size_t(r)], double(i) / (ramp_length - 1));
            p.palette.push_back({static_cast<std::uint8_t>(c.red), static_cast<std::uint8_t>(c.green),
                                 static_cast<std::uint8_t>(c.blue)});
        }
    }
    // Turns brightness into an entry of one ramp. With 8 entries, t = 0.5 gives level 3.5, so ramp
    // 2 yields 19 or 20, each in half of the dither cells. The clamp keeps the level within the
    // ramp, so a bright pixel can't run over into the next ramp's colours.
    auto index = [&](int ramp, double t, int x, int y) {
        const double level = std::clamp(t, 0.0, 1.0) * (ramp_length - 1);
        const int base = static_cast<int>(level);
        const int step = (level - base) * 16 > bayer[y & 3][x & 3] && base < ramp_length - 1 ? 1 : 0;
        return static_cast<std::uint32_t>(ramp * ramp_length + base + step);
    };
    p.values.resize(std::size_t(width) * std::size_t(height));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Ramps 0 and 1 are used for sky and ground here because make_scene puts those colours
            // first in its list.
            const bool ground = y > s.horizon(x);
            p.values[std::size_t(y) * width + x] =
                ground ? index(1, ground_shade(s, x, y), x, y) : index(0, sky_shade(s, y), x, y);
        }
    }
    // Later shapes cover earlier ones, so the list order decides what is in front.
    for (const shape& sh : s.shapes) {
        for (int y = sh.y0; y <= sh.y1; ++y) {
            for (int x = sh.x0; x <= sh.x1; ++x) {
                // The test is whether there is a value, not whether it is above zero: a brightness
                // of 0.0 is a dark pixel inside the shape and must still be painted.
                if (const std::optional<double> t = shade(sh, x, y)) {
                    p.values[std::size_t(y) * width + x] = index(sh.ramp, *t, x, y);
                }
            }
        }
    }
    if (half_bright) {
        // Shadows to the lower right of every sphere: the darker half of the palette.
        for (const shape& sh : s.shapes) {
            // The shadow test below relies on shade() giving nothing outside the shape, which it
            // does only for spheres.
            if (sh.kind != shape_kind::sphere) {
                continue;
            }
            // A shadow falls a sixth of the sphere's width away, and at least 2 pixels: a box
            // spanning 40 columns shifts by 6.
            const int offset = std::max(2, (sh.x1 - sh.x0) / 6);
            for (int y = sh.y0 + offset; y <= std::min(height - 1, sh.y1 + offset); ++y) {
                for (int x = sh.x0 + offset; x <= std::min(width - 1, sh.x1 + offset); ++x) {
                    std::uint32_t& v = p.values[std::size_t(y) * width + x];
                    // The pixel must lie outside the sphere but inside its copy moved by the
                    // offset. Testing v < 32 darkens a pixel once where shadows overlap; adding 32
                    // twice would exceed the 63 that six planes can hold. Entry 19 becomes 51, the
                    // same colour at half brightness.
                    if (v < 32 && !shade(sh, x, y) && shade(sh, x - offset, y - offset)) {
                        v += 32;
                    }
                }
            }
        }
    }
    return p;
}

// Red, green and blue per pixel, 0..255; the ground has a fine grass texture.
inline std::vector<rgb> true_colour_pixels(int width, int height, std::uint64_t seed) {
    // Eight colours are requested: the two fixed ones for sky and ground, and six random ones for
    // the shapes.
    const scene s = make_scene(width, height, 8, seed);
    std::vector<rgb> out(std::size_t(width) * std::size_t(height));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            rgb& c = out[std::size_t(y) * width + x];
            if (y > s.horizon(x)) {
                c = lit(s.ramp_colours[1], ground_shade(s, x, y));
                // The grain comes from a hash of the position, so it needs no draws from the
                // generator and doesn't depend on the order of painting. Unsigned arithmetic makes
                // the overflow of the products wrap in a defined way.
                const std::uint32_t h = (std::uint32_t(x) * 73856093U) ^ (std::uint32_t(y) * 19349663U);
                // Gives whole steps from -4 to 4. The same step goes to all three components, so
                // the grass varies in brightness more than in hue, and the clamps keep the result
                // within a byte.
                const double grain = double((h >> 13) % 9) - 4.0;
                c.red = std::clamp(c.red + grain, 0.0, 255.0);
                c.green = std::clamp(c.green + grain, 0.0, 255.0);
                c.blue = std::clamp(c.blue + grain, 0.0, 255.0);
            } else {
                c = lit(s.ramp_colours[0], sky_shade(s, y));
            }
        }
    }
    for (const shape& sh : s.shapes) {
        for (int y = sh.y0; y <= sh.y1; ++y) {
            for (int x = sh.x0; x <= sh.x1; ++x) {
                if (const std::optional<double> t = shade(sh, x, y)) {
                    out[std::size_t(y) * width + x] = lit(sh.colour, *t);
                }
            }
        }
    }
    return out;
}

inline fixture::picture true_colour(int width, int height, std::uint64_t seed) {
    const std::vector<rgb> pixels = true_colour_pixels(width, height, seed);
    fixture::picture p{static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(height), 24, {}, {}};
    p.values.reserve(pixels.size());
    for (const rgb& c : pixels) {
        // Red sits in the lowest byte, then green, then blue, so 70, 120, 230 packs to 0xE67846.
        // The casts drop fractions, and since components stay within 0 to 255 none spills into its
        // neighbour.
        p.values.push_back(std::uint32_t(c.red) | std::uint32_t(c.green) << 8 | std::uint32_t(c.blue) << 16);
    }
    return p;
}

// Hold-and-modify with six planes, encoded greedily from a true-colour scene: each
// pixel loads the nearest palette entry or changes the one component that helps most.
inline fixture::picture ham6(int width, int height, std::uint64_t seed) {
    const std::vector<rgb> pixels = true_colour_pixels(width, height, seed);
    fixture::picture p{static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(height), 6, {}, {}};
    p.camg_mode = 0x800;
    // Palette colours on the 4-bit scale that HAM6 codes use; the bytes written to the palette are
    // these times 17, so 15 becomes 255.
    int base[16][3];
    for (int i = 0; i < 16; ++i) {
        // Greys, and the primaries and secondaries at two strengths.
        const int grey = i < 4 ? i * 5 : 0;
        const int strength = i < 10 ? 15 : 8;
        // The three bits of hue switch red, green and blue on, running from 1 to 6 for entries 4
        // to 9 and again for 10 to 15. Entry 6, for example, has hue 3 and so is yellow at full
        // strength. Hue 7 would be a grey, which entries 0 to 3 already provide.
        const int hue = (i - 4) % 6 + 1;
        base[i][0] = i < 4 ? grey : (hue & 1 ? strength : 0);
        base[i][1] = i < 4 ? grey : (hue & 2 ? strength : 0);
        base[i][2] = i < 4 ? grey : (hue & 4 ? strength : 0);
        p.palette.push_back({static_cast<std::uint8_t>(base[i][0] * 17), static_cast<std::uint8_t>(base[i][1] * 17),
                             static_cast<std::uint8_t>(base[i][2] * 17)});
    }
    auto error = [](const int a[3], const int b[3]) {
        return (a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]);
    };
    p.values.resize(pixels.size());
    for (int y = 0; y < height; ++y) {
        // A decoder starts each row from colour 0, so the held colour must be reset here; carrying
        // it over from the previous row would make the first changes build on a wrong colour.
        int held[3] = {base[0][0], base[0][1], base[0][2]};
        for (int x = 0; x < width; ++x) {
            const rgb& c = pixels[std::size_t(y) * width + x];
            // Rounds to the nearest of 16 levels: 128 becomes 7.53 + 0.5, cut to 8.
            const int want[3] = {int(c.red * 15 / 255 + 0.5), int(c.green * 15 / 255 + 0.5),
                                 int(c.blue * 15 / 255 + 0.5)};
            int best_entry = 0;
            for (int i = 1; i < 16; ++i) {
                if (error(base[i], want) < error(base[best_entry], want)) {
                    best_entry = i;
                }
            }
            int best_error = error(base[best_entry], want);
            std::uint32_t code = static_cast<std::uint32_t>(best_entry);
            // Control 2 changes red, 3 green, 1 blue.
            constexpr std::uint32_t control_for[3] = {2, 3, 1};
            // Changing a component makes it exact and leaves the other two as held. A change has
            // to be strictly better than the best so far, so ties go to the palette entry, and
            // among changes to the earlier component.
            for (int component = 0; component < 3; ++component) {
                int changed[3] = {held[0], held[1], held[2]};
                changed[component] = want[component];
                if (error(changed, want) < best_error) {
                    best_error = error(changed, want);
                    // The control goes above the 4 data bits: setting red to 9 gives 2 << 4 | 9,
                    // or 0x29.
                    code = control_for[component] << 4 | static_cast<std::uint32_t>(want[component]);
                }
            }
            // Control 0 is a palette load, so codes below 16 replace the whole held colour. held
            // must follow what the code displays, not what was wanted, or the errors computed for
            // the next pixel would be false.
            if (code < 16) {
                std::copy_n(base[code], 3, held);
            } else {
                const int component = (code >> 4) == 2 ? 0 : (code >> 4) == 3 ? 1 : 2;
                held[component] = static_cast<int>(code & 15);
            }
            p.values[std::size_t(y) * width + x] = code;
        }
    }
    return p;
}

// A true-colour scene as DEEP pixels of red, green, blue and alpha, 8 bits each:
// opaque, as a render saved with its alpha channel is.
inline fixture::deep_picture deep_rgba(int width, int height, std::uint64_t seed, std::uint16_t compression) {
    const std::vector<rgb> pixels = true_colour_pixels(width, height, seed);
    fixture::deep_picture p;
    p.width = static_cast<std::uint16_t>(width);
    p.height = static_cast<std::uint16_t>(height);
    // The elements are listed in the order in which the loop below appends a pixel's samples; the
    // two must stay in step.
    p.elements = {{1, 8}, {2, 8}, {3, 8}, {4, 8}};
    p.compression = compression;
    p.samples.reserve(pixels.size() * 4);
    for (const rgb& c : pixels) {
        p.samples.insert(p.samples.end(), {static_cast<std::uint16_t>(c.red), static_cast<std::uint16_t>(c.green),
                                           static_cast<std::uint16_t>(c.blue), 255});
    }
    return p;
}

// A true-colour scene as Maya IFF: 8-bit RGBA in tiles of byte runs, 64 x 64, as Maya writes them.
inline fixture::bytes maya_rgba_file(int width, int height, std::uint64_t seed) {
    const std::vector<rgb> pixels = true_colour_pixels(width, height, seed);
    fixture::maya_picture p;
    p.width = static_cast<std::uint32_t>(width);
    p.height = static_cast<std::uint32_t>(height);
    // With alpha there are four samples to a pixel, which the reserve and the constant 255 below
    // both count on.
    p.alpha = true;
    p.samples.reserve(pixels.size() * 4);
    for (const rgb& c : pixels) {
        p.samples.insert(p.samples.end(), {static_cast<std::uint16_t>(c.red), static_cast<std::uint16_t>(c.green),
                                           static_cast<std::uint16_t>(c.blue), 255});
    }
    return fixture::maya_file(p);
}

// 32 planes: the scene's colours and an opaque alpha channel in planes 24-31.
inline fixture::picture true_colour_alpha(int width, int height, std::uint64_t seed) {
    fixture::picture p = true_colour(width, height, seed);
    // true_colour leaves bits 24 to 31 clear, so setting them adds an alpha of 255 without
    // touching the colours.
    p.plane_count = 32;
    for (std::uint32_t& v : p.values) {
        v |= 0xFFU << 24;
    }
    return p;
}

// 48 planes: 16-bit channels, whose low bytes carry the scene's fractions.
inline fixture::bytes wide_true_colour_file(int width, int height, std::uint64_t seed) {
    const std::vector<rgb> pixels = true_colour_pixels(width, height, seed);
    std::vector<std::uint16_t> samples;
    samples.reserve(pixels.size() * 3);
    for (const rgb& c : pixels) {
        for (const double channel : {c.red, c.green, c.blue}) {
            // The factor 257 maps 255 to 65535. A whole value gives two equal bytes, while a
            // fraction moves the low one: 100.5 becomes 25829, with high byte 100 and low byte
            // 229.
            samples.push_back(static_cast<std::uint16_t>(std::lround(channel * 257)));
        }
    }
    const auto w = static_cast<std::size_t>(width);
    const auto h = static_cast<std::size_t>(height);
    // Samples lie in pixel order, red, green and blue together, which is why 3 channels are
    // passed. At 16 bits each they make up the 48 planes that the header below states.
    const std::vector<fixture::bytes> planes = fixture::wide_channel_planes(w, h, 3, samples);
    return fixture::form(
        "ILBM", fixture::joined({fixture::chunk("BMHD", fixture::bmhd({static_cast<std::uint16_t>(width),
                                                                        static_cast<std::uint16_t>(height), 48, 0, 1})),
                                 fixture::chunk("BODY", fixture::body(planes, w, h))}));
}

inline fixture::bytes run_length_file(int width, int height, std::uint64_t seed, bool eight_bit) {
    // The same flag must reach both the run builder and the file builder, as it picks RGB8 when
    // true and RGBN when false.
    const fixture::picture p = true_colour(width, height, seed);
    return fixture::rgbn_file(p.width, p.height, fixture::runs_of(p.values, eight_bit), eight_bit);
}

// RGB 24 as SView5 saves it: one zlib stream of the whole picture.
inline fixture::bytes rgfx_zlib_file(int width, int height, std::uint64_t seed) {
    const fixture::picture p = true_colour(width, height, seed);
    fixture::rgfx_picture r;
    r.width = p.width;
    r.height = p.height;
    r.compression = 2;
    r.pixels.reserve(p.values.size() * 3);
    for (const std::uint32_t v : p.values) {
        // Undoes the packing of true_colour from the low byte up, so 0xE67846 gives the bytes 70,
        // 120, 230.
        r.pixels.insert(r.pixels.end(), {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
                                         static_cast<std::uint8_t>(v >> 16)});
    }
    return fixture::rgfx_file(r);
}

// A 16-colour scene whose palette a PCHG changes on every other line, as a
// copper gradient does: each register lit brighter down the picture.
inline fixture::bytes line_palette_file(int width, int height, std::uint64_t seed) {
    const fixture::picture p = indexed(width, height, 4, seed);
    fixture::pchg_fields changes;
    changes.start_line = 2;
    changes.line_count = static_cast<std::uint16_t>(height - 2);
    // Odd lines get no entry and so keep the colours set on the line above.
    for (int y = 2; y < height; y += 2) {
        fixture::line_changes line{y, {}};
        const double light = 0.6 + 0.4 * y / height;
        for (std::uint16_t reg = 0; reg < 16; ++reg) {
            const fixture::colour& c = p.palette[reg];
            line.changes.push_back({reg,
                                    {static_cast<std::uint8_t>(std::min(255.0, c.red * light + 20)),
                                     static_cast<std::uint8_t>(std::min(255.0, c.green * light)),
                                     static_cast<std::uint8_t>(std::min(255.0, c.blue * light + 10))}});
        }
        changes.lines.push_back(line);
    }
    return fixture::ilbm_with(p, fixture::chunk("PCHG", fixture::pchg(changes)));
}

// Sliced HAM8: a 4 x 4 x 4 colour cube in the palette, entries 48-63 of each row
// taken from that row's own colours by PCHG, and every pixel coded greedily as a
// load of the nearest entry or a change of the component that helps most.
inline fixture::bytes sliced_ham8_file(int width, int height, std::uint64_t seed) {
    const std::vector<rgb> pixels = true_colour_pixels(width, height, seed);
    fixture::picture p{static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(height), 8, {}, {}};
    p.camg_mode = 0x800;
    // Entries on the 6-bit scale of HAM8 data. Two bits of the index choose each component in
    // steps of 21: entry 27 is red 63, green 42, blue 21.
    int entries[64][3];
    for (int i = 0; i < 64; ++i) {
        entries[i][0] = (i & 3) * 21;
        entries[i][1] = (i >> 2 & 3) * 21;
        entries[i][2] = (i >> 4 & 3) * 21;
        p.palette.push_back({static_cast<std::uint8_t>(entries[i][0] * 255 / 63), static_cast<std::uint8_t>(entries[i][1] * 255 / 63),
                             static_cast<std::uint8_t>(entries[i][2] * 255 / 63)});
    }
    auto error = [](const int a[3], const int b[3]) {
        return (a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]);
    };
    fixture::pchg_fields changes;
    changes.line_count = static_cast<std::uint16_t>(height);
    // The small form of PCHG changes reaches registers 0 to 31 with 4 bits per component; entries
    // 48 to 63 with 8-bit components need the big form.
    changes.big = true;
    p.values.resize(pixels.size());
    for (int y = 0; y < height; ++y) {
        const rgb* row = pixels.data() + std::size_t(y) * width;
        fixture::line_changes line{y, {}};
        for (int k = 0; k < 16; ++k) {
            // Takes the middle of each of 16 equal stretches of the row: for a width of 4096,
            // columns 128, 384 and so on. The largest index is 31/32 of the width, so it stays
            // inside the row.
            const rgb& c = row[(k * 2 + 1) * width / 32];
            // Overwrites the encoder's own copy as well, so the pixels of this row are matched
            // against the colours that the PCHG will have loaded by then.
            int* e = entries[48 + k];
            e[0] = int(c.red) >> 2;
            e[1] = int(c.green) >> 2;
            e[2] = int(c.blue) >> 2;
            // Widens 6 bits to 8 by repeating the top two bits at the bottom, so 63 becomes 255
            // and 0 stays 0.
            line.changes.push_back({static_cast<std::uint16_t>(48 + k),
                                    {static_cast<std::uint8_t>(e[0] << 2 | e[0] >> 4), static_cast<std::uint8_t>(e[1] << 2 | e[1] >> 4),
                                     static_cast<std::uint8_t>(e[2] << 2 | e[2] >> 4)}});
        }
        changes.lines.push_back(line);
        // Black is entry 0, which the changes never touch, so this is the colour a decoder starts
        // every row with.
        int held[3] = {0, 0, 0};
        for (int x = 0; x < width; ++x) {
            const rgb& c = row[x];
            // Cut to 6 bits the same way as the row's own entries, so a sampled pixel matches its
            // entry exactly.
            const int want[3] = {int(c.red) >> 2, int(c.green) >> 2, int(c.blue) >> 2};
            // The cube's nearest entry, then the row's own ones.
            int best = (std::min(3, (want[0] + 10) / 21)) | (std::min(3, (want[1] + 10) / 21)) << 2 |
                       (std::min(3, (want[2] + 10) / 21)) << 4;
            // The rounding above finds the cube position without a search: 31 goes to step 1 and
            // 32 to step 2. When blue rounds to step 3, that position is one of the replaced
            // entries, but its error is measured from the current colour, so it is just another
            // candidate here.
            for (int k = 48; k < 64; ++k) {
                if (error(entries[k], want) < error(entries[best], want)) {
                    best = k;
                }
            }
            int best_error = error(entries[best], want);
            std::uint32_t code = static_cast<std::uint32_t>(best);
            constexpr std::uint32_t control_for[3] = {2, 3, 1};  // red, green, blue
            for (int component = 0; component < 3; ++component) {
                int changed[3] = {held[0], held[1], held[2]};
                changed[component] = want[component];
                if (error(changed, want) < best_error) {
                    best_error = error(changed, want);
                    // HAM8 has 6 data bits below the control, so setting green to 10 gives 3 << 6
                    // | 10, or 202.
                    code = control_for[component] << 6 | static_cast<std::uint32_t>(want[component]);
                }
            }
            // As in ham6, held takes the displayed colour, so the next pixel's choice starts from
            // what a decoder would show.
            if (code < 64) {
                std::copy_n(entries[code], 3, held);
            } else {
                held[(code >> 6) == 2 ? 0 : (code >> 6) == 3 ? 1 : 2] = static_cast<int>(code & 63);
            }
            p.values[std::size_t(y) * width + x] = code;
        }
    }
    return fixture::ilbm_with(p, fixture::chunk("PCHG", fixture::pchg(changes)));
}

// A CD-i DYUV picture of a true-colour scene, each row starting from its own YUVS value.
inline fixture::bytes dyuv_file(int width, int height, std::uint64_t seed) {
    const std::vector<rgb> pixels = true_colour_pixels(width, height, seed);
    std::vector<fixture::yuv> targets;
    targets.reserve(pixels.size());
    // Rounds to the nearest byte. The clamp is needed for strong colours: pure blue has luma
    // 29.07, so its U would come to about 258.
    const auto byte = [](double v) { return static_cast<std::uint8_t>(std::clamp(v + 0.5, 0.0, 255.0)); };
    for (const rgb& c : pixels) {
        const double luma = 0.299 * c.red + 0.587 * c.green + 0.114 * c.blue;
        // U is the scaled difference of blue from luma and V that of red, both centred on 128, so
        // greys have 128 in each.
        targets.push_back({byte(luma), byte((c.blue - luma) / 1.733 + 128), byte((c.red - luma) / 1.371 + 128)});
    }
    fixture::cdi_picture p;
    p.width = static_cast<std::uint16_t>(width);
    p.height = static_cast<std::uint16_t>(height);
    p.model = fixture::cdi_model::dyuv;
    p.dyuv_kind = 1;
    for (int y = 0; y < height; ++y) {
        // DYUV codes each pixel as a difference from the one before, so a row needs a full first
        // value: its own leftmost pixel.
        p.row_starts.push_back(targets[std::size_t(y) * std::size_t(width)]);
    }
    // The encoder gets the same starts that are stored in the picture; with different ones, every
    // later pixel of a row would be off.
    p.idat = fixture::dyuv_rows(std::size_t(width), std::size_t(height), targets, p.row_starts);
    return fixture::cdi_file(p);
}

// The stage-benchmark pictures, by name: the four ILBMs first, then one of every
// other kind the converter reads.
inline const std::vector<std::string>& standard_names() {
    // Each name here has a branch in standard_file, and a new one needs both. The list is built on
    // the first call, and the reference stays valid until the program ends.
    static const std::vector<std::string> names = {
        "320x200x5",   "640x512ham6",  "1920x1080x8",  "4096x4096x24", "640x480pbm",  "320x256acbm", "320x200vdat",
        "640x480rgb8", "640x480rgbn",  "1024x768deep", "1024x768tvdc", "1024x768x32", "1024x768x48", "640x512anim",
        "704x440pchg", "4096x4096ham8pchg", "1024x768rgfxz", "768x560dyuv", "1024x768maya",
    };
    return names;
}

// Matches the name exactly and gives nothing for an unknown one. The size in a name is not parsed,
// so it must agree with the numbers in its branch. The picture is drawn anew on each call, so
// callers that need it repeatedly should keep the result.
inline std::optional<fixture::bytes> standard_file(const std::string& name) {
    if (name == "320x200x5") return fixture::ilbm_file(indexed(320, 200, 5, 1));
    if (name == "640x512ham6") return fixture::ilbm_file(ham6(640, 512, 2));
    if (name == "1920x1080x8") return fixture::ilbm_file(indexed(1920, 1080, 8, 3));
    if (name == "4096x4096x24") return fixture::ilbm_file(true_colour(4096, 4096, 4));
    if (name == "640x480pbm") return fixture::pbm_file(indexed(640, 480, 8, 5));
    if (name == "320x256acbm") return fixture::acbm_file(indexed(320, 256, 5, 6));
    if (name == "320x200vdat") return fixture::vdat_file(indexed(320, 200, 4, 7));
    if (name == "640x480rgb8") return run_length_file(640, 480, 8, true);
    if (name == "640x480rgbn") return run_length_file(640, 480, 9, false);
    if (name == "1024x768deep") {
        fixture::deep_picture p = deep_rgba(1024, 768, 10, 1);
        return fixture::deep_file(p);
    }
    if (name == "1024x768tvdc") {
        // Differs from the deep picture above in its seed and in the compression passed on, 5
        // instead of 1.
        fixture::deep_picture p = deep_rgba(1024, 768, 11, 5);
        return fixture::deep_file(p);
    }
    if (name == "1024x768x32") return fixture::ilbm_file(true_colour_alpha(1024, 768, 12));
    if (name == "1024x768x48") return wide_true_colour_file(1024, 768, 13);
    if (name == "640x512anim") return fixture::anim_file(indexed(640, 512, 5, 14));
    if (name == "704x440pchg") return line_palette_file(704, 440, 15);
    if (name == "4096x4096ham8pchg") return sliced_ham8_file(4096, 4096, 16);
    if (name == "1024x768rgfxz") return rgfx_zlib_file(1024, 768, 17);
    if (name == "768x560dyuv") return dyuv_file(768, 560, 17);
    if (name == "1024x768maya") return maya_rgba_file(1024, 768, 18);
    return std::nullopt;
}

// Picture number `i` of a batch folder: mostly low-resolution indexed art, some
// hires, some hold-and-modify, extra-half-bright and true colour.
inline fixture::picture batch_picture(int i) {
    const int width = i % 4 == 3 ? 640 : 320;
    const int height = i % 2 == 0 ? 200 : 256;
    // Starting at 100 keeps these scenes apart from the standard pictures, whose seeds are below
    // 20.
    const auto seed = static_cast<std::uint64_t>(100 + i);
    // The three special cases can't overlap. Of any 20 consecutive numbers, two are
    // hold-and-modify, one is true colour, one is half-bright and 16 are plain indexed.
    if (i % 10 == 0) return ham6(width, height, seed);
    if (i % 20 == 5) return true_colour(width, height, seed);
    if (i % 20 == 15) return indexed(width, height, 6, seed, 0x80);
    // Plain pictures cycle through 4, 5 and 6 planes: number 7 is 640 x 256 with 5 planes and seed
    // 107.
    return indexed(width, height, 4 + i % 3, seed);
}

}  // namespace scenes
