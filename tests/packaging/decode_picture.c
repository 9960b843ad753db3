/* A program built against libvexlora-dev, as its users build one: the first picture of an IFF
 * file decoded to RGB and written to standard output as a binary PPM.
 * Usage: decode_picture PICTURE >PICTURE.ppm */
#include <stdio.h>
#include <stdlib.h>
#include <vexlora/vexlora.h>

/* Reads the whole named file into memory, has the library open and decode it from there, then
   writes a text header and the pixel rows to standard output. Exit status is 2 for wrong usage, 1
   for a failure it detects and 0 once the output is flushed. */
int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: %s PICTURE\n", argv[0]);
        return 2;
    }
    if (vexlora_version() != VEXLORA_VERSION_NUMBER) {
        fprintf(stderr, "built against libvexlora %s, running with %s\n", VEXLORA_VERSION_STRING,
                vexlora_version_string());
        return 1;
    }
    FILE* file = fopen(argv[1], "rb");
    if (!file) {
        perror(argv[1]);
        return 1;
    }
    unsigned char* bytes = NULL;
    size_t size = 0;
    size_t capacity = 0;
    for (;;) {
        /* Growing before each read keeps the requested length above zero; a zero-length fread
           returns 0 and would look like end of file. A 100000-byte file takes capacity from 65536
           to 131072. */
        if (size == capacity) {
            capacity = capacity ? capacity * 2 : 65536;
            unsigned char* grown = realloc(bytes, capacity);
            if (!grown) {
                fprintf(stderr, "%s: out of memory\n", argv[1]);
                return 1;
            }
            bytes = grown;
        }
        size_t got = fread(bytes + size, 1, capacity - size, file);
        if (got == 0) break;
        size += got;
    }
    /* A read of 0 bytes means either end of file or an error, and the stream can be asked which
       only before fclose. */
    int failed = ferror(file);
    fclose(file);
    if (failed) {
        perror(argv[1]);
        return 1;
    }

    int status = 1;
    vexlora_picture* picture = vexlora_picture_new();
    vexlora_image* image = NULL;
    if (picture && vexlora_open(picture, bytes, size, NULL, 0, 0) == VEXLORA_OK &&
        vexlora_decode_image(picture, VEXLORA_RGB8, &image) == VEXLORA_OK) {
        uint32_t width = vexlora_image_width(image);
        uint32_t height = vexlora_image_height(image);
        printf("P6\n%u %u\n255\n", (unsigned)width, (unsigned)height);
        const uint8_t* pixels = vexlora_image_pixels(image);
        /* Rows start a stride apart, which may exceed 3 * width, while P6 wants them packed, so
           each is written separately. */
        for (uint32_t y = 0; y < height; ++y) fwrite(pixels + y * vexlora_image_stride(image), 3, width, stdout);
        status = fflush(stdout) == 0 ? 0 : 1;
    } else {
        fprintf(stderr, "%s: %s\n", argv[1],
                picture ? vexlora_notes_first_error(vexlora_picture_notes(picture)) : "out of memory");
    }
    vexlora_image_free(image);
    vexlora_picture_free(picture);
    free(bytes);
    return status;
}
