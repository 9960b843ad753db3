/*
 * libvexlora: IFF pictures (the Amiga's ILBM and its family, animations and colour
 * cycling) from bytes in memory to RGB or RGBA pixels.
 *
 *     vexlora_picture* picture = vexlora_picture_new();
 *     if (picture && vexlora_open(picture, bytes, size, NULL, 0, 0) == VEXLORA_OK) {
 *         vexlora_image* image = NULL;
 *         if (vexlora_decode_image(picture, VEXLORA_RGBA8, &image) == VEXLORA_OK) {
 *             use(vexlora_image_pixels(image), vexlora_image_stride(image));
 *             vexlora_image_free(image);
 *         }
 *     }
 *     // on failure: vexlora_notes_first_error(vexlora_picture_notes(picture))
 *     vexlora_picture_free(picture);
 *
 * The library reads no file, prints nothing and keeps no global state: handles may be
 * used on separate threads, one thread a handle at a time. No C++ exception leaves it.
 * Every function taking a handle accepts NULL where it says so and returns
 * VEXLORA_ERROR_INVALID_ARGUMENT (or 0, or NULL) for NULL elsewhere.
 *
 * Strings it returns are UTF-8, NUL-terminated, owned by the handle they came from,
 * and valid until that handle is freed or opened again (notes: until the next call on
 * the handle that adds notes may move them; read them before the next call).
 */
#ifndef VEXLORA_H
#define VEXLORA_H

#include <stddef.h>
#include <stdint.h>

#include "vexlora/vexlora_version.h"

#if defined(_WIN32) && defined(VEXLORA_SHARED_BUILD)
#define VEXLORA_API __declspec(dllexport)
#elif defined(__GNUC__) || defined(__clang__)
#define VEXLORA_API __attribute__((visibility("default")))
#else
#define VEXLORA_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Results ----------------------------------------------------------------------- */

typedef enum vexlora_status {
    VEXLORA_OK = 0,
    VEXLORA_END = 1,                    /* vexlora_frames_next: there is no further frame */
    VEXLORA_ERROR_NOT_A_PICTURE = 2,    /* no IFF picture in the bytes */
    VEXLORA_ERROR_UNSUPPORTED = 3,      /* a picture of a kind or variant that is not read */
    VEXLORA_ERROR_DAMAGED = 4,          /* a picture that cannot be read as it stands */
    VEXLORA_ERROR_TOO_LARGE = 5,        /* beyond the limits given at open */
    VEXLORA_ERROR_OUT_OF_MEMORY = 6,    /* an allocation failed */
    VEXLORA_ERROR_INVALID_ARGUMENT = 7, /* a NULL handle, a buffer too small, a bad layout... */
    VEXLORA_ERROR_NOT_OPEN = 8          /* the handle holds no opened picture */
} vexlora_status;

/* A short English description of a status, never NULL. */
VEXLORA_API const char* vexlora_status_text(vexlora_status status);

/* ---- Versions ---------------------------------------------------------------------- */

/* The library's version as VEXLORA_VERSION_NUMBER writes it: major * 10000 + minor * 100
 * + patch. Compare with the macro to see whether the library is the one compiled against. */
VEXLORA_API uint32_t vexlora_version(void);
VEXLORA_API const char* vexlora_version_string(void);

/* ---- Opening ----------------------------------------------------------------------- */

typedef struct vexlora_picture vexlora_picture;

/* What the library may take. Every check is made before the buffer it guards is
 * allocated; a picture beyond them fails with VEXLORA_ERROR_TOO_LARGE. */
typedef struct vexlora_limits {
    /* The most memory decoding may hold at once: the library's own buffers and the
     * image it fills, whether the caller's or the library's. 0: no limit. The file's
     * bytes are the caller's and not counted. */
    uint64_t max_memory;
    /* The largest width or height. 0: no limit. */
    uint64_t max_side;
} vexlora_limits;

/* The limits vexlora_open takes when given NULL: 1 GiB, any side. */
#define VEXLORA_DEFAULT_MAX_MEMORY (UINT64_C(1) << 30)

/* Flags of vexlora_open. */
/* An image chunk (BODY, ABIT, DBOD...) cut short by the end of the bytes is read as far
 * as it goes, with a VEXLORA_NOTE_CUT_CHUNK warning, as a viewer shows a download cut
 * short. Without it such a chunk is missing, as the converter has it. */
#define VEXLORA_READ_CUT_CHUNKS UINT32_C(1)

/* A handle without a picture, or NULL when there is no memory for one. */
VEXLORA_API vexlora_picture* vexlora_picture_new(void);
VEXLORA_API void vexlora_picture_free(vexlora_picture* picture); /* NULL is allowed */

/* Finds picture number `index` (from 0, in the file's order; 0 is the one every front
 * end shows) in the bytes, reads its header and checks it against `limits` (NULL: the
 * defaults). Nothing of the picture's size is allocated. The library does not copy the
 * bytes: they must stay valid and unchanged until the handle is freed or opened again.
 * Opening again forgets the previous picture, its notes and its frame readers' source:
 * free those readers first. On failure the notes say why. A picture beyond the limits
 * (VEXLORA_ERROR_TOO_LARGE) keeps what its header says, readable below, and is never
 * decoded. The notes stay readable after the bytes are gone. */
