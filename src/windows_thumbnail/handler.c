/* The COM objects Explorer creates: a class factory and the handler, which takes the file
 * as a stream (IInitializeWithStream, the one way Explorer initialises a handler it runs in
 * an isolated process) and gives its thumbnail (IThumbnailProvider). Plain C structs with
 * the interfaces' vtables; the thumbnail is made in stream_thumbnail.cpp. */
#define COBJMACROS
#include <windows.h>
#include <objbase.h>
#include <propsys.h>
#include <stddef.h>
#include <thumbcache.h>

#include "windows_thumbnail/handler_ids.h"
#include "windows_thumbnail/stream_thumbnail.h"

/* IThumbnailProvider's interface id, which mingw-w64's uuid library lacks. */
static const IID thumbnail_provider_iid = {0xe357fccd, 0xa995, 0x4576, {0xb0, 0x1f, 0x23, 0x46, 0x30, 0x15, 0x4e, 0x96}};

/* What keeps the DLL loaded: handlers alive, and the factory's references and locks. */
static LONG live_handlers;
static LONG server_locks;

/* One object with two interfaces, each a vtable pointer that callers hold the address of. Both
   share the one reference count. The stream is NULL until the handler is initialised, and from
   then on the handler holds its own reference to it. */
typedef struct handler {
    IInitializeWithStream initialize; /* first: the object's IUnknown */
    IThumbnailProvider provider;
    LONG references;
    IStream* stream;
} handler;

static handler* handler_of_initialize(IInitializeWithStream* self) {
    return (handler*)((char*)self - offsetof(handler, initialize));
}

/* A caller passes the address of the member, not of the object, so the member's offset is taken
   off: one pointer's size here, 0 for `initialize`. */
static handler* handler_of_provider(IThumbnailProvider* self) {
    return (handler*)((char*)self - offsetof(handler, provider));
}

/* IUnknown gets the same address whichever interface is asked, since COM compares that pointer to
   tell objects apart. Success adds a reference that the caller must release; an unknown interface
   sets the output to NULL and leaves the count alone. */
static HRESULT handler_query(handler* object, REFIID iid, void** out) {
    if (out == NULL) {
        return E_POINTER;
    }
    if (IsEqualIID(iid, &IID_IUnknown) || IsEqualIID(iid, &IID_IInitializeWithStream)) {
        *out = &object->initialize;
    } else if (IsEqualIID(iid, &thumbnail_provider_iid)) {
        *out = &object->provider;
    } else {
        *out = NULL;
        return E_NOINTERFACE;
    }
    InterlockedIncrement(&object->references);
    return S_OK;
}

static ULONG handler_add_ref(handler* object) { return (ULONG)InterlockedIncrement(&object->references); }

/* The count is kept in a local because the object may be gone by the return. The last release also
   gives back the stream, if one was ever set, and only then stops counting the handler as alive. */
static ULONG handler_release(handler* object) {
    const LONG left = InterlockedDecrement(&object->references);
    if (left == 0) {
        if (object->stream != NULL) {
            IStream_Release(object->stream);
        }
        HeapFree(GetProcessHeap(), 0, object);
        InterlockedDecrement(&live_handlers);
    }
    return (ULONG)left;
}

static HRESULT STDMETHODCALLTYPE initialize_query(IInitializeWithStream* self, REFIID iid, void** out) {
    return handler_query(handler_of_initialize(self), iid, out);
}

static ULONG STDMETHODCALLTYPE initialize_add_ref(IInitializeWithStream* self) {
    return handler_add_ref(handler_of_initialize(self));
}

static ULONG STDMETHODCALLTYPE initialize_release(IInitializeWithStream* self) {
    return handler_release(handler_of_initialize(self));
}

/* Accepts one stream in the handler's life: a second call fails and the first stream stays. */
static HRESULT STDMETHODCALLTYPE initialize_with_stream(IInitializeWithStream* self, IStream* stream, DWORD mode) {
    handler* object = handler_of_initialize(self);
    (void)mode;
    if (stream == NULL) {
        return E_INVALIDARG;
    }
    if (object->stream != NULL) {
        return HRESULT_FROM_WIN32(ERROR_ALREADY_INITIALIZED);
    }
    /* The caller may release its own reference once this returns; handler_release gives this one
       back. */
    IStream_AddRef(stream);
    object->stream = stream;
    return S_OK;
}

static HRESULT STDMETHODCALLTYPE provider_query(IThumbnailProvider* self, REFIID iid, void** out) {
    return handler_query(handler_of_provider(self), iid, out);
}

static ULONG STDMETHODCALLTYPE provider_add_ref(IThumbnailProvider* self) {
    return handler_add_ref(handler_of_provider(self));
}

