/*
 * The library's face as a C program uses it, against the shared libvexlora: every
 * picture of tests/face/make_face_fixtures' manifest opened and described, decoded in
 * both layouts at packed and padded strides and into the library's images, its pixels
 * against the converter's PNG of that picture alone and its alpha against the builder's;
 * frames and their durations against vexlora-frames; notes, errors as values, limits,
 * the cut-chunk flag and the version macros.
 * Usage: face_test FIXTURES (the folder face_fixtures.sh fills)
 */
#include <stdarg.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <stb_image.h>

#include "vexlora/vexlora.h"

/* Counts failed checks over the whole run. Neither `fail_at` nor `CHECK` ends a test, so one run
   can report several failures, and `main` turns a count above zero into exit code 1. */
static int failures = 0;
/* The folder that `path_of` and `test_manifest` put before their names. `main` sets it from the
   command line before a test reads a file. */
static const char* fixtures = "";

/* Counts the failure and prints it with the line given, then returns to the caller. A test
   therefore goes on after a failed check, and must itself guard a pointer that the check found
   NULL. */
static void fail_at(int line, const char* format, ...) {
    va_list arguments;
    ++failures;
    fprintf(stderr, "face_test.c:%d: ", line);
    va_start(arguments, format);
    vfprintf(stderr, format, arguments);
    va_end(arguments);
    fputc('\n', stderr);
}

