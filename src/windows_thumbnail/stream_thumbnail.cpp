#include "windows_thumbnail/stream_thumbnail.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <new>
#include <string>

#include "memory/picture_allocator.hpp"
#include "thumbnailer/make_thumbnail.hpp"

namespace {

// Explorer's thumbnail process makes one thumbnail after another, a folder at a time: the big
// blocks of one are kept for the next, as much as a 4096 x 4096 true-colour picture takes (118
// MiB: its file, planes and pixels), so that the next needs no fresh pages.
constexpr std::size_t kept_picture_bytes = std::size_t{128} << 20;

// Explorer hands over files of any size: the cap is checked against the stream's own size
// before a byte is read, and a stream that ends early, or fails, fails the thumbnail.
HRESULT read_stream(IStream& stream, byte_buffer& bytes) {
    STATSTG stat{};
    HRESULT result = stream.Stat(&stat, STATFLAG_NONAME);
    if (FAILED(result)) {
        return result;
    }
    if (stat.cbSize.QuadPart > thumbnail_memory_cap) {
        return HRESULT_FROM_WIN32(ERROR_FILE_TOO_LARGE);
    }
    // A stream that cannot seek is read from where it stands.
    const LARGE_INTEGER start{};
    (void)stream.Seek(start, STREAM_SEEK_SET, nullptr);
    bytes.resize(static_cast<std::size_t>(stat.cbSize.QuadPart));
    std::size_t done = 0;
    while (done < bytes.size()) {
        const auto asked = static_cast<ULONG>(std::min<std::size_t>(bytes.size() - done, std::size_t{1} << 30));
        ULONG got = 0;
        result = stream.Read(bytes.data() + done, asked, &got);
        if (FAILED(result)) {
            return result;
        }
        // A read may give less than asked; one that gives nothing, or more, ends the stream early.
        if (got == 0 || got > asked) {
            return HRESULT_FROM_WIN32(ERROR_HANDLE_EOF);
        }
        done += got;
    }
    return S_OK;
}

HRESULT make_bitmap(const pixel_rows& rows, HBITMAP* bitmap) {
    if (rows.width > 0x7fffffffU || rows.height > 0x7fffffffU) {
        return E_INVALIDARG;
    }
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = static_cast<LONG>(rows.width);
    info.bmiHeader.biHeight = -static_cast<LONG>(rows.height);  // negative: the first row is the top one
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP made = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (made == nullptr || bits == nullptr) {
        if (made != nullptr) {
            DeleteObject(made);
        }
        return E_OUTOFMEMORY;
    }
    auto* out = static_cast<std::uint8_t*>(bits);
    const bool alpha = rows.channels == 4;
    for (std::uint32_t y = 0; y < rows.height; ++y) {
        const std::uint8_t* in = rows.pixels + std::size_t{y} * rows.stride;
        for (std::uint32_t x = 0; x < rows.width; ++x) {
            out[0] = in[2];
            out[1] = in[1];
            out[2] = in[0];
            out[3] = alpha ? in[3] : 255;
            out += 4;
            in += rows.channels;
        }
    }
    *bitmap = made;
    return S_OK;
}

HRESULT stream_thumbnail(IStream& stream, UINT longest, HBITMAP* bitmap, WTS_ALPHATYPE* alpha) {
    keep_freed_picture_bytes(kept_picture_bytes);
    byte_buffer bytes;
    const HRESULT read = read_stream(stream, bytes);
    if (FAILED(read)) {
        return read;
    }
    const thumbnail_result thumbnail = make_thumbnail(bytes, longest, thumbnail_memory_cap, thumbnail_alpha::kept);
    if (!thumbnail.picture) {
        // Explorer shows its plain icon; the reason goes where a debugger sees it.
        OutputDebugStringA(("vexlora-thumbnailer: " + thumbnail.error + "\n").c_str());
        return HRESULT_FROM_WIN32(ERROR_INVALID_DATA);
    }
    const HRESULT made = make_bitmap(*thumbnail.picture, bitmap);
    if (SUCCEEDED(made)) {
        *alpha = thumbnail.picture->channels == 4 ? WTSAT_ARGB : WTSAT_RGB;
    }
    return made;
}

}  // namespace

extern "C" HRESULT vexlora_stream_thumbnail(IStream* stream, UINT longest, HBITMAP* bitmap, WTS_ALPHATYPE* alpha) {
    if (bitmap == nullptr || alpha == nullptr) {
        return E_POINTER;
    }
    *bitmap = nullptr;
    *alpha = WTSAT_UNKNOWN;
    if (stream == nullptr || longest == 0) {
        return E_INVALIDARG;
    }
    try {
        return stream_thumbnail(*stream, longest, bitmap, alpha);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (...) {
        return E_UNEXPECTED;
    }
}