static ULONG STDMETHODCALLTYPE provider_release(IThumbnailProvider* self) {
    return handler_release(handler_of_provider(self));
}

/* Works only after initialize_with_stream. Before that it clears the bitmap, if given, and fails;
   otherwise the output pointers are checked by the function it calls. */
static HRESULT STDMETHODCALLTYPE provider_get_thumbnail(IThumbnailProvider* self, UINT size, HBITMAP* bitmap,
                                                        WTS_ALPHATYPE* alpha) {
    handler* object = handler_of_provider(self);
    if (object->stream == NULL) {
        if (bitmap != NULL) {
            *bitmap = NULL;
        }
        return E_UNEXPECTED;
    }
    return vexlora_stream_thumbnail(object->stream, size, bitmap, alpha);
}

/* The order is fixed by the interface: the three IUnknown methods first, then its own. */
static IInitializeWithStreamVtbl initialize_vtable = {
    initialize_query, initialize_add_ref, initialize_release, initialize_with_stream,
};

static IThumbnailProviderVtbl provider_vtable = {
    provider_query, provider_add_ref, provider_release, provider_get_thumbnail,
};

/* The factory is one static object: its references count as locks on the server. */
static HRESULT STDMETHODCALLTYPE factory_query(IClassFactory* self, REFIID iid, void** out) {
    if (out == NULL) {
        return E_POINTER;
    }
    if (IsEqualIID(iid, &IID_IUnknown) || IsEqualIID(iid, &IID_IClassFactory)) {
        *out = self;
        InterlockedIncrement(&server_locks);
        return S_OK;
    }
    *out = NULL;
    return E_NOINTERFACE;
}

/* The number returned covers every reference and lock on the server, so it says nothing exact
   about one caller's references. */
static ULONG STDMETHODCALLTYPE factory_add_ref(IClassFactory* self) {
    (void)self;
    return (ULONG)InterlockedIncrement(&server_locks);
}

static ULONG STDMETHODCALLTYPE factory_release(IClassFactory* self) {
    (void)self;
    return (ULONG)InterlockedDecrement(&server_locks);
}

static HRESULT STDMETHODCALLTYPE factory_create(IClassFactory* self, IUnknown* outer, REFIID iid, void** out) {
    handler* object;
    HRESULT result;
    (void)self;
    if (out == NULL) {
        return E_POINTER;
    }
    *out = NULL;
    /* An outer object would need its own IUnknown answered, but handler_query always gives the
       handler's. */
    if (outer != NULL) {
        return CLASS_E_NOAGGREGATION;
    }
    /* Zeroed memory makes the stream NULL, which both initialising and releasing rely on. */
    object = (handler*)HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof(handler));
    if (object == NULL) {
        return E_OUTOFMEMORY;
    }
    object->initialize.lpVtbl = &initialize_vtable;
    object->provider.lpVtbl = &provider_vtable;
    /* This first reference belongs to this function. If the query succeeds the count goes from 1
       to 2 and the release below leaves 1 for the caller; if it fails, the same release takes it
       to 0 and frees the object. */
    object->references = 1;
    /* Counted before the release below, which may already take it off again. */
    InterlockedIncrement(&live_handlers);
    result = handler_query(object, iid, out);
    handler_release(object);
    return result;
}

static HRESULT STDMETHODCALLTYPE factory_lock(IClassFactory* self, BOOL lock) {
    (void)self;
    if (lock) {
        InterlockedIncrement(&server_locks);
    } else {
        InterlockedDecrement(&server_locks);
    }
    return S_OK;
}

static IClassFactoryVtbl factory_vtable = {
    factory_query, factory_add_ref, factory_release, factory_create, factory_lock,
};

static IClassFactory factory = {&factory_vtable};

/* Gives out the factory for this one class id only. The reference that factory_query adds keeps
   the DLL loaded until the caller releases it. */
STDAPI DllGetClassObject(REFCLSID clsid, REFIID iid, LPVOID* out) {
    CLSID ours;
    if (out == NULL) {
        return E_POINTER;
    }
    *out = NULL;
    if (FAILED(CLSIDFromString(VEXLORA_HANDLER_CLSID, &ours)) || !IsEqualCLSID(clsid, &ours)) {
        return CLASS_E_CLASSNOTAVAILABLE;
    }
    return factory_query(&factory, iid, out);
}

/* With the factory released but one handler still held, the counts are 0 and 1 and the answer is
   S_FALSE, since that handler's vtables and code lie in this DLL. */
STDAPI DllCanUnloadNow(void) { return live_handlers == 0 && server_locks == 0 ? S_OK : S_FALSE; }