/* The condition, or a failure naming it and what was being checked. */
#define CHECK(condition, what) \
    do { \
        if (!(condition)) { \
            fail_at(__LINE__, "%s: %s", what, #condition); \
        } \
    } while (0)

/* A file's contents, owned by whoever receives the struct and released with `free(data)`. `data`
   is NULL when the file could not be read; an empty file has a non-NULL `data` and a `size` of 0. */
typedef struct bytes {
    uint8_t* data;
    size_t size;
} bytes;

/* Reads a whole file without reporting anything, which suits files that may be absent.
   `read_fixture` wraps it where a missing file is a failure. */
static bytes read_bytes(const char* path) {
    bytes out = {NULL, 0};
    FILE* file = fopen(path, "rb");
    long length = 0;
    /* The length comes from seeking to the end, and the position must go back to the start before
       the read. The conditions run left to right, so a file that did not open is never sought in. */
    if (file == NULL || fseek(file, 0, SEEK_END) != 0 || (length = ftell(file)) < 0 || fseek(file, 0, SEEK_SET) != 0) {
        if (file != NULL) {
            fclose(file);
        }
        return out;
    }
    /* An empty file still asks for one byte, because `malloc(0)` may return NULL and NULL here
       means that the file was not read. */
    out.data = malloc(length > 0 ? (size_t)length : 1);
    /* `size` is set only after a full read. A short read frees the buffer, so a caller gets the
       whole file or NULL with size 0, never a part of it. */
    if (out.data != NULL && fread(out.data, 1, (size_t)length, file) == (size_t)length) {
        out.size = (size_t)length;
    } else {
        free(out.data);
        out.data = NULL;
    }
    fclose(file);
    return out;
}

/* `text` into `out`; a text too long for it is a fault of the fixtures. */
static void copy_text(char* out, size_t size, const char* text) {
    /* A length equal to `size` is already too long, since the terminator needs a byte: a 32-byte
       field takes 31 characters at most. On failure `out` becomes an empty string, not a cut one. */
    const size_t length = strlen(text);
    if (length >= size) {
        fail_at(__LINE__, "a fixture's text is too long: %s", text);
        out[0] = '\0';
        return;
    }
    memcpy(out, text, length + 1);
}

/* Builds FIXTURES/folder/name in one static buffer and returns that buffer. The next call
   overwrites it, so a result has to be used before `path_of` is called again, and the caller must
   not free it. */
static char* path_of(const char* folder, const char* name) {
    static char path[4096];
    snprintf(path, sizeof path, "%s/%s/%s", fixtures, folder, name);
    return path;
}

/* Reads a fixture that has to exist. Failure is counted but the struct still comes back, with NULL
   data and size 0, so the caller carries on with those values. */
static bytes read_fixture(const char* folder, const char* name) {
    bytes out = read_bytes(path_of(folder, name));
    if (out.data == NULL) {
        /* The path is built anew for the message; the same arguments give the same text as the one
           that was opened. */
        fail_at(__LINE__, "cannot read %s", path_of(folder, name));
    }
    return out;
}

/* Drops what follows the last dot, so "anim_op7_dpan.anim" gives "anim_op7_dpan". A name without a
   dot is taken whole, and a stem too long for the buffer is cut to `size - 1` characters. */
static void stem_of(const char* name, char* stem, size_t size) {
    const char* dot = strrchr(name, '.');
    size_t length = dot != NULL ? (size_t)(dot - name) : strlen(name);
    if (length >= size) {
        length = size - 1;
    }
    memcpy(stem, name, length);
    stem[length] = '\0';
}

/* The converter's PNG (or a frame's), as packed RGB; NULL when it cannot be read. */
static uint8_t* read_png(const char* path, int* width, int* height) {
    int channels = 0;
    /* The final 3 makes stb_image convert to RGB whatever the file holds; `channels` receives the
       file's own count and is not used. The pixels are released with `stbi_image_free`. */
    return stbi_load(path, width, height, &channels, 3);
}

/* Each error a call returned came with an error note, and a call that succeeded added none. */
static void check_status_notes(const vexlora_notes* notes, size_t before, vexlora_status status, const char* what) {
    /* Counts the errors from index `before` on, which is the number of notes there were ahead of
       the call. Earlier errors on the same handle are thus not blamed on it; a caller passes 0 to
       look at the handle's whole list. */
    size_t errors = 0;
    size_t i;
    for (i = before; i < vexlora_notes_count(notes); ++i) {
        if (vexlora_note_severity(notes, i) == VEXLORA_ERROR) {
            ++errors;
            CHECK(vexlora_note_text(notes, i)[0] != '\0', what);
        }
    }
    /* `VEXLORA_END` counts as success here: running out of frames must not add an error note.
       Warnings are ignored, so a successful call may have added some. */
    if (status == VEXLORA_OK || status == VEXLORA_END) {
        CHECK(errors == 0, what);
    } else {
        CHECK(errors >= 1, what);
        /* This looks at the whole list, not only at the notes from `before` on: once a call has
           failed, the first error must have a text. */
        CHECK(vexlora_notes_first_error(notes)[0] != '\0', what);
    }
}

/* A pixel takes four bytes in RGBA8 and three in any other layout value, so callers are expected
   to pass one of the two real layouts. */
static size_t channels_of(vexlora_layout layout) { return layout == VEXLORA_RGBA8 ? 4 : 3; }

/* ---- Versions and statuses ---------------------------------------------------------- */

static void test_version(void) {
    /* Compares what the linked library reports at run time with the macros of the header this test
       was compiled with, which catches a header and a shared library that do not belong together. */
    char text[64];
    CHECK(vexlora_version() == VEXLORA_VERSION_NUMBER, "version");
    /* The number gives two decimal digits each to minor and patch: 2.3.4 would be 2 * 10000 + 3 *
       100 + 4 = 20304. */
    CHECK(VEXLORA_VERSION_NUMBER == VEXLORA_VERSION_MAJOR * 10000 + VEXLORA_VERSION_MINOR * 100 + VEXLORA_VERSION_PATCH,
          "version");
    CHECK(strcmp(vexlora_version_string(), VEXLORA_VERSION_STRING) == 0, "version");
    /* Rebuilds the string from the three numeric macros, so that `VEXLORA_VERSION_STRING` cannot
       drift from them unnoticed. */
    snprintf(text, sizeof text, "%d.%d.%d", VEXLORA_VERSION_MAJOR, VEXLORA_VERSION_MINOR, VEXLORA_VERSION_PATCH);
    CHECK(strcmp(vexlora_version_string(), text) == 0, "version");
}

/* Walks the statuses as consecutive integers from `VEXLORA_OK` to `VEXLORA_ERROR_NOT_OPEN`. Each
   text must be non-empty and differ from those of the statuses before it, which covers each pair
   once. */
static void test_status_texts(void) {
    int a;
    int b;
    for (a = VEXLORA_OK; a <= VEXLORA_ERROR_NOT_OPEN; ++a) {
        CHECK(vexlora_status_text((vexlora_status)a)[0] != '\0', "status text");
        for (b = VEXLORA_OK; b < a; ++b) {
            CHECK(strcmp(vexlora_status_text((vexlora_status)a), vexlora_status_text((vexlora_status)b)) != 0,
                  "status texts differ");
        }
    }
    /* For a value outside the enumeration the test asks only for a non-NULL text, so that a caller
       can print it. */
    CHECK(vexlora_status_text((vexlora_status)99) != NULL, "status text of an unknown status");
}

/* ---- NULL and handles without a picture ---------------------------------------------- */

static void check_unopened(const vexlora_picture* picture, const char* what) {
    /* What a handle answers when it holds no picture: an empty kind, zeros, a still, and NULL for
       texts. The same answers are demanded of a NULL handle, of a new one, and of one whose
       `vexlora_open` failed with an error other than `VEXLORA_ERROR_TOO_LARGE`. */
    CHECK(strcmp(vexlora_kind(picture), "") == 0, what);
    CHECK(vexlora_width(picture) == 0 && vexlora_height(picture) == 0, what);
    CHECK(vexlora_x_aspect(picture) == 0 && vexlora_y_aspect(picture) == 0, what);
    CHECK(vexlora_has_alpha(picture) == 0, what);
    CHECK(vexlora_picture_count(picture) == 0 && vexlora_picture_index(picture) == 0, what);
    CHECK(vexlora_frames_kind(picture) == VEXLORA_STILL && vexlora_frame_bound(picture) == 0, what);
    CHECK(vexlora_text_count(picture) == 0, what);
    CHECK(vexlora_text_key(picture, 0) == NULL && vexlora_text_value(picture, 0) == NULL, what);
    CHECK(vexlora_memory_need(picture, VEXLORA_RGB8) == 0, what);
}

/* Calls the functions with NULL, with a handle that has opened nothing, and with missing bytes. A
   NULL argument must give `VEXLORA_ERROR_INVALID_ARGUMENT`, whereas a real handle without a
   picture gives `VEXLORA_ERROR_NOT_OPEN`. */
static void test_null_and_unopened(void) {
    uint8_t pixels[12];
    /* Starts non-empty so that the later check of `line[0]` proves the call wrote a terminator. */
    char line[8] = "x";
    /* The pointer is given its own address as a non-NULL filler that is never followed. Only so
       can the checks below see that a failed call sets the output to NULL; a pointer that began as
       NULL would pass either way. `frames` is prepared likewise. */
    vexlora_image* image = (vexlora_image*)&image;
    vexlora_frames* frames = (vexlora_frames*)&frames;
    /* Marker values: both fields must still be 7 after the failed frame calls. */
    vexlora_duration duration = {7, 7};
    vexlora_picture* picture = vexlora_picture_new();
    /* Fetched once and read again after later `vexlora_open` calls, so the test relies on the
       handle keeping the same notes object for its whole life. */
    const vexlora_notes* notes = vexlora_picture_notes(picture);

    CHECK(picture != NULL, "new handle");
    CHECK(vexlora_open(NULL, pixels, sizeof pixels, NULL, 0, 0) == VEXLORA_ERROR_INVALID_ARGUMENT, "open NULL");
    check_unopened(NULL, "NULL handle");
    check_unopened(picture, "new handle");
    CHECK(vexlora_decode(NULL, VEXLORA_RGB8, pixels, 3, sizeof pixels) == VEXLORA_ERROR_INVALID_ARGUMENT, "NULL");
    CHECK(vexlora_decode(picture, VEXLORA_RGB8, pixels, 3, sizeof pixels) == VEXLORA_ERROR_NOT_OPEN, "unopened");
    CHECK(vexlora_decode_image(NULL, VEXLORA_RGB8, &image) == VEXLORA_ERROR_INVALID_ARGUMENT, "NULL");
    CHECK(vexlora_decode_image(picture, VEXLORA_RGB8, NULL) == VEXLORA_ERROR_INVALID_ARGUMENT, "NULL image");
    CHECK(vexlora_decode_image(picture, VEXLORA_RGB8, &image) == VEXLORA_ERROR_NOT_OPEN && image == NULL, "unopened");
    CHECK(vexlora_frames_open(NULL, &frames) == VEXLORA_ERROR_INVALID_ARGUMENT, "NULL");
    CHECK(vexlora_frames_open(picture, NULL) == VEXLORA_ERROR_INVALID_ARGUMENT, "NULL frames");
    CHECK(vexlora_frames_open(picture, &frames) == VEXLORA_ERROR_NOT_OPEN && frames == NULL, "unopened");
    CHECK(vexlora_frames_next(NULL, VEXLORA_RGB8, pixels, 3, sizeof pixels, &duration) == VEXLORA_ERROR_INVALID_ARGUMENT,
          "NULL");
    CHECK(vexlora_frames_next_image(NULL, VEXLORA_RGB8, &image, &duration) == VEXLORA_ERROR_INVALID_ARGUMENT, "NULL");
    CHECK(duration.count == 7 && duration.per_second == 7, "a failed call leaves the duration alone");
    CHECK(vexlora_frames_count(NULL) == 0 && vexlora_frames_memory_need(NULL, VEXLORA_RGB8) == 0, "NULL");
    CHECK(vexlora_frames_notes(NULL) == NULL && vexlora_picture_notes(NULL) == NULL, "NULL");
    CHECK(vexlora_notes_count(NULL) == 0 && strcmp(vexlora_notes_first_error(NULL), "") == 0, "NULL notes");
    CHECK(strcmp(vexlora_note_text(NULL, 0), "") == 0 && vexlora_note_lines(NULL, 0) == 0, "NULL notes");
    CHECK(vexlora_note_line(NULL, 0, 0, line, sizeof line) == 0 && line[0] == '\0', "NULL notes");
    CHECK(vexlora_image_width(NULL) == 0 && vexlora_image_height(NULL) == 0 && vexlora_image_stride(NULL) == 0, "NULL");
    CHECK(vexlora_image_pixels(NULL) == NULL, "NULL image");
    /* The three free functions must accept NULL, as `free` does. The cleanup code further down
       depends on it. */
    vexlora_image_free(NULL);
    vexlora_frames_free(NULL);
    vexlora_picture_free(NULL);

    /* Bytes missing where a size says there are some; no bytes at all. */
    CHECK(vexlora_open(picture, NULL, 10, NULL, 0, 0) == VEXLORA_ERROR_INVALID_ARGUMENT, "open NULL bytes");
    CHECK(vexlora_notes_count(notes) == 1 && vexlora_note_severity(notes, 0) == VEXLORA_ERROR, "open NULL bytes");
    CHECK(vexlora_note_code_of(notes, 0) == VEXLORA_NOTE_GENERAL, "open NULL bytes");
    CHECK(strcmp(vexlora_notes_first_error(notes), "No bytes were given.") == 0, "open NULL bytes");
    check_unopened(picture, "after NULL bytes");
    CHECK(vexlora_open(picture, NULL, 0, NULL, 0, 0) == VEXLORA_ERROR_NOT_A_PICTURE, "open no bytes");
    check_status_notes(notes, 0, VEXLORA_ERROR_NOT_A_PICTURE, "open no bytes");
    vexlora_picture_free(picture);
}

/* ---- The manifest's pictures ---------------------------------------------------------- */

typedef struct manifest_row {
    /* One line of the manifest: the members follow its eleven tab-separated fields in order. The
       texts are copies, so a row does not depend on the line buffer it was read from. */
    char file[256];
    /* The picture's place within its file, counted from 0 and passed to `vexlora_open` as it is. */
    unsigned index;
    char kind[32];
    unsigned width;
    unsigned height;
    unsigned x_aspect;
    unsigned y_aspect;
    /* Must be 0 or 1, because it is compared directly with what `vexlora_has_alpha` returns. */
    int alpha;
    unsigned count;
    /* "animation" or "cycling"; `frames_source_named` takes any other word as a still. */
    char frames[32];
    /* A file name whose stem leads to the expected results for this one picture: its PNG under
       decode_png and, where there is one, its .alpha file. */
    char alone[256];
} manifest_row;

/* Returns 1 with a filled row, and 0 both at the end of the manifest and at a line with too few
   fields. A malformed line therefore ends the reading, after counting a failure. */
static int read_row(FILE* manifest, manifest_row* row) {
    char line[1024];
    char* field[11];
    char* at = line;
    int i;
    if (fgets(line, sizeof line, manifest) == NULL) {
        return 0;
    }
    /* `strcspn` gives the index of the newline, or the string's length when there is none, so a
       last line without a newline works too. */
    line[strcspn(line, "\n")] = '\0';
    /* Splits in place: each tab becomes a terminator and `field[i]` points into `line`. Only the
       last field, index 10, may end without a tab; `at` is then NULL, but the loop is over before
       it is used again. */
    for (i = 0; i < 11; ++i) {
        field[i] = at;
        at = strchr(at, '\t');
        if (at == NULL && i < 10) {
            fail_at(__LINE__, "manifest line with too few fields: %s", line);
            return 0;
        }
        if (at != NULL) {
            *at++ = '\0';
        }
    }
    copy_text(row->file, sizeof row->file, field[0]);
    row->index = (unsigned)strtoul(field[1], NULL, 10);
    copy_text(row->kind, sizeof row->kind, field[2]);
    row->width = (unsigned)strtoul(field[3], NULL, 10);
    row->height = (unsigned)strtoul(field[4], NULL, 10);
    row->x_aspect = (unsigned)strtoul(field[5], NULL, 10);
    row->y_aspect = (unsigned)strtoul(field[6], NULL, 10);
    row->alpha = atoi(field[7]);
    row->count = (unsigned)strtoul(field[8], NULL, 10);
    copy_text(row->frames, sizeof row->frames, field[9]);
    copy_text(row->alone, sizeof row->alone, field[10]);
    return 1;
}

/* Maps the manifest's word to the library's value. An unknown word becomes `VEXLORA_STILL` without
   a failure here; the comparison with `vexlora_frames_kind` is what would show a wrong one. */
static vexlora_frames_source frames_source_named(const char* name) {
    if (strcmp(name, "animation") == 0) {
        return VEXLORA_ANIMATION;
    }
    return strcmp(name, "cycling") == 0 ? VEXLORA_CYCLING : VEXLORA_STILL;
}

/* Compares the picture's texts, in order, with a file of key, tab, value lines. For a.iff and
   index 2 that file is texts/a.iff.2.txt. It must exist even for a picture without texts, in which
   case it is empty. */
static void check_texts(const vexlora_picture* picture, const manifest_row* row, const char* what) {
    char name[600];
    char line[1024];
    size_t count = 0;
    FILE* texts;
    snprintf(name, sizeof name, "%s.%u.txt", row->file, row->index);
    texts = fopen(path_of("texts", name), "rb");
    CHECK(texts != NULL, what);
    while (texts != NULL && fgets(line, sizeof line, texts) != NULL) {
        char* tab = strchr(line, '\t');
        line[strcspn(line, "\n")] = '\0';
        /* The tab parts key from value. Once it is overwritten with a terminator, `line` reads as
           the key and `tab + 1` as the value. Only the first tab counts, so a value may contain
           tabs. */
        if (tab == NULL) {
            fail_at(__LINE__, "%s: a text line without a tab", what);
            continue;
        }
        *tab = '\0';
        CHECK(count < vexlora_text_count(picture), what);
        /* The condition is tested again because `CHECK` does not stop the function: past the last
           text the library returns NULL, which `strcmp` must not be given. */
        if (count < vexlora_text_count(picture)) {
            CHECK(strcmp(vexlora_text_key(picture, count), line) == 0, what);
            CHECK(strcmp(vexlora_text_value(picture, count), tab + 1) == 0, what);
            if (strcmp(vexlora_text_value(picture, count), tab + 1) != 0) {
                fprintf(stderr, "  %s: \"%s\", expected \"%s\"\n", line, vexlora_text_value(picture, count), tab + 1);
            }
        }
        ++count;
    }
    /* The loop notices texts that the library lacks; this notices those it has beyond the file's. */
    CHECK(count == vexlora_text_count(picture), what);
    /* The index equal to the count is the first one past the end, and must give NULL. */
    CHECK(vexlora_text_key(picture, vexlora_text_count(picture)) == NULL, what);
    if (texts != NULL) {
        fclose(texts);
    }
}

/* `decoded` (rows `stride` apart, in `layout`) against the PNG's RGB and the expected alpha (NULL: opaque). */
static int same_pixels(const uint8_t* decoded, size_t stride, vexlora_layout layout, const uint8_t* rgb,
                       const uint8_t* alpha, unsigned width, unsigned height) {
    size_t x;
    size_t y;
    /* Returns 1 when all pixels match and 0 at the first difference, whose position it prints.
       Colours are compared before alpha, and even where alpha is 0, so transparent pixels must
       have the right colour too. A picture without pixels matches. */
    const size_t channels = channels_of(layout);
    for (y = 0; y < height; ++y) {
        for (x = 0; x < width; ++x) {
            /* Only the decoded side has a stride. The expected RGB and alpha are packed, at `width
               * 3` and `width` bytes a row. */
            const uint8_t* pixel = decoded + y * stride + x * channels;
            const uint8_t* want = rgb + (y * width + x) * 3;
            if (pixel[0] != want[0] || pixel[1] != want[1] || pixel[2] != want[2]) {
                fprintf(stderr, "  first difference at x %zu, y %zu\n", x, y);
                return 0;
            }
            /* Without an alpha plane each pixel must be fully opaque, 255. In RGB8 there is no
               fourth byte, and the layout test keeps it from being read. */
            if (layout == VEXLORA_RGBA8 && pixel[3] != (alpha != NULL ? alpha[y * width + x] : 255)) {
                fprintf(stderr, "  first alpha difference at x %zu, y %zu: %d\n", x, y, pixel[3]);
                return 0;
            }
        }
    }
    return 1;
}

/* Into a buffer of exactly stride x (height - 1) + a row, followed by bytes that must stay as they were. */
static void check_decode_at(vexlora_picture* picture, vexlora_layout layout, size_t stride, const uint8_t* rgb,
                            const uint8_t* alpha, const char* what) {
    const unsigned width = vexlora_width(picture);
    const unsigned height = vexlora_height(picture);
    /* The last row needs no padding after it. A picture of 20 x 10 in RGB8 at a stride of 67 takes
       67 * 9 + 60 = 663 bytes, not 670, and the library must accept that. The test for height 0
       keeps `height - 1` from wrapping. */
    const size_t size = height == 0 ? 0 : stride * (height - 1) + width * channels_of(layout);
    const size_t guard = 64;
    uint8_t* buffer = malloc(size + guard);
    /* The handle's notes pile up over several decodes, so the count is taken before the call to
       tell this call's notes from older ones. */
    const size_t before = vexlora_notes_count(vexlora_picture_notes(picture));
    vexlora_status status;
    size_t i;
    if (buffer == NULL) {
        fail_at(__LINE__, "%s: no memory", what);
        return;
    }
    /* The filler serves twice: a pixel the decoder skipped is likely to differ from the expected
       one, and a guard byte that is no longer 0xA5 shows a write past `size`. */
    memset(buffer, 0xA5, size + guard);
    /* The library is told `size` alone, not the 64 guard bytes that follow it. */
    status = vexlora_decode(picture, layout, buffer, stride, size);
    CHECK(status == VEXLORA_OK, what);
    check_status_notes(vexlora_picture_notes(picture), before, status, what);
    CHECK(same_pixels(buffer, stride, layout, rgb, alpha, width, height), what);
    for (i = size; i < size + guard; ++i) {
        if (buffer[i] != 0xA5) {
            fail_at(__LINE__, "%s: a byte past the buffer's size was written", what);
            break;
        }
    }
    free(buffer);
}

/* The same comparison for an image that the library allocates. Its rows must be packed, a stride
   of exactly width times channels, and it goes back through `vexlora_image_free`, not `free`. */
static void check_image(vexlora_picture* picture, vexlora_layout layout, const uint8_t* rgb, const uint8_t* alpha,
                        const char* what) {
    vexlora_image* image = NULL;
    const vexlora_status status = vexlora_decode_image(picture, layout, &image);
    CHECK(status == VEXLORA_OK && image != NULL, what);
    if (image == NULL) {
        /* Without an image there is nothing to measure or free, and the check above has already
           counted the failure. */
        return;
    }
    CHECK(vexlora_image_width(image) == vexlora_width(picture), what);
    CHECK(vexlora_image_height(image) == vexlora_height(picture), what);
    CHECK(vexlora_image_stride(image) == vexlora_width(picture) * channels_of(layout), what);
    CHECK(vexlora_image_layout(image) == layout, what);
    CHECK(same_pixels(vexlora_image_pixels(image), vexlora_image_stride(image), layout, rgb, alpha,
                      vexlora_width(picture), vexlora_height(picture)),
          what);
    vexlora_image_free(image);
}

/* Takes one manifest row through the whole interface: open, describe, texts, then pixels in both
   layouts against the files made for that picture. The handle is reused throughout, so repeated
   decodes must give the same result. */
static void check_row(const manifest_row* row) {
    char what[600];
    char stem[256];
    char png_name[300];
    bytes file = read_fixture("pictures", row->file);
    bytes alpha;
    vexlora_picture* picture = vexlora_picture_new();
    uint8_t* rgb;
    int png_width = 0;
    int png_height = 0;
    vexlora_status status;

    snprintf(what, sizeof what, "%s #%u", row->file, row->index);
    /* NULL limits stand for the library's defaults, and flags of 0 leave cut chunks unread. */
    status = vexlora_open(picture, file.data, file.size, NULL, row->index, 0);
    CHECK(status == VEXLORA_OK, what);
    check_status_notes(vexlora_picture_notes(picture), 0, status, what);
    CHECK(strcmp(vexlora_kind(picture), row->kind) == 0, what);
    CHECK(vexlora_width(picture) == row->width && vexlora_height(picture) == row->height, what);
    CHECK(vexlora_x_aspect(picture) == row->x_aspect && vexlora_y_aspect(picture) == row->y_aspect, what);
    CHECK(vexlora_has_alpha(picture) == row->alpha, what);
    CHECK(vexlora_picture_count(picture) == row->count && vexlora_picture_index(picture) == row->index, what);
    CHECK(vexlora_frames_kind(picture) == frames_source_named(row->frames), what);
    CHECK(vexlora_frame_bound(picture) >= 1, what);
    /* The decoder needs at least the output itself. The cast comes first so that the product is
       computed in 64 bits; as 32-bit values a large width times height could wrap to a small
       number. */
    CHECK(vexlora_memory_need(picture, VEXLORA_RGB8) >= (uint64_t)row->width * row->height * 3, what);
    CHECK(vexlora_memory_need(picture, VEXLORA_RGBA8) >= (uint64_t)row->width * row->height * 4, what);
    /* 2 is not a layout of the library, so the need must be 0 and not a guess. */
    CHECK(vexlora_memory_need(picture, (vexlora_layout)2) == 0, what);
    check_texts(picture, row, what);

    stem_of(row->alone, stem, sizeof stem);
    snprintf(png_name, sizeof png_name, "decode_png/%s.png", stem);
    rgb = read_png(path_of("pictures", png_name), &png_width, &png_height);
    CHECK(rgb != NULL && (unsigned)png_width == row->width && (unsigned)png_height == row->height, what);
    /* A PNG of another size is dropped after the failure is counted, because `same_pixels` indexes
       it by the row's width and height and could run past its end. */
    if (rgb != NULL && ((unsigned)png_width != row->width || (unsigned)png_height != row->height)) {
        stbi_image_free(rgb);
        rgb = NULL;
    }
    snprintf(png_name, sizeof png_name, "%s.alpha", stem);
    /* Read with `read_bytes` and not `read_fixture`, since an opaque picture has no such file and
       its absence is no failure. The file holds one byte per pixel, rows packed. */
    alpha = read_bytes(path_of("pictures", png_name));
    CHECK(alpha.data == NULL || alpha.size == (size_t)row->width * row->height, what);
    CHECK(row->alpha || alpha.data == NULL, what);
    if (rgb != NULL && (alpha.data != NULL || !row->alpha)) {
        const size_t width = row->width;
        /* Each layout is decoded packed and then with 7 or 5 spare bytes a row. A decoder that
           ignored the stride would pass the packed case and shear the padded one. RGB8 gets NULL
           for the alpha, which is not looked at in that layout. */
        check_decode_at(picture, VEXLORA_RGB8, width * 3, rgb, NULL, what);
        check_decode_at(picture, VEXLORA_RGB8, width * 3 + 7, rgb, NULL, what);
        check_decode_at(picture, VEXLORA_RGBA8, width * 4, rgb, alpha.data, what);
        check_decode_at(picture, VEXLORA_RGBA8, width * 4 + 5, rgb, alpha.data, what);
        check_image(picture, VEXLORA_RGB8, rgb, NULL, what);
        check_image(picture, VEXLORA_RGBA8, rgb, alpha.data, what);
    }
    /* Picture 0 is the one opened by default, and the converter's own PNG of the file. */
    if (row->index == 0 && rgb != NULL) {
        uint8_t* own;
        /* Now the stem of the file itself, not of `alone`: the PNG made from the whole file has to
           equal the one made from picture 0 by itself. */
        stem_of(row->file, stem, sizeof stem);
        snprintf(png_name, sizeof png_name, "decode_png/%s.png", stem);
        own = read_png(path_of("pictures", png_name), &png_width, &png_height);
        CHECK(own != NULL && (unsigned)png_width == row->width && (unsigned)png_height == row->height, what);
        /* Passes when `own` is missing or has another size, which the line above has already
           reported. `memcmp` thus runs only when both buffers have the row's size. */
        CHECK(own == NULL || (unsigned)png_width != row->width || (unsigned)png_height != row->height || memcmp(own, rgb, (size_t)row->width * row->height * 3) == 0, what);
        stbi_image_free(own);
    }
    stbi_image_free(rgb);
    free(alpha.data);
    vexlora_picture_free(picture);
    /* The notes and texts were the handle's; the bytes are the caller's until here. */
    free(file.data);
}

/* Checks the manifest's rows until `read_row` returns 0, and returns how many there were. `main`
   demands a minimum, so that a missing or shortened manifest cannot pass by testing nothing. */
static int test_manifest(void) {
    char path[4096];
    manifest_row row;
    int rows = 0;
    FILE* manifest;
    /* Built here because the manifest lies directly in the fixtures folder, while `path_of` puts a
       subfolder in between. */
    snprintf(path, sizeof path, "%s/manifest.tsv", fixtures);
    manifest = fopen(path, "rb");
    if (manifest == NULL) {
        fail_at(__LINE__, "cannot read %s", path);
        return 0;
    }
    while (read_row(manifest, &row)) {
        check_row(&row);
        ++rows;
    }
    fclose(manifest);
    return rows;
}

/* ---- Frames against vexlora-frames ---------------------------------------------------- */

typedef struct frame_list {
    /* Up to 64 entries, each name at most 63 characters; `seconds[i]` belongs to `files[i]`, and
       only the first `count` of both are filled. */
    char files[64][64];
    double seconds[64];
    int count;
} frame_list;

/* The ffconcat script's entries: each frame's file and duration. */
static frame_list read_ffconcat(const char* stem) {
    /* Returned by value. With a script that cannot be opened the list stays empty, since both the
       reading loop and the `fclose` are skipped. */
    frame_list list;
    char name[600];
    char line[512];
    FILE* script;
    memset(&list, 0, sizeof list);
    /* The script lies in a folder named after the stem: for anim_op5 it is
       decode_png/anim_op5/anim_op5.ffconcat. */
    snprintf(name, sizeof name, "decode_png/%s/%s.ffconcat", stem, stem);
    script = fopen(path_of("pictures", name), "rb");
    CHECK(script != NULL, stem);
    while (script != NULL && fgets(line, sizeof line, script) != NULL) {
        if (strncmp(line, "file '", 6) == 0 && list.count < 64) {
            /* Cuts the line at the closing quote. The search starts at offset 6, behind the
               opening quote, and the 6 is added back to index the whole line: file 'a.png' leaves
               a.png from `line + 6`. */
            line[strcspn(line + 6, "'") + 6] = '\0';
            copy_text(list.files[list.count], sizeof list.files[0], line + 6);
            ++list.count;
        } else if (strncmp(line, "duration ", 9) == 0 && list.count > 0) {
            /* A duration line belongs to the file line before it, which is already counted, hence
               `count - 1`. */
            list.seconds[list.count - 1] = strtod(line + 9, NULL);
        }
    }
    if (script != NULL) {
        fclose(script);
    }
    /* The last frame's file comes again at the end, without a duration: ffmpeg's way to hold it. */
    CHECK(list.count >= 2 && strcmp(list.files[list.count - 1], list.files[list.count - 2]) == 0, stem);
    /* The repeated entry is dropped so that `count` is the number of real frames: three frames
       come as four entries, and a still as two that become one. */
    if (list.count > 0) {
        --list.count;
    }
    return list;
}

/* Runs three frame readers of one picture side by side: RGB into a padded buffer, RGBA into
   library images, and RGBA into a second buffer. Each must give the frames of the script on its
   own, so readers opened from the same handle must not disturb each other. */
static void check_frames_of(const char* file_name, vexlora_frames_source source) {
    char stem[256];
    char name[600];
    bytes file = read_fixture("pictures", file_name);
    vexlora_picture* picture = vexlora_picture_new();
    vexlora_frames* frames = NULL;
    vexlora_frames* images = NULL;
    vexlora_frames* rgba = NULL;
    frame_list expected;
    int i;
    stem_of(file_name, stem, sizeof stem);
    expected = read_ffconcat(stem);
    CHECK(vexlora_open(picture, file.data, file.size, NULL, 0, 0) == VEXLORA_OK, file_name);
    CHECK(vexlora_frames_kind(picture) == source, file_name);
    CHECK(vexlora_frames_open(picture, &frames) == VEXLORA_OK && frames != NULL, file_name);
    CHECK(vexlora_frames_open(picture, &images) == VEXLORA_OK && images != NULL, file_name);
    CHECK(vexlora_frames_open(picture, &rgba) == VEXLORA_OK && rgba != NULL, file_name);
    /* Any of the three may have failed to open. All are freed regardless, which the NULL-accepting
       free functions allow. */
    if (frames == NULL || images == NULL || rgba == NULL) {
        vexlora_frames_free(frames);
        vexlora_frames_free(images);
        vexlora_frames_free(rgba);
        vexlora_picture_free(picture);
        free(file.data);
        return;
    }
    /* Before any frame is read the count is only the upper bound known from the picture. After the
       end has been reached, the check at the bottom of this function asks for the exact number. */
    CHECK(vexlora_frames_count(frames) == vexlora_frame_bound(picture), file_name);
    CHECK(vexlora_frame_bound(picture) >= (uint32_t)expected.count, file_name);
    CHECK(vexlora_frames_memory_need(frames, VEXLORA_RGBA8) >= (uint64_t)vexlora_width(picture) * vexlora_height(picture) * 4,
          file_name);
    {
        const size_t width = vexlora_width(picture);
        const size_t height = vexlora_height(picture);
        /* Odd paddings of 9 and 3 bytes, so that rows are not accidentally packed. These buffers
           hold `stride * height` bytes, with padding after the last row as well. */
        const size_t stride = width * 3 + 9;
        const size_t rgba_stride = width * 4 + 3;
        uint8_t* buffer = malloc(stride * height);
        /* One buffer for every frame, as a player has it: each frame must write all of its pixels. */
        uint8_t* rgba_buffer = malloc(rgba_stride * height);
        if (rgba_buffer != NULL) {
            memset(rgba_buffer, 0xA5, rgba_stride * height);
        }
        /* The bound is inclusive: with 5 frames expected, passes 0 to 4 read them and pass 5 must
           give `VEXLORA_END` from all three readers. */
        for (i = 0; buffer != NULL && rgba_buffer != NULL && i <= expected.count; ++i) {
            /* Marker values. They must survive the call that reports the end, as checked below. */
            vexlora_duration duration = {99, 99};
            vexlora_duration image_duration = {99, 99};
            vexlora_image* image = NULL;
            const size_t before = vexlora_notes_count(vexlora_frames_notes(frames));
            const vexlora_status status =
                vexlora_frames_next(frames, VEXLORA_RGB8, buffer, stride, stride * height, &duration);
            const vexlora_status image_status = vexlora_frames_next_image(images, VEXLORA_RGBA8, &image, &image_duration);
            /* The duration is optional: NULL says that the caller does not want it. */
            const vexlora_status rgba_status =
                vexlora_frames_next(rgba, VEXLORA_RGBA8, rgba_buffer, rgba_stride, rgba_stride * height, NULL);
            check_status_notes(vexlora_frames_notes(frames), before, status, file_name);
            if (i == expected.count) {
                /* At the end the image output must be NULL, so there is nothing to free when the
                   loop is left here. */
                CHECK(status == VEXLORA_END && image_status == VEXLORA_END && image == NULL, file_name);
                CHECK(rgba_status == VEXLORA_END, file_name);
                CHECK(duration.count == 99 && duration.per_second == 99, "the end leaves the duration alone");
                break;
            }
            CHECK(status == VEXLORA_OK && image_status == VEXLORA_OK && image != NULL && rgba_status == VEXLORA_OK, file_name);
            if (status == VEXLORA_OK) {
                int png_width = 0;
                int png_height = 0;
                uint8_t* rgb;
                /* A rate of zero would divide by zero. The -1 stands in for it and cannot match a
                   script's duration, so the comparison below fails instead. */
                const double seconds = duration.per_second != 0 ? (double)duration.count / duration.per_second : -1;
                snprintf(name, sizeof name, "decode_png/%s/%s", stem, expected.files[i]);
                rgb = read_png(path_of("pictures", name), &png_width, &png_height);
                CHECK(rgb != NULL && (size_t)png_width == width && (size_t)png_height == height, file_name);
                if (rgb != NULL && (size_t)png_width == width && (size_t)png_height == height) {
                    CHECK(same_pixels(buffer, stride, VEXLORA_RGB8, rgb, NULL, (unsigned)width, (unsigned)height), name);
                    /* The image's rows are taken as packed, `width * 4` bytes. The RGBA frames are
                       compared with a NULL alpha, so each pixel must be opaque. */
                    CHECK(image == NULL || same_pixels(vexlora_image_pixels(image), width * 4, VEXLORA_RGBA8, rgb, NULL,
                                                       (unsigned)width, (unsigned)height),
                          name);
                    CHECK(same_pixels(rgba_buffer, rgba_stride, VEXLORA_RGBA8, rgb, NULL, (unsigned)width, (unsigned)height),
                          name);
                }
                /* vexlora-frames writes a duration to the microsecond; a still has none. */
                CHECK(source != VEXLORA_STILL || duration.count == 0, name);
                /* Allows for the rounding in the script: 1/60 s is 0.0166667 and is written as
                   0.016667, about 0.33 microseconds off and below the half microsecond allowed.
                   The two comparisons bound the difference on both sides. */
                CHECK(seconds - expected.seconds[i] < 0.5e-6 && expected.seconds[i] - seconds < 0.5e-6, name);
                CHECK(image_duration.count == duration.count && image_duration.per_second == duration.per_second, name);
                stbi_image_free(rgb);
            }
            /* Each pass gets a new image from the library, so it is released here; after a failed
               call the pointer is still fit to pass. */
            vexlora_image_free(image);
        }
        free(buffer);
        free(rgba_buffer);
    }
    /* Once the end has been seen, the count must be the number of frames delivered, no longer the
       bound. */
    CHECK(vexlora_frames_count(frames) == (uint32_t)expected.count, file_name);
    vexlora_frames_free(frames);
    vexlora_frames_free(images);
    vexlora_frames_free(rgba);
    vexlora_picture_free(picture);
    free(file.data);
}

/* Covers the three sources of frames: animations, colour cycling, and a still, which must behave
   as a sequence with a single frame and a duration count of 0. */
static void test_frames(void) {
    check_frames_of("anim_op5.anim", VEXLORA_ANIMATION);
    check_frames_of("anim_op7_dpan.anim", VEXLORA_ANIMATION);
    check_frames_of("anim_anno.anim", VEXLORA_ANIMATION);
    check_frames_of("cycling_ilbm.iff", VEXLORA_CYCLING);
    check_frames_of("cycling_pbm.lbm", VEXLORA_CYCLING);
    check_frames_of("ilbm_indexed.iff", VEXLORA_STILL);
}

/* ---- Errors as values ----------------------------------------------------------------- */

/* Opens cases/NAME with `limits` and `flags`; the status, and a handle the caller frees. */
static vexlora_status open_case(const char* name, const vexlora_limits* limits, uint32_t index, uint32_t flags,
                                vexlora_picture** picture, bytes* file) {
    /* Both outputs are set even when opening fails, so the caller frees the handle and
       `file->data` in either case. The status has already been checked against the notes when it
       is returned. */
    vexlora_status status;
    *file = read_fixture("cases", name);
    *picture = vexlora_picture_new();
    status = vexlora_open(*picture, file->data, file->size, limits, index, flags);
    check_status_notes(vexlora_picture_notes(*picture), 0, status, name);
    return status;
}

/* Returns 1 when one note has the severity, the code and the text, else 0. A NULL `text` matches
   any. Callers compare the result with a truth value, so it has to stay exactly 0 or 1. */
static int has_note(const vexlora_notes* notes, vexlora_severity severity, vexlora_note_code code, const char* text) {
    size_t i;
    for (i = 0; i < vexlora_notes_count(notes); ++i) {
        if (vexlora_note_severity(notes, i) == severity && vexlora_note_code_of(notes, i) == code &&
            (text == NULL || strcmp(vexlora_note_text(notes, i), text) == 0)) {
            return 1;
        }
    }
    return 0;
}

/* Three inputs that fail at opening, each with its own status and an error note of the matching
   code. Afterwards the handle must answer as if nothing had been opened. */
static void test_open_errors(void) {
    static const struct {
        const char* name;
        vexlora_status status;
        vexlora_note_code code;
    } cases[] = {
        {"not_a_picture.iff", VEXLORA_ERROR_NOT_A_PICTURE, VEXLORA_NOTE_NOT_A_PICTURE},
        {"unsupported.iff", VEXLORA_ERROR_UNSUPPORTED, VEXLORA_NOTE_UNSUPPORTED},
        {"damaged.iff", VEXLORA_ERROR_DAMAGED, VEXLORA_NOTE_GENERAL},
    };
    size_t i;
    for (i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        vexlora_picture* picture;
        bytes file;
        CHECK(open_case(cases[i].name, NULL, 0, 0, &picture, &file) == cases[i].status, cases[i].name);
        CHECK(has_note(vexlora_picture_notes(picture), VEXLORA_ERROR, cases[i].code, NULL), cases[i].name);
        check_unopened(picture, cases[i].name);
        vexlora_picture_free(picture);
        /* The notes outlive the bytes: read them after freeing these. */
        free(file.data);
    }
}

/* Failures that come after a successful open, or from arguments that do not fit the picture. They
   are returned as statuses with notes, and the handle stays usable for the next call. */
static void test_decode_errors(void) {
    vexlora_picture* picture;
    bytes file;
    /* Room for 20 x 10 pixels in RGBA8, 800 bytes, the larger of the two layouts. */
    uint8_t pixels[20 * 10 * 4];
    vexlora_image* image = (vexlora_image*)&image;
    const vexlora_notes* notes;

    /* A header without its BODY opens, and its decoding fails with the converter's reason. */
    CHECK(open_case("no_body.iff", NULL, 0, 0, &picture, &file) == VEXLORA_OK, "no_body");
    notes = vexlora_picture_notes(picture);
    /* 60 is a packed RGB8 row of 20 pixels. Stride and buffer are good, so the failure can only
       come from the absent BODY. */
    CHECK(vexlora_decode(picture, VEXLORA_RGB8, pixels, 60, sizeof pixels) == VEXLORA_ERROR_DAMAGED, "no_body");
    CHECK(has_note(notes, VEXLORA_WARNING, VEXLORA_NOTE_MISSING_CHUNK, "Chunk not found: BODY"), "no_body");
    CHECK(strcmp(vexlora_notes_first_error(notes), "BODY chunk missing! Cannot decode image.") == 0, "no_body");
    /* Looks at the whole list. The warning about the chunk is not counted; the error that follows
       it is. */
    check_status_notes(notes, 0, VEXLORA_ERROR_DAMAGED, "no_body");
    CHECK(vexlora_decode_image(picture, VEXLORA_RGBA8, &image) == VEXLORA_ERROR_DAMAGED && image == NULL, "no_body");

    /* Buffers and layouts the picture does not fit: 20 x 10. */
    {
        /* Each entry breaks one rule. RGB8 at stride 60 needs 60 * 9 + 60 = 600 bytes, so 599
           fails; RGBA8 at 80 needs 800, so 799 fails. `SIZE_MAX / 4` times nine rows exceeds
           `size_t`, and a wrapped product must not pass for a small size. */
        static const struct {
            int layout;
            size_t stride;
            size_t size;
        } bad[] = {
            {2, 60, sizeof pixels},         /* no such layout */
            {VEXLORA_RGB8, 59, sizeof pixels},  /* a stride short of a row */
            {VEXLORA_RGB8, 60, 599},        /* a byte short */
            {VEXLORA_RGBA8, 80, 799},
            {VEXLORA_RGBA8, 79, sizeof pixels},
            {VEXLORA_RGB8, SIZE_MAX / 4, sizeof pixels}, /* a stride whose rows wrap past the addresses */
        };
        size_t i;
        for (i = 0; i < sizeof bad / sizeof bad[0]; ++i) {
            const size_t before = vexlora_notes_count(notes);
            CHECK(vexlora_decode(picture, (vexlora_layout)bad[i].layout, pixels, bad[i].stride, bad[i].size) ==
                      VEXLORA_ERROR_INVALID_ARGUMENT,
                  "a buffer too small");
            /* Exactly one note for each refused call, so the new one sits at index `before`, which
               is where its text is read. */
            CHECK(vexlora_notes_count(notes) == before + 1, "a buffer too small");
            CHECK(strcmp(vexlora_note_text(notes, before), "The buffer is too small for the picture in that layout.") == 0,
                  "a buffer too small");
        }
        /* Stride and size are exactly right here, so the NULL pointer alone is the reason for the
           refusal. */
        CHECK(vexlora_decode(picture, VEXLORA_RGB8, NULL, 60, 600) == VEXLORA_ERROR_INVALID_ARGUMENT, "NULL pixels");
        CHECK(vexlora_decode_image(picture, (vexlora_layout)5, &image) == VEXLORA_ERROR_INVALID_ARGUMENT && image == NULL,
              "no such layout");
        /* The newest note is the last in the list, at count - 1. */
        CHECK(strcmp(vexlora_note_text(notes, vexlora_notes_count(notes) - 1), "The layout is not one of the library's.") == 0,
              "no such layout");
    }
    vexlora_picture_free(picture);
    free(file.data);

    /* An index past the last picture. */
    file = read_fixture("pictures", "cat_of_three.iff");
    picture = vexlora_picture_new();
    /* Indices start at 0, so three pictures have the indices 0 to 2, and 3 is the first one
       outside. */
    CHECK(vexlora_open(picture, file.data, file.size, NULL, 3, 0) == VEXLORA_ERROR_INVALID_ARGUMENT, "index 3 of 3");
    CHECK(strcmp(vexlora_notes_first_error(vexlora_picture_notes(picture)),
                 "The file holds 3 pictures: there is no picture 3.") == 0,
          "index 3 of 3");
    check_unopened(picture, "index 3 of 3");
    /* The largest index there is must be refused like any other; adding 1 to it would wrap to 0. */
    CHECK(vexlora_open(picture, file.data, file.size, NULL, UINT32_MAX, 0) == VEXLORA_ERROR_INVALID_ARGUMENT, "index");
    /* Opening again forgets the failure. */
    CHECK(vexlora_open(picture, file.data, file.size, NULL, 2, 0) == VEXLORA_OK, "index 2 of 3");
    /* `vexlora_open` starts a fresh list of notes. This is why the tests can pass 0 as `before`
       right after opening. */
    CHECK(vexlora_notes_count(vexlora_picture_notes(picture)) == 0, "opening again forgets the notes");
    vexlora_picture_free(picture);
    free(file.data);
}

/* A picture of no pixels decodes with nothing written, into no bytes at all. */
static void test_no_pixels(void) {
    /* The one case where NULL pixels with a stride and size of 0 are accepted, since zero bytes
       are needed. `test_decode_errors` shows the same pointer refused for a picture that has
       pixels. */
    vexlora_picture* picture;
    bytes file;
    vexlora_image* image = NULL;
    CHECK(open_case("zero_width.iff", NULL, 0, 0, &picture, &file) == VEXLORA_OK, "no pixels");
    CHECK(vexlora_width(picture) == 0 && vexlora_height(picture) == 4, "no pixels");
    CHECK(vexlora_decode(picture, VEXLORA_RGB8, NULL, 0, 0) == VEXLORA_OK, "no pixels");
    CHECK(vexlora_decode(picture, VEXLORA_RGBA8, NULL, 0, 0) == VEXLORA_OK, "no pixels");
    CHECK(vexlora_decode_image(picture, VEXLORA_RGBA8, &image) == VEXLORA_OK && image != NULL, "no pixels");
    /* The height stays 4 although there is nothing to show; only the width, and with it the
       stride, is 0. */
    CHECK(vexlora_image_width(image) == 0 && vexlora_image_height(image) == 4 && vexlora_image_stride(image) == 0,
          "no pixels");
    check_status_notes(vexlora_picture_notes(picture), 0, VEXLORA_OK, "no pixels");
    vexlora_image_free(image);
    vexlora_picture_free(picture);
    free(file.data);
}

/* ---- Limits ----------------------------------------------------------------------------- */

static void test_limits(void) {
    /* The first member limits the bytes needed for decoding, the second the longer side, and 0
       switches a limit off. A struct of zeros is thus not the same as NULL, which means the
       defaults. */
    static const vexlora_limits none = {0, 0};
    static const vexlora_limits defaults = {VEXLORA_DEFAULT_MAX_MEMORY, 0};
    static const vexlora_limits side_65535 = {0, 65535};
    /* One less than the side of too_large.iff. Together with `side_65535`, which lets that file
       through, it shows that a side equal to the limit is still allowed. */
    static const vexlora_limits side_65534 = {0, 65534};
    static const vexlora_limits small = {1 << 20, 0};
    /* Each entry pairs a file with limits, the status expected and the size its header gives. The
       two rgbn files straddle 1 GiB, 1073741824 bytes: at three bytes a pixel 65535 x 5461 comes
       to 1073659905 and 65535 x 5462 to 1073856510. The longest side is above what a signed 32-bit
       integer holds, hence the U. */
    static const struct {
        const char* name;
        const vexlora_limits* limits;
        vexlora_status status;
        uint32_t width;
        uint32_t height;
    } cases[] = {
        {"too_large.iff", NULL, VEXLORA_ERROR_TOO_LARGE, 65535, 65535},
        {"too_large.iff", &defaults, VEXLORA_ERROR_TOO_LARGE, 65535, 65535},
        {"too_large.iff", &none, VEXLORA_OK, 65535, 65535},
        {"too_large.iff", &side_65535, VEXLORA_OK, 65535, 65535},
        {"too_large.iff", &side_65534, VEXLORA_ERROR_TOO_LARGE, 65535, 65535},
        {"maya_100000.iff", NULL, VEXLORA_ERROR_TOO_LARGE, 100000, 100000},
        {"maya_100000.iff", &side_65535, VEXLORA_ERROR_TOO_LARGE, 100000, 100000},
        {"maya_4e9_by_1.iff", NULL, VEXLORA_ERROR_TOO_LARGE, 4000000000U, 1},
        {"rgbn_under_1_gib.rgbn", NULL, VEXLORA_OK, 65535, 5461},
        {"rgbn_over_1_gib.rgbn", NULL, VEXLORA_ERROR_TOO_LARGE, 65535, 5462},
        {"rgbn_over_1_gib.rgbn", &defaults, VEXLORA_ERROR_TOO_LARGE, 65535, 5462},
        {"rgbn_over_1_gib.rgbn", &none, VEXLORA_OK, 65535, 5462},
        {"rgbn_under_1_gib.rgbn", &small, VEXLORA_ERROR_TOO_LARGE, 65535, 5461},
    };
    size_t i;
    for (i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        char what[128];
        vexlora_picture* picture;
        bytes file;
        vexlora_status status;
        /* The case's number is part of the label because the same file appears with several
           limits. */
        snprintf(what, sizeof what, "%s, limits case %zu", cases[i].name, i);
        status = open_case(cases[i].name, cases[i].limits, 0, 0, &picture, &file);
        CHECK(status == cases[i].status, what);
        /* Refused or not, the header says what the picture is. */
        CHECK(vexlora_width(picture) == cases[i].width && vexlora_height(picture) == cases[i].height, what);
        /* Unlike the failures in `test_open_errors`, this one leaves the description readable, so
           a caller can learn how large the refused picture is and open it again with other limits. */
        if (status == VEXLORA_ERROR_TOO_LARGE) {
            vexlora_image* image = NULL;
            vexlora_frames* frames = NULL;
            CHECK(has_note(vexlora_picture_notes(picture), VEXLORA_ERROR, VEXLORA_NOTE_TOO_LARGE, NULL), what);
            /* Never decoded: not into an image, not as frames. */
            CHECK(vexlora_decode_image(picture, VEXLORA_RGB8, &image) == VEXLORA_ERROR_TOO_LARGE && image == NULL, what);
            CHECK(vexlora_frames_open(picture, &frames) == VEXLORA_ERROR_TOO_LARGE && frames == NULL, what);
        }
        /* The need must be reported for refused pictures as well. It is a 64-bit value: 100000 x
           100000 at three bytes is 30000000000, far beyond 32 bits. */
        CHECK(vexlora_memory_need(picture, VEXLORA_RGB8) >= (uint64_t)cases[i].width * cases[i].height * 3, what);
        vexlora_picture_free(picture);
        free(file.data);
    }
}

/* A picture refused for its size is not decoded into a buffer that would hold it either. */
static void test_refused_into_a_buffer(void) {
    /* 64 << 10 is 65536 bytes, the number that the expected message repeats; the side is not
       limited. */
    static const vexlora_limits tight = {64 << 10, 0};
    bytes file = read_fixture("pictures", "ilbm_indexed.iff");
    vexlora_picture* picture = vexlora_picture_new();
    size_t size;
    uint8_t* pixels;
    size_t i;
    CHECK(vexlora_open(picture, file.data, file.size, &tight, 0, 0) == VEXLORA_ERROR_TOO_LARGE, "tight limits");
    /* Exactly the packed RGB8 picture, so the buffer itself gives no reason for a refusal. */
    size = (size_t)vexlora_width(picture) * vexlora_height(picture) * 3;
    /* Under a MiB both would round up to "1 MiB": the reason gives them in bytes. */
    {
        char reason[160];
        snprintf(reason, sizeof reason, "The picture needs %llu bytes to decode, more than the limit of 65536 bytes: %u x %u.",
                 (unsigned long long)vexlora_memory_need(picture, VEXLORA_RGB8), vexlora_width(picture),
                 vexlora_height(picture));
        CHECK(strcmp(vexlora_notes_first_error(vexlora_picture_notes(picture)), reason) == 0, "tight limits");
    }
    pixels = malloc(size);
    if (pixels != NULL) {
        /* Any filler would do, as long as the scan below looks for the same value. */
        memset(pixels, 0x77, size);
        CHECK(vexlora_decode(picture, VEXLORA_RGB8, pixels, (size_t)vexlora_width(picture) * 3, size) ==
                  VEXLORA_ERROR_TOO_LARGE,
              "tight limits");
        /* The body is empty on purpose: the loop only moves `i` to the first changed byte.
           Reaching `size` means that nothing was written. */
        for (i = 0; i < size && pixels[i] == 0x77; ++i) {
        }
        CHECK(i == size, "tight limits: nothing written");
    }
    free(pixels);
    vexlora_picture_free(picture);
    free(file.data);
}

/* ---- A chunk cut by the end of the bytes -------------------------------------------------- */

static unsigned long read_number(const char* name) {
    /* Reads a small decimal number that the fixtures store next to a case, such as a row count.
       Gives 0 when the file is missing, which `read_fixture` has then already counted as a
       failure. */
    bytes text = read_fixture("cases", name);
    unsigned long value = 0;
    if (text.data != NULL) {
        /* The array starts as all zeros and at most 31 bytes are copied, so the text is terminated
           although the file is not. `strtoul` stops at a newline. */
        char digits[32] = "";
        memcpy(digits, text.data, text.size < sizeof digits - 1 ? text.size : sizeof digits - 1);
        value = strtoul(digits, NULL, 10);
    }
    free(text.data);
    return value;
}

/* Pictures of a CAT with and without the flag: only the file's end cuts an image chunk, and a
 * picture it cuts counts with the flag alone. `whole` is every picture's full RGB. */
static void check_cut_groups(vexlora_picture* full, const uint8_t* whole, unsigned long kept_rows, uint8_t* pixels) {
    /* In the first file the third picture is the cut one: it is left out without the flag, giving
       2, and counted with it, giving 3. In the second file a BODY overruns only its own FORM,
       which the flag does not change: 1 picture both times and no cut. A `cut_index` equal to
       `count` therefore never matches a valid index. */
    static const struct {
        const char* name;
        uint32_t flags;
        uint32_t count;
        uint32_t cut_index; /* the picture the file's end cuts, or count for none */
    } cases[] = {
        {"cat_cut_in_last_body.iff", 0, 2, 2},
        {"cat_cut_in_last_body.iff", VEXLORA_READ_CUT_CHUNKS, 3, 2},
        {"cat_body_past_its_form.iff", 0, 1, 1},
        {"cat_body_past_its_form.iff", VEXLORA_READ_CUT_CHUNKS, 1, 1},
    };
    /* Sizes come from `full`, since the pictures in these groups are expected to have its
       dimensions and pixels. `pixels` must hold `size` bytes. */
    const size_t row = (size_t)vexlora_width(full) * 3;
    const size_t size = row * vexlora_height(full);
    size_t c;
    for (c = 0; c < sizeof cases / sizeof cases[0]; ++c) {
        char what[96];
        uint32_t index;
        vexlora_picture* picture;
        bytes file;
        snprintf(what, sizeof what, "%s, flags %u", cases[c].name, (unsigned)cases[c].flags);
        CHECK(open_case(cases[c].name, NULL, 0, cases[c].flags, &picture, &file) == VEXLORA_OK, what);
        CHECK(vexlora_picture_count(picture) == cases[c].count, what);
        /* Goes one index past the last picture, so that the count and the refusal of the next
           index are tested together. The same handle is opened anew each time. */
        for (index = 0; index <= cases[c].count; ++index) {
            const vexlora_status status = vexlora_open(picture, file.data, file.size, NULL, index, cases[c].flags);
            const int cut = has_note(vexlora_picture_notes(picture), VEXLORA_WARNING, VEXLORA_NOTE_CUT_CHUNK, NULL);
            if (index == cases[c].count) {
                CHECK(status == VEXLORA_ERROR_INVALID_ARGUMENT, what);
                break;
            }
            /* The cut-chunk warning must be there for the cut picture and absent for the others;
               both sides of the comparison are 0 or 1. */
            CHECK(status == VEXLORA_OK && cut == (index == cases[c].cut_index), what);
            /* Wipes the previous picture. Without this, rows left over from it would match `whole`
               and hide a decode that wrote nothing. */
            memset(pixels, 0x5A, size);
            CHECK(vexlora_decode(picture, VEXLORA_RGB8, pixels, row, size) == VEXLORA_OK, what);
            /* A cut picture is compared for its complete rows only, an intact one in full. */
            CHECK(memcmp(pixels, whole, index == cases[c].cut_index ? kept_rows * row : size) == 0, what);
        }
        vexlora_picture_free(picture);
        free(file.data);
    }
}

/* Compares a file cut within its BODY, with and without `VEXLORA_READ_CUT_CHUNKS`, with the
   decoding of the same picture uncut. `whole` is that reference, and `pixels` the buffer that each
   later decode reuses. */
static void test_cut_chunks(void) {
    vexlora_picture* full;
    vexlora_picture* cut;
    bytes full_file;
    bytes cut_file;
    /* How many complete rows the cut file still holds, as written down with the fixtures. It must
       be above 0, or the comparison of the rows that are there would compare nothing. */
    const unsigned long kept_rows = read_number("cut_in_body.rows");
    size_t row;
    uint8_t* whole;
    uint8_t* pixels;
    size_t y;

    CHECK(open_case("cut_full.iff", NULL, 0, 0, &full, &full_file) == VEXLORA_OK, "cut_full");
    row = (size_t)vexlora_width(full) * 3;
    whole = malloc(row * vexlora_height(full));
    pixels = malloc(row * vexlora_height(full));
    CHECK(whole != NULL && pixels != NULL && kept_rows > 0, "cut");
    if (whole == NULL || pixels == NULL) {
        free(whole);
        free(pixels);
        return;
    }
    CHECK(vexlora_decode(full, VEXLORA_RGB8, whole, row, row * vexlora_height(full)) == VEXLORA_OK, "cut_full");

    /* Without the flag, as the converter has it: the cut BODY is missing. */
    CHECK(open_case("cut_in_body.iff", NULL, 0, 0, &cut, &cut_file) == VEXLORA_OK, "cut, flag off");
    CHECK(vexlora_decode(cut, VEXLORA_RGB8, pixels, row, row * vexlora_height(full)) == VEXLORA_ERROR_DAMAGED,
          "cut, flag off");
    CHECK(has_note(vexlora_picture_notes(cut), VEXLORA_WARNING, VEXLORA_NOTE_MISSING_CHUNK, "Chunk not found: BODY"),
          "cut, flag off");
    CHECK(!has_note(vexlora_picture_notes(cut), VEXLORA_WARNING, VEXLORA_NOTE_CUT_CHUNK, NULL), "cut, flag off");
    /* Only the handle goes; `cut_file` stays, because the same bytes are opened again with the
       flag. */
    vexlora_picture_free(cut);

    /* With it: the rows that are there, the rest black, and a warning that says so. */
    cut = vexlora_picture_new();
    CHECK(vexlora_open(cut, cut_file.data, cut_file.size, NULL, 0, VEXLORA_READ_CUT_CHUNKS) == VEXLORA_OK, "cut, flag on");
    CHECK(has_note(vexlora_picture_notes(cut), VEXLORA_WARNING, VEXLORA_NOTE_CUT_CHUNK, NULL), "cut, flag on");
    /* Non-zero filler, so that the black rows asked for below must have been written by the
       decoder and are not just untouched memory. */
    memset(pixels, 0x5A, row * vexlora_height(full));
    CHECK(vexlora_decode(cut, VEXLORA_RGB8, pixels, row, row * vexlora_height(full)) == VEXLORA_OK, "cut, flag on");
    check_status_notes(vexlora_picture_notes(cut), 0, VEXLORA_OK, "cut, flag on");
    CHECK(memcmp(pixels, whole, kept_rows * row) == 0, "cut, flag on: the rows that are there");
    /* Starts one row after the first incomplete one. With 5 rows kept, rows 0 to 4 must match the
       reference and rows 6 onwards must be black, while row 5, where the cut falls, is held to
       neither. */
    for (y = kept_rows + 1; y < vexlora_height(full); ++y) {
        size_t x;
        for (x = 0; x < row; ++x) {
            if (pixels[y * row + x] != 0) {
                fail_at(__LINE__, "cut, flag on: row %zu past the cut is not black", y);
                /* Ends the outer loop too, so that one failure is reported and not one for each
                   remaining row. The message comes first because it prints `y`. */
                y = vexlora_height(full);
                break;
            }
        }
    }
    /* The flag changes nothing for a file that is whole. */
    CHECK(vexlora_open(full, full_file.data, full_file.size, NULL, 0, VEXLORA_READ_CUT_CHUNKS) == VEXLORA_OK, "whole");
    CHECK(vexlora_notes_count(vexlora_picture_notes(full)) == 0, "whole, flag on");
    CHECK(vexlora_decode(full, VEXLORA_RGB8, pixels, row, row * vexlora_height(full)) == VEXLORA_OK, "whole, flag on");
    CHECK(memcmp(pixels, whole, row * vexlora_height(full)) == 0, "whole, flag on");
    vexlora_picture_free(cut);
    free(cut_file.data);
    /* Has to run before `full` and the two buffers are freed, since it takes its sizes and
       reference pixels from them. */
    check_cut_groups(full, whole, kept_rows, pixels);
    vexlora_picture_free(full);
    free(whole);
    free(pixels);
    free(full_file.data);
}

/* ---- A run of empty rows: one note of many lines ------------------------------------------ */

static void test_empty_rows(void) {
    /* A run of rows without data must give one warning that stands for many lines, which the
       library produces on request by index. The test checks the first two lines, the last one, and
       the edges. */
    vexlora_picture* picture;
    bytes file;
    /* The first row of the run, stored with the fixture; the run is expected to reach to the
       bottom of the picture. */
    const unsigned long first = read_number("empty_rows.first");
    const unsigned planes = 3;
    const vexlora_notes* notes;
    uint8_t* pixels;
    /* The largest `size_t` stands for "not found yet", as 0 is a valid note index. */
    size_t found = (size_t)-1;
    size_t i;
    size_t size;

    CHECK(open_case("empty_rows.iff", NULL, 0, 0, &picture, &file) == VEXLORA_OK, "empty rows");
    size = (size_t)vexlora_width(picture) * vexlora_height(picture) * 3;
    pixels = malloc(size);
    CHECK(pixels != NULL && vexlora_decode(picture, VEXLORA_RGB8, pixels, (size_t)vexlora_width(picture) * 3, size) ==
                                VEXLORA_OK,
          "empty rows");
    notes = vexlora_picture_notes(picture);
    for (i = 0; i < vexlora_notes_count(notes); ++i) {
        if (vexlora_note_code_of(notes, i) == VEXLORA_NOTE_EMPTY_ROWS) {
            /* A second note with this code fails here, because the run must not be split into
               several notes. */
            CHECK(found == (size_t)-1, "one note for the run");
            found = i;
        }
    }
    CHECK(found != (size_t)-1, "empty rows");
    if (found != (size_t)-1) {
        const uint64_t lines = (uint64_t)(vexlora_height(picture) - first) * planes;
        char expected[96];
        char line[96];
        char short_line[8];
        size_t length;
        CHECK(vexlora_note_severity(notes, found) == VEXLORA_WARNING, "empty rows");
        CHECK(vexlora_note_lines(notes, found) == lines, "empty rows: lines");
        snprintf(expected, sizeof expected, "Row %lu, plane 0: RLE returned 0 bytes.", first);
        CHECK(strcmp(vexlora_note_text(notes, found), expected) == 0, "empty rows: the first line is the text");
        /* The returned length leaves out the terminator, as `strlen` does. */
        length = vexlora_note_line(notes, found, 0, line, sizeof line);
        CHECK(length == strlen(expected) && strcmp(line, expected) == 0, "empty rows: line 0");
        snprintf(expected, sizeof expected, "Row %lu, plane 1: RLE returned 0 bytes.", first);
        CHECK(vexlora_note_line(notes, found, 1, line, sizeof line) == strlen(expected) && strcmp(line, expected) == 0,
              "empty rows: line 1");
        snprintf(expected, sizeof expected, "Row %u, plane %u: RLE returned 0 bytes.", vexlora_height(picture) - 1,
                 planes - 1);
        CHECK(vexlora_note_line(notes, found, lines - 1, line, sizeof line) == strlen(expected) &&
                  strcmp(line, expected) == 0,
              "empty rows: the last line");
        /* Cut to the buffer, as snprintf: the whole length comes back. */
        CHECK(vexlora_note_line(notes, found, lines - 1, short_line, sizeof short_line) == strlen(expected), "cut line");
        /* Eight bytes hold seven characters and the terminator, so the text must be cut there and
           still be terminated. */
        CHECK(strlen(short_line) == sizeof short_line - 1 && strncmp(short_line, expected, sizeof short_line - 1) == 0,
              "cut line");
        /* `lines` is the first index past the end. The buffer still holds the last line, so the
           empty string proves that the call cleared it. */
        CHECK(vexlora_note_line(notes, found, lines, line, sizeof line) == 0 && line[0] == '\0', "past the last line");
        /* With no buffer and a size of 0 the length alone comes back, so a caller can ask first
           and allocate afterwards. */
        CHECK(vexlora_note_line(notes, found, 0, NULL, 0) == strlen(vexlora_note_text(notes, found)), "no buffer");
    }
    /* An index equal to the count names no note: it must have zero lines and an empty text, not a
       NULL one. */
    CHECK(vexlora_note_lines(notes, vexlora_notes_count(notes)) == 0, "past the last note");
    CHECK(strcmp(vexlora_note_text(notes, vexlora_notes_count(notes)), "") == 0, "past the last note");
    free(pixels);
    vexlora_picture_free(picture);
    free(file.data);
}

/* Exit codes are 0 when every check held, 1 when some failed, and 2 for wrong usage. */
int main(int argc, char** argv) {
    int rows;
    if (argc != 2) {
        fprintf(stderr, "usage: %s FIXTURES\n", argv[0]);
        return 2;
    }
    fixtures = argv[1];
    test_version();
    test_status_texts();
    test_null_and_unopened();
    rows = test_manifest();
    /* A lower bound on the coverage: without it an empty or cut-off manifest could end the run
       with few pictures tested. */
    CHECK(rows >= 40, "the manifest's pictures");
    test_frames();
    test_open_errors();
    test_decode_errors();
    test_no_pixels();
    test_limits();
    test_refused_into_a_buffer();
    test_cut_chunks();
    test_empty_rows();
    if (failures != 0) {
        fprintf(stderr, "face_test: %d checks failed\n", failures);
        return 1;
    }
    printf("face_test: every check passed, %d pictures of the manifest\n", rows);
    return 0;
}
