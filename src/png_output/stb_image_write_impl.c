/* The encoder itself, compiled from Debian's stb_image_write.h when libstb is not linked. */
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>
