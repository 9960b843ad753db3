/* What Explorer does with a thumbnail handler, for the tests under wine: the handler's class
 * from the registry for the file's extension, created with CoCreateInstance, given the file
 * as a stream, asked for GetThumbnail, and the bitmap's pixels read back with GetDIBits.
 *
 *   thumbnail_host [--size N] [--stream KIND] [--repeat N] OUTPUT_FOLDER FILE...
 *
 * One line a file on standard output: "NAME: WxH rgb" or "NAME: WxH argb" with NAME.ppm
 * (and for argb NAME.pgm, the alpha) written to OUTPUT_FOLDER, "NAME: failed 0xHRESULT", or
 * "NAME: no handler"; streams of the test's own kinds add " after N bytes read". Where the
 * class had to be loaded from the user's InprocServer32, a last line gives DllCanUnloadNow's
 * answer. KIND is
 *   file        SHCreateStreamOnFileEx (the default)
 *   memory      SHCreateMemStream over the file's bytes
 *   trickle     a stream that gives at most 997 bytes a read
 *   failing     the same up to half the file, then STG_E_READFAULT
 *   short       a stream whose Stat claims 100 bytes more than it gives
 *   oversized   a stream whose Stat claims 4 GiB
 * --repeat N makes each thumbnail N times, each with a new handler and stream, and adds a line
 * "NAME: N calls, first F ms, then median M ms, ..." timing Initialize and GetThumbnail. */
#define COBJMACROS
#include <windows.h>
#include <objbase.h>
#include <propsys.h>
#include <shlwapi.h>
#include <stdio.h>
#include <stdlib.h>
#include <thumbcache.h>
#include <wchar.h>

static const IID thumbnail_provider_iid = {0xe357fccd, 0xa995, 0x4576, {0xb0, 0x1f, 0x23, 0x46, 0x30, 0x15, 0x4e, 0x96}};

enum stream_kind { file_stream, memory_stream, trickle_stream, failing_stream, short_stream, oversized_stream };

/* ---- the test's own streams over bytes in memory ---- */

typedef struct test_stream {
    IStream stream;
    LONG references;
    enum stream_kind kind;
    const BYTE* bytes;
    ULONGLONG size;
    ULONGLONG position;
    ULONGLONG given; /* bytes handed out, over every read */
} test_stream;

static test_stream* test_stream_of(IStream* self) { return (test_stream*)self; }

static HRESULT STDMETHODCALLTYPE ts_query(IStream* self, REFIID iid, void** out) {
    if (IsEqualIID(iid, &IID_IUnknown) || IsEqualIID(iid, &IID_IStream) || IsEqualIID(iid, &IID_ISequentialStream)) {
        *out = self;
        IStream_AddRef(self);
        return S_OK;
    }
    *out = NULL;
    return E_NOINTERFACE;
}

static ULONG STDMETHODCALLTYPE ts_add_ref(IStream* self) {
    return (ULONG)InterlockedIncrement(&test_stream_of(self)->references);
}

static ULONG STDMETHODCALLTYPE ts_release(IStream* self) {
    return (ULONG)InterlockedDecrement(&test_stream_of(self)->references);
}

static HRESULT STDMETHODCALLTYPE ts_read(IStream* self, void* buffer, ULONG asked, ULONG* got) {
    test_stream* s = test_stream_of(self);
    ULONGLONG left = s->position < s->size ? s->size - s->position : 0;
    ULONG count = asked;
    if (s->kind == trickle_stream || s->kind == failing_stream) {
        count = count < 997 ? count : 997;
    }
    if (s->kind == failing_stream) {
        if (s->position >= s->size / 2) {
            if (got != NULL) {
                *got = 0;
            }
            return STG_E_READFAULT;
        }
        left = s->size / 2 - s->position;
    }
    if (count > left) {
        count = (ULONG)left;
    }
    memcpy(buffer, s->bytes + s->position, count);
    s->position += count;
    s->given += count;
    if (got != NULL) {
        *got = count;
    }
    return count < asked ? S_FALSE : S_OK;
}

static HRESULT STDMETHODCALLTYPE ts_write(IStream* self, const void* data, ULONG size, ULONG* written) {
    (void)self, (void)data, (void)size, (void)written;
    return STG_E_ACCESSDENIED;
}