VEXLORA_API vexlora_status vexlora_open(vexlora_picture* picture, const uint8_t* bytes, size_t size,
                                        const vexlora_limits* limits, uint32_t index, uint32_t flags);

/* ---- What an opened picture is, without decoding ---------------------------------- */

/* "ILBM", "PBM", "ACBM", "RGBN", "RGB8", "DEEP", "TVPP", "RGFX", "CD-i IMAG" or
 * "Maya IFF"; an ANIM's kind is that of its frames ("ILBM"). "" when not open. */
VEXLORA_API const char* vexlora_kind(const vexlora_picture* picture);
VEXLORA_API uint32_t vexlora_width(const vexlora_picture* picture);
VEXLORA_API uint32_t vexlora_height(const vexlora_picture* picture);
/* The pixel's width to its height as the file gives it (BMHD's xAspect:yAspect and the
 * like); both 0 when it does not, which means square. */
VEXLORA_API uint32_t vexlora_x_aspect(const vexlora_picture* picture);
VEXLORA_API uint32_t vexlora_y_aspect(const vexlora_picture* picture);
/* 1 when the picture has a mask, a transparent colour or an alpha channel. */
VEXLORA_API int vexlora_has_alpha(const vexlora_picture* picture);
/* The pictures in the file (each FORM of a picture kind in a CAT or LIST; an ANIM is
 * one), at least 1 once open; and the number of the one open. */
VEXLORA_API uint32_t vexlora_picture_count(const vexlora_picture* picture);
VEXLORA_API uint32_t vexlora_picture_index(const vexlora_picture* picture);

typedef enum vexlora_frames_source {
    VEXLORA_STILL = 0,     /* one frame */
    VEXLORA_ANIMATION = 1, /* a FORM ANIM's frames */
    VEXLORA_CYCLING = 2    /* one loop of the picture's colour cycling */
} vexlora_frames_source;

VEXLORA_API vexlora_frames_source vexlora_frames_kind(const vexlora_picture* picture);
/* The most frames vexlora_frames_next can give: exact for stills and cycling, the
 * FORMs of an animation (its loop frames and damaged frames are left out when read). */
VEXLORA_API uint32_t vexlora_frame_bound(const vexlora_picture* picture);

/* The file's text chunks for this picture (NAME, AUTH, "(c) ", ANNO, TEXT, FVER, CHRS,
 * and Maya's DATE), in file order, the first 1024 of them: the key is the chunk's id
 * without trailing spaces ("(c)"), the value its text from Latin-1, up to its first NUL. */
VEXLORA_API size_t vexlora_text_count(const vexlora_picture* picture);
VEXLORA_API const char* vexlora_text_key(const vexlora_picture* picture, size_t index);
VEXLORA_API const char* vexlora_text_value(const vexlora_picture* picture, size_t index);

/* ---- Decoding ---------------------------------------------------------------------- */

typedef enum vexlora_layout {
    VEXLORA_RGB8 = 0, /* red, green, blue: 3 bytes a pixel */
    VEXLORA_RGBA8 = 1 /* red, green, blue, alpha (255 opaque, not premultiplied): 4 bytes */
} vexlora_layout;

/* The most memory decoding in `layout` holds at once, the image included; what is
 * checked against the limits. UINT64_MAX for a picture no memory could hold. */
VEXLORA_API uint64_t vexlora_memory_need(const vexlora_picture* picture, vexlora_layout layout);

/* Decodes into the caller's buffer: rows top to bottom, `stride` bytes apart (at least
 * width times the layout's bytes), `size` bytes in all (at least stride x (height - 1)
 * plus one row). Bytes past a row's pixels, up to the stride, may be written. The
 * bit-plane kinds, PBM and animations are decoded straight into the layout at the
 * stride; the others as packed RGB, spread out in place after it, so no picture is
 * copied through a second buffer. A picture of 0 pixels decodes with nothing written. */
VEXLORA_API vexlora_status vexlora_decode(vexlora_picture* picture, vexlora_layout layout, uint8_t* pixels,
                                          size_t stride, size_t size);

typedef struct vexlora_image vexlora_image;

/* Decodes into an image the library allocates (rows packed: the stride is the width
 * times the layout's bytes). The caller frees it with vexlora_image_free; it does not
 * depend on the handle. */
VEXLORA_API vexlora_status vexlora_decode_image(vexlora_picture* picture, vexlora_layout layout,
                                                vexlora_image** image);
VEXLORA_API uint32_t vexlora_image_width(const vexlora_image* image);
VEXLORA_API uint32_t vexlora_image_height(const vexlora_image* image);
VEXLORA_API size_t vexlora_image_stride(const vexlora_image* image);
VEXLORA_API vexlora_layout vexlora_image_layout(const vexlora_image* image);
VEXLORA_API uint8_t* vexlora_image_pixels(vexlora_image* image);
VEXLORA_API void vexlora_image_free(vexlora_image* image); /* NULL is allowed */

