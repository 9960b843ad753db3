/* The thumbnail itself, behind the COM objects: C++ inside, C at the edge. */
#ifndef VEXLORA_STREAM_THUMBNAIL_H
#define VEXLORA_STREAM_THUMBNAIL_H

#include <windows.h>
#include <objidl.h>
#include <thumbcache.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Reads the whole stream from its start (its size from IStream::Stat, refused past the
 * thumbnailer's memory cap before anything is read) and makes the picture's thumbnail, its
 * longer side at most `longest`: a top-down 32-bit DIB section in BGRA order, with
 * WTSAT_ARGB and straight (not premultiplied) alpha where the picture has alpha, WTSAT_RGB
 * and opaque alpha bytes otherwise. The caller owns the bitmap. Nothing is thrown. */
HRESULT vexlora_stream_thumbnail(IStream* stream, UINT longest, HBITMAP* bitmap, WTS_ALPHATYPE* alpha);

#ifdef __cplusplus
}
#endif

#endif