static HRESULT STDMETHODCALLTYPE ts_seek(IStream* self, LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* position) {
    test_stream* s = test_stream_of(self);
    if (origin != STREAM_SEEK_SET || move.QuadPart < 0) {
        return STG_E_INVALIDFUNCTION;
    }
    s->position = (ULONGLONG)move.QuadPart;
    if (position != NULL) {
        position->QuadPart = s->position;
    }
    return S_OK;
}

static HRESULT STDMETHODCALLTYPE ts_set_size(IStream* self, ULARGE_INTEGER size) {
    (void)self, (void)size;
    return E_NOTIMPL;
}

static HRESULT STDMETHODCALLTYPE ts_copy_to(IStream* self, IStream* to, ULARGE_INTEGER size, ULARGE_INTEGER* read,
                                            ULARGE_INTEGER* written) {
    (void)self, (void)to, (void)size, (void)read, (void)written;
    return E_NOTIMPL;
}

static HRESULT STDMETHODCALLTYPE ts_commit(IStream* self, DWORD flags) {
    (void)self, (void)flags;
    return S_OK;
}

static HRESULT STDMETHODCALLTYPE ts_revert(IStream* self) {
    (void)self;
    return S_OK;
}

static HRESULT STDMETHODCALLTYPE ts_lock(IStream* self, ULARGE_INTEGER offset, ULARGE_INTEGER size, DWORD type) {
    (void)self, (void)offset, (void)size, (void)type;
    return STG_E_INVALIDFUNCTION;
}

static HRESULT STDMETHODCALLTYPE ts_stat(IStream* self, STATSTG* stat, DWORD flags) {
    test_stream* s = test_stream_of(self);
    (void)flags;
    memset(stat, 0, sizeof *stat);
    stat->type = STGTY_STREAM;
    stat->cbSize.QuadPart = s->kind == oversized_stream ? (ULONGLONG)1 << 32
                            : s->kind == short_stream   ? s->size + 100
                                                        : s->size;
    return S_OK;
}

static HRESULT STDMETHODCALLTYPE ts_clone(IStream* self, IStream** out) {
    (void)self;
    *out = NULL;
    return E_NOTIMPL;
}

static IStreamVtbl test_stream_vtable = {
    ts_query, ts_add_ref, ts_release, ts_read,    ts_write, ts_seek, ts_set_size,
    ts_copy_to, ts_commit, ts_revert, ts_lock, ts_lock, ts_stat, ts_clone,
};

/* ---- one file ---- */

static BYTE* read_file(const wchar_t* path, DWORD* size) {
    HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
    LARGE_INTEGER length;
    BYTE* bytes = NULL;
    DWORD got = 0;
    if (file == INVALID_HANDLE_VALUE) {
        return NULL;
    }
    if (GetFileSizeEx(file, &length) && length.QuadPart < 0x7fffffff) {
        bytes = (BYTE*)malloc((size_t)length.QuadPart + 1);
        if (bytes != NULL && (!ReadFile(file, bytes, (DWORD)length.QuadPart, &got, NULL) || got != length.QuadPart)) {
            free(bytes);
            bytes = NULL;
        }
    }
    CloseHandle(file);
    *size = got;
    return bytes;
}

/* A value of the classes view Windows gives HKEY_CLASSES_ROOT: the user's classes over the
 * machine's. Wine's HKEY_CLASSES_ROOT is the machine's alone, so the user's are read first here. */
static BOOL classes_value(const wchar_t* key, const wchar_t* name, wchar_t* value, DWORD size) {
    wchar_t user_key[MAX_PATH];
    DWORD length = size;
    _snwprintf(user_key, MAX_PATH, L"Software\\Classes\\%ls", key);
    user_key[MAX_PATH - 1] = L'\0';
    if (RegGetValueW(HKEY_CURRENT_USER, user_key, name, RRF_RT_REG_SZ, NULL, value, &length) == ERROR_SUCCESS) {
        return TRUE;
    }
    length = size;
    return RegGetValueW(HKEY_CLASSES_ROOT, key, name, RRF_RT_REG_SZ, NULL, value, &length) == ERROR_SUCCESS;
}

/* The class registered for the extension, as Explorer finds it. */
static BOOL handler_for(const wchar_t* path, CLSID* clsid) {
    const wchar_t* extension = PathFindExtensionW(path);
    wchar_t key[MAX_PATH];
    wchar_t value[64];
    if (extension[0] == L'\0' ||
        _snwprintf(key, MAX_PATH, L"%ls\\ShellEx\\{e357fccd-a995-4576-b01f-234630154e96}", extension) < 0) {
        return FALSE;
    }
    key[MAX_PATH - 1] = L'\0';
    return classes_value(key, NULL, value, sizeof value) && SUCCEEDED(CLSIDFromString(value, clsid));
}