/* ---- Frames ------------------------------------------------------------------------ */

typedef struct vexlora_frames vexlora_frames;

/* How long a frame is shown: count / per_second seconds (0 for a still). */
typedef struct vexlora_duration {
    uint32_t count;
    uint32_t per_second;
} vexlora_duration;

/* A reader of the opened picture's frames (see vexlora_frames_kind), checked against
 * the picture's limits for one frame in RGB and the reader's own buffers (each frame
 * against those of its layout). It reads the
 * picture's bytes: the picture handle must outlive it, unopened meanwhile. However many
 * frames there are, it holds the same few buffers. */
VEXLORA_API vexlora_status vexlora_frames_open(vexlora_picture* picture, vexlora_frames** frames);
VEXLORA_API void vexlora_frames_free(vexlora_frames* frames); /* NULL is allowed */

/* The memory the reader holds at most while giving a frame in `layout`, that frame
 * included. */
VEXLORA_API uint64_t vexlora_frames_memory_need(const vexlora_frames* frames, vexlora_layout layout);

/* The next frame into the caller's buffer (as vexlora_decode) and its duration;
 * VEXLORA_END after the last. A frame that cannot be read ends the frames early with a
 * warning note (VEXLORA_END); only a first frame that cannot be read is an error. */
VEXLORA_API vexlora_status vexlora_frames_next(vexlora_frames* frames, vexlora_layout layout, uint8_t* pixels,
                                               size_t stride, size_t size, vexlora_duration* duration);
/* The same into an image the library allocates; the caller frees it. */
VEXLORA_API vexlora_status vexlora_frames_next_image(vexlora_frames* frames, vexlora_layout layout,
                                                     vexlora_image** image, vexlora_duration* duration);
/* The frames there are: vexlora_frame_bound until the first frame is given, exact from
 * then on (loop frames and a damaged end left out). */
VEXLORA_API uint32_t vexlora_frames_count(const vexlora_frames* frames);

/* ---- Notes ------------------------------------------------------------------------- */

/* What the library noticed, in order: warnings about damage it read past, and the
 * error a call failed with. A handle's notes only grow until it is opened again. */
typedef struct vexlora_notes vexlora_notes;

VEXLORA_API const vexlora_notes* vexlora_picture_notes(const vexlora_picture* picture);
VEXLORA_API const vexlora_notes* vexlora_frames_notes(const vexlora_frames* frames);

typedef enum vexlora_severity { VEXLORA_WARNING = 0, VEXLORA_ERROR = 1 } vexlora_severity;

typedef enum vexlora_note_code {
    VEXLORA_NOTE_GENERAL = 0,
    VEXLORA_NOTE_MISSING_CHUNK = 1,        /* a chunk looked for is absent: a minor warning */
    VEXLORA_NOTE_DAMAGED_LINE_PALETTE = 2, /* a per-line palette gave out; later rows keep theirs */
    VEXLORA_NOTE_EMPTY_ROWS = 3,           /* body rows that decoded to nothing: several lines */
    VEXLORA_NOTE_NOT_A_PICTURE = 4,
    VEXLORA_NOTE_UNSUPPORTED = 5,
    VEXLORA_NOTE_TOO_LARGE = 6,
    VEXLORA_NOTE_CUT_CHUNK = 7,     /* an image chunk cut by the end of the bytes, read as far as it goes */
    VEXLORA_NOTE_OUT_OF_MEMORY = 8, /* an allocation failed */
    VEXLORA_NOTE_INTERNAL = 9       /* an unexpected failure inside the library: a fault to report */
} vexlora_note_code;

VEXLORA_API size_t vexlora_notes_count(const vexlora_notes* notes);
VEXLORA_API vexlora_severity vexlora_note_severity(const vexlora_notes* notes, size_t index);
VEXLORA_API vexlora_note_code vexlora_note_code_of(const vexlora_notes* notes, size_t index);
/* Plain text: no prefix, no colour, no line end. For VEXLORA_NOTE_EMPTY_ROWS, its first line. */
VEXLORA_API const char* vexlora_note_text(const vexlora_notes* notes, size_t index);
/* The lines a note stands for: 1, or a VEXLORA_NOTE_EMPTY_ROWS run's rows x planes
 * (one a row and plane, which a hostile file can make millions of). */
VEXLORA_API uint64_t vexlora_note_lines(const vexlora_notes* notes, size_t index);
/* Line `line` of note `index` into `buffer` (NUL-terminated, cut to `size`); returns the
 * line's length without the NUL, as snprintf does, or 0 past the note's lines. */
VEXLORA_API size_t vexlora_note_line(const vexlora_notes* notes, size_t index, uint64_t line, char* buffer,
                                     size_t size);
/* The first error's text, "" when there is none: the reason a call failed. */
VEXLORA_API const char* vexlora_notes_first_error(const vexlora_notes* notes);

#ifdef __cplusplus
}
#endif

#endif