/* What Windows' COM does with a class of the user's that wine's COM does not see (it reads the
 * machine's classes alone): the InprocServer32 DLL loaded, its factory asked for the object. The
 * DLL stays loaded, as COM keeps it, and is asked at the end whether it may be unloaded. */
static HMODULE server;

static HRESULT create_from_user_class(const CLSID* clsid, IInitializeWithStream** out) {
    wchar_t key[MAX_PATH];
    wchar_t clsid_text[64];
    wchar_t path[MAX_PATH];
    wchar_t threading[32];
    IClassFactory* factory = NULL;
    HRESULT(STDAPICALLTYPE * get_class_object)(REFCLSID, REFIID, LPVOID*);
    HRESULT result;
    if (StringFromGUID2(clsid, clsid_text, 64) == 0) {
        return E_FAIL;
    }
    _snwprintf(key, MAX_PATH, L"CLSID\\%ls\\InprocServer32", clsid_text);
    key[MAX_PATH - 1] = L'\0';
    if (!classes_value(key, NULL, path, sizeof path)) {
        return REGDB_E_CLASSNOTREG;
    }
    /* This thread is a single-threaded apartment: only an apartment-threaded class goes in it. */
    if (!classes_value(key, L"ThreadingModel", threading, sizeof threading) || _wcsicmp(threading, L"Apartment") != 0) {
        return REGDB_E_BADTHREADINGMODEL;
    }
    if (server == NULL) {
        server = LoadLibraryW(path);
    }
    if (server == NULL) {
        return HRESULT_FROM_WIN32(GetLastError());
    }
    get_class_object = (HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, LPVOID*))(void (*)(void))GetProcAddress(server, "DllGetClassObject");
    if (get_class_object == NULL) {
        return CO_E_ERRORINDLL;
    }
    result = get_class_object(clsid, &IID_IClassFactory, (void**)&factory);
    if (SUCCEEDED(result)) {
        result = IClassFactory_CreateInstance(factory, NULL, &IID_IInitializeWithStream, (void**)out);
        IClassFactory_Release(factory);
    }
    return result;
}

static BOOL write_netpbm(const wchar_t* folder, const wchar_t* name, const wchar_t* suffix, const char* magic,
                         const BYTE* bgra, LONG width, LONG height, int channel_count) {
    wchar_t path[MAX_PATH];
    FILE* out;
    LONG i;
    BOOL written;
    _snwprintf(path, MAX_PATH, L"%ls\\%ls%ls", folder, name, suffix);
    path[MAX_PATH - 1] = L'\0';
    out = _wfopen(path, L"wb");
    if (out == NULL) {
        return FALSE;
    }
    fprintf(out, "%s\n%ld %ld\n255\n", magic, width, height);
    for (i = 0; i < width * height; ++i) {
        const BYTE* pixel = bgra + (size_t)i * 4;
        if (channel_count == 3) {
            fputc(pixel[2], out);
            fputc(pixel[1], out);
            fputc(pixel[0], out);
        } else {
            fputc(pixel[3], out);
        }
    }
    written = ferror(out) == 0;
    return fclose(out) == 0 && written;
}

/* The bitmap as Explorer takes it: a 32-bit DIB section, its rows read top first. */
static HRESULT save_bitmap(HBITMAP bitmap, WTS_ALPHATYPE alpha, const wchar_t* folder, const wchar_t* name) {
    DIBSECTION section;
    BITMAPINFO info;
    HDC dc;
    BYTE* pixels;
    LONG width;
    LONG height;
    int rows;
    if (GetObjectW(bitmap, sizeof section, &section) != (int)sizeof section || section.dsBm.bmBitsPixel != 32) {
        wprintf(L"%ls: not a 32-bit DIB section\n", name);
        return E_FAIL;
    }
    width = section.dsBm.bmWidth;
    height = section.dsBm.bmHeight;
    memset(&info, 0, sizeof info);
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    pixels = (BYTE*)malloc((size_t)width * (size_t)height * 4 + 4);
    dc = CreateCompatibleDC(NULL);
    rows = pixels != NULL && dc != NULL ? GetDIBits(dc, bitmap, 0, (UINT)height, pixels, &info, DIB_RGB_COLORS) : 0;
    if (dc != NULL) {
        DeleteDC(dc);
    }
    if (rows != height || !write_netpbm(folder, name, L".ppm", "P6", pixels, width, height, 3) ||
        (alpha == WTSAT_ARGB && !write_netpbm(folder, name, L".pgm", "P5", pixels, width, height, 1))) {
        free(pixels);
        wprintf(L"%ls: pixels not read back\n", name);
        return E_FAIL;
    }
    free(pixels);
    wprintf(L"%ls: %ldx%ld %ls", name, width, height,
            alpha == WTSAT_ARGB ? L"argb" : alpha == WTSAT_RGB ? L"rgb" : L"unknown");
    return S_OK;
}

/* Explorer's work for one thumbnail: a new handler, given a new stream over the file. Only
 * Initialize and GetThumbnail are timed, what the handler costs a surrogate process that is
 * running already; the stream and the object are the shell's. */
static HRESULT one_thumbnail(const CLSID* clsid, const wchar_t* path, enum stream_kind kind, const BYTE* bytes,
                             DWORD length, test_stream* own, UINT size, HBITMAP* bitmap, WTS_ALPHATYPE* alpha,
                             double* seconds) {
    IInitializeWithStream* initialize = NULL;
    IThumbnailProvider* provider = NULL;
    IStream* stream = NULL;
    LARGE_INTEGER start;
    LARGE_INTEGER end;
    LARGE_INTEGER frequency;
    HRESULT result = S_OK;
    if (kind == file_stream) {
        result = SHCreateStreamOnFileEx(path, STGM_READ | STGM_SHARE_DENY_WRITE, FILE_ATTRIBUTE_NORMAL, FALSE, NULL,
                                        &stream);
    } else if (kind == memory_stream) {
        stream = SHCreateMemStream(bytes, length);
        result = stream != NULL ? S_OK : E_OUTOFMEMORY;
    } else {
        memset(own, 0, sizeof *own);
        own->stream.lpVtbl = &test_stream_vtable;
        own->references = 1;
        own->kind = kind;
        own->bytes = bytes;
        own->size = length;
        stream = &own->stream;
    }
    if (SUCCEEDED(result)) {
        result = CoCreateInstance(clsid, NULL, CLSCTX_INPROC_SERVER, &IID_IInitializeWithStream, (void**)&initialize);
        if (result == REGDB_E_CLASSNOTREG) {
            result = create_from_user_class(clsid, &initialize);
        }
    }
    QueryPerformanceCounter(&start);
    if (SUCCEEDED(result)) {
        result = IInitializeWithStream_Initialize(initialize, stream, STGM_READ);
    }
    if (SUCCEEDED(result)) {
        result = IInitializeWithStream_QueryInterface(initialize, &thumbnail_provider_iid, (void**)&provider);
    }
    if (SUCCEEDED(result)) {
        result = IThumbnailProvider_GetThumbnail(provider, size, bitmap, alpha);
    }
    QueryPerformanceCounter(&end);
    QueryPerformanceFrequency(&frequency);
    *seconds = (double)(end.QuadPart - start.QuadPart) / (double)frequency.QuadPart;
    if (provider != NULL) {
        IThumbnailProvider_Release(provider);
    }
    if (initialize != NULL) {
        IInitializeWithStream_Release(initialize);
    }
    if (stream != NULL) {
        IStream_Release(stream);
    }
    return result;
}

static int by_value(const void* left, const void* right) {
    const double a = *(const double*)left;
    const double b = *(const double*)right;
    return (a > b) - (a < b);
}

/* The first call apart, since it alone pays for the DLL's first use; the rest as the steady
 * state of a surrogate that makes one thumbnail after another. */
static void print_times(const wchar_t* name, double* seconds, int count) {
    double total = 0;
    int i;
    if (count == 1) {
        wprintf(L"%ls: 1 call, %.1f ms\n", name, seconds[0] * 1000);
        return;
    }
    for (i = 1; i < count; ++i) {
        total += seconds[i];
    }
    qsort(seconds + 1, (size_t)(count - 1), sizeof seconds[0], by_value);
    wprintf(L"%ls: %d calls, first %.1f ms, then median %.1f ms, mean %.1f ms, min %.1f ms, max %.1f ms\n", name,
            count, seconds[0] * 1000, seconds[1 + (count - 1) / 2] * 1000, total / (count - 1) * 1000,
            seconds[1] * 1000, seconds[count - 1] * 1000);
}

/* `repeat` thumbnails of the file, the last one saved; with `timed`, a line of their times. */
static void thumbnail_of(const wchar_t* path, enum stream_kind kind, UINT size, const wchar_t* folder, int repeat,
                         BOOL timed) {
    const wchar_t* name = PathFindFileNameW(path);
    CLSID clsid;
    test_stream own;
    BYTE* bytes = NULL;
    DWORD length = 0;
    HBITMAP bitmap = NULL;
    WTS_ALPHATYPE alpha = WTSAT_UNKNOWN;
    HRESULT result = S_OK;
    double* seconds = (double*)calloc((size_t)repeat, sizeof(double));
    int done = 0;
    if (!handler_for(path, &clsid)) {
        wprintf(L"%ls: no handler\n", name);
        free(seconds);
        return;
    }
    if (seconds == NULL) {
        result = E_OUTOFMEMORY;
    } else if (kind != file_stream) {
        bytes = read_file(path, &length);
        result = bytes != NULL ? S_OK : E_FAIL;
    }
    for (; done < repeat && SUCCEEDED(result); ++done) {
        if (bitmap != NULL) {
            DeleteObject(bitmap);
            bitmap = NULL;
        }
        result = one_thumbnail(&clsid, path, kind, bytes, length, &own, size, &bitmap, &alpha, &seconds[done]);
    }
    if (SUCCEEDED(result)) {
        result = save_bitmap(bitmap, alpha, folder, name);
    } else {
        wprintf(L"%ls: failed 0x%08lX", name, (unsigned long)result);
    }
    if (SUCCEEDED(result) || bitmap == NULL) {
        if (kind != file_stream && kind != memory_stream && bytes != NULL) {
            wprintf(L" after %llu bytes read", own.given);
        }
        wprintf(L"\n");
    }
    if (SUCCEEDED(result) && timed) {
        print_times(name, seconds, done);
    }
    if (bitmap != NULL) {
        DeleteObject(bitmap);
    }
    free(bytes);
    free(seconds);
}

int wmain(int argc, wchar_t** argv) {
    static const wchar_t* const kinds[] = {L"file", L"memory", L"trickle", L"failing", L"short", L"oversized"};
    enum stream_kind kind = file_stream;
    UINT size = 256;
    int repeat = 1;
    BOOL timed = FALSE;
    int first = 1;
    int i;
    for (; first + 1 < argc && wcsncmp(argv[first], L"--", 2) == 0; first += 2) {
        if (wcscmp(argv[first], L"--size") == 0) {
            size = (UINT)wcstoul(argv[first + 1], NULL, 10);
        } else if (wcscmp(argv[first], L"--repeat") == 0) {
            repeat = (int)wcstol(argv[first + 1], NULL, 10);
            timed = TRUE;
            if (repeat < 1 || repeat > 100000) {
                fwprintf(stderr, L"--repeat takes 1 to 100000\n");
                return 2;
            }
        } else if (wcscmp(argv[first], L"--stream") == 0) {
            for (i = 0; i < (int)(sizeof kinds / sizeof kinds[0]) && wcscmp(argv[first + 1], kinds[i]) != 0; ++i) {
            }
            if (i == (int)(sizeof kinds / sizeof kinds[0])) {
                fwprintf(stderr, L"unknown stream kind %ls\n", argv[first + 1]);
                return 2;
            }
            kind = (enum stream_kind)i;
        } else {
            break;
        }
    }
    if (argc - first < 1) {
        fwprintf(stderr, L"usage: thumbnail_host [--size N] [--stream KIND] [--repeat N] OUTPUT_FOLDER FILE...\n");
        return 2;
    }
    if (FAILED(CoInitializeEx(NULL, COINIT_APARTMENTTHREADED))) {
        return 1;
    }
    for (i = first + 1; i < argc; ++i) {
        thumbnail_of(argv[i], kind, size, argv[first], repeat, timed);
        fflush(stdout);
    }
    /* Every object given back: the handler's DLL must be free to go. */
    if (server != NULL) {
        HRESULT(STDAPICALLTYPE * can_unload)(void) =
            (HRESULT(STDAPICALLTYPE*)(void))(void (*)(void))GetProcAddress(server, "DllCanUnloadNow");
        wprintf(L"DllCanUnloadNow: %ls\n", can_unload == NULL ? L"missing" : can_unload() == S_OK ? L"S_OK" : L"S_FALSE");
    }
    CoUninitialize();
    return 0;
}
