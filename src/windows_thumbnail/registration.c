/* Registration for the current user, under HKCU\Software\Classes, so that no administrator
 * is needed: the class (InprocServer32, apartment-threaded) and, for every extension, the
 * thumbnail handler key under <extension>\ShellEx. The extension's own default value and
 * ProgID are never touched. Unregistering takes back exactly what registering did: the keys
 * it created (named under the class's "Created keys") go when they are empty, and a handler
 * it replaced (kept under "Replaced handlers", with its type) comes back. */
#include <windows.h>
#include <olectl.h>
#include <shlobj.h>
#include <shlwapi.h>
#include <wchar.h>

#include "windows_thumbnail/handler_ids.h"

#define CLASSES L"Software\\Classes"
#define CLASS_KEY CLASSES L"\\CLSID\\" VEXLORA_HANDLER_CLSID
#define CREATED_KEY CLASS_KEY L"\\Created keys"
#define REPLACED_KEY CLASS_KEY L"\\Replaced handlers"
/* Long enough for every path written here, all under HKCU. */
#define PATH_LENGTH 128

static const wchar_t* const extensions[] = {VEXLORA_HANDLER_EXTENSIONS};

static HRESULT from_status(LONG status) { return status == ERROR_SUCCESS ? S_OK : HRESULT_FROM_WIN32(status); }

static BOOL handler_key_path(const wchar_t* extension, wchar_t* path) {
    return swprintf(path, PATH_LENGTH, CLASSES L"\\%ls\\ShellEx\\%ls", extension, VEXLORA_THUMBNAIL_PROVIDER_KEY) > 0;
}

/* Opens root\path, creating every missing key on the way and naming each under `created`
 * (when given) before going on, so that a registration cut short is still undone whole. */
static LONG create_path(HKEY root, const wchar_t* path, HKEY created, HKEY* out) {
    wchar_t prefix[PATH_LENGTH];
    const size_t length = wcslen(path);
    size_t end;
    if (length >= PATH_LENGTH) {
        return ERROR_BUFFER_OVERFLOW;
    }
    for (end = 1; end <= length; ++end) {
        HKEY key;
        DWORD disposition = 0;
        LONG status;
        if (end < length && path[end] != L'\\') {
            continue;
        }
        wmemcpy(prefix, path, end);
        prefix[end] = L'\0';
        status = RegCreateKeyExW(root, prefix, 0, NULL, 0, KEY_READ | KEY_WRITE, NULL, &key, &disposition);
        if (status != ERROR_SUCCESS) {
            return status;
        }
        if (disposition == REG_CREATED_NEW_KEY && created != NULL) {
            status = RegSetValueExW(created, prefix, 0, REG_SZ, (const BYTE*)L"", sizeof(wchar_t));
        }
        if (end < length || status != ERROR_SUCCESS) {
            RegCloseKey(key);
        } else {
            *out = key;
        }
        if (status != ERROR_SUCCESS) {
            return status;
        }
    }
    return ERROR_SUCCESS;
}

static LONG set_string(HKEY key, const wchar_t* name, const wchar_t* value) {
    return RegSetValueExW(key, name, 0, REG_SZ, (const BYTE*)value, (DWORD)((wcslen(value) + 1) * sizeof(wchar_t)));
}

/* Whether the key's default value is this class, as a string. */
static BOOL holds_this_class(HKEY key) {
    wchar_t value[64];
    DWORD size = sizeof value;
    DWORD type = 0;
    return RegQueryValueExW(key, NULL, NULL, &type, (BYTE*)value, &size) == ERROR_SUCCESS && type == REG_SZ &&
           size >= sizeof(wchar_t) && value[size / sizeof(wchar_t) - 1] == L'\0' &&
           _wcsicmp(value, VEXLORA_HANDLER_CLSID) == 0;
}

/* Another handler's default value, copied with its type unless one is kept already. */
static LONG keep_replaced(HKEY handler_key, HKEY replaced, const wchar_t* extension) {
    DWORD type = 0;
    DWORD size = 0;
    BYTE* data;
    LONG status;
    if (RegQueryValueExW(handler_key, NULL, NULL, &type, NULL, &size) != ERROR_SUCCESS || holds_this_class(handler_key) ||
        RegQueryValueExW(replaced, extension, NULL, NULL, NULL, NULL) == ERROR_SUCCESS) {
        return ERROR_SUCCESS;
    }
    data = (BYTE*)HeapAlloc(GetProcessHeap(), 0, size + 1);
    if (data == NULL) {
        return ERROR_NOT_ENOUGH_MEMORY;
    }
    status = RegQueryValueExW(handler_key, NULL, NULL, &type, data, &size);
    if (status == ERROR_SUCCESS) {
        status = RegSetValueExW(replaced, extension, 0, type, data, size);
    }
    HeapFree(GetProcessHeap(), 0, data);
    return status;
}

static LONG register_class(HKEY root) {
    wchar_t module_path[MAX_PATH];
    HMODULE module = NULL;
    HKEY key = NULL;
    DWORD length;
    LONG status;
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            (LPCWSTR)(const void*)extensions, &module)) {
        return (LONG)GetLastError();
    }
    length = GetModuleFileNameW(module, module_path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) {
        return ERROR_BUFFER_OVERFLOW;
    }
    /* Inside the class's key, which goes whole: its keys need no naming. */
    status = create_path(root, CLASS_KEY L"\\InprocServer32", NULL, &key);
    if (status == ERROR_SUCCESS) {
        status = set_string(key, NULL, module_path);
    }
    if (status == ERROR_SUCCESS) {
        status = set_string(key, L"ThreadingModel", L"Apartment");
    }
    if (key != NULL) {
        RegCloseKey(key);
    }
    return status;
}

static LONG register_extension(HKEY root, HKEY created, HKEY replaced, const wchar_t* extension) {
    wchar_t path[PATH_LENGTH];
    HKEY key = NULL;
    LONG status;
    if (!handler_key_path(extension, path)) {
        return ERROR_BUFFER_OVERFLOW;
    }
    status = create_path(root, path, created, &key);
    if (status == ERROR_SUCCESS) {
        status = keep_replaced(key, replaced, extension);
    }
    if (status == ERROR_SUCCESS) {
        status = set_string(key, NULL, VEXLORA_HANDLER_CLSID);
    }
    if (key != NULL) {
        RegCloseKey(key);
    }
    return status;
}

static HRESULT register_user(void) {
    /* The record lives in the class's key, which unregistering removes whole: the keys above
     * it that registering creates are named once the record exists. */
    static const wchar_t* const above_record[] = {L"Software", CLASSES, CLASSES L"\\CLSID"};
    BOOL made[sizeof above_record / sizeof above_record[0]] = {FALSE};
    HKEY created = NULL;
    HKEY replaced = NULL;
    HKEY key = NULL;
    LONG status = ERROR_SUCCESS;
    size_t i;
    for (i = 0; status == ERROR_SUCCESS && i < sizeof above_record / sizeof above_record[0]; ++i) {
        DWORD disposition = 0;
        status = RegCreateKeyExW(HKEY_CURRENT_USER, above_record[i], 0, NULL, 0, KEY_READ, NULL, &key, &disposition);
        if (status == ERROR_SUCCESS) {
            made[i] = disposition == REG_CREATED_NEW_KEY;
            RegCloseKey(key);
        }
    }
    if (status == ERROR_SUCCESS) {
        status = create_path(HKEY_CURRENT_USER, CREATED_KEY, NULL, &created);
    }
    for (i = 0; status == ERROR_SUCCESS && i < sizeof above_record / sizeof above_record[0]; ++i) {
        if (made[i]) {
            status = RegSetValueExW(created, above_record[i], 0, REG_SZ, (const BYTE*)L"", sizeof(wchar_t));
        }
    }
    if (status == ERROR_SUCCESS) {
        status = create_path(HKEY_CURRENT_USER, REPLACED_KEY, NULL, &replaced);
    }
    if (status == ERROR_SUCCESS) {
        status = create_path(HKEY_CURRENT_USER, CLASS_KEY, NULL, &key);
    }
    if (status == ERROR_SUCCESS) {
        status = set_string(key, NULL, L"VEXLORA thumbnail handler");
        RegCloseKey(key);
    }
    if (status == ERROR_SUCCESS) {
        status = register_class(HKEY_CURRENT_USER);
    }
    for (i = 0; status == ERROR_SUCCESS && i < sizeof extensions / sizeof extensions[0]; ++i) {
        status = register_extension(HKEY_CURRENT_USER, created, replaced, extensions[i]);
    }
    if (replaced != NULL) {
        RegCloseKey(replaced);
    }
    if (created != NULL) {
        RegCloseKey(created);
    }
    return from_status(status);
}

/* The handler key back as it was: the replaced value restored, or this class's taken away. */
static void unregister_extension(HKEY root, HKEY replaced, const wchar_t* extension) {
    wchar_t path[PATH_LENGTH];
    HKEY key;
    DWORD type = 0;
    DWORD size = 0;
    if (!handler_key_path(extension, path) ||
        RegOpenKeyExW(root, path, 0, KEY_READ | KEY_WRITE, &key) != ERROR_SUCCESS) {
        return;
    }
    if (holds_this_class(key)) {
        BYTE* data = NULL;
        if (replaced != NULL && RegQueryValueExW(replaced, extension, NULL, &type, NULL, &size) == ERROR_SUCCESS) {
            data = (BYTE*)HeapAlloc(GetProcessHeap(), 0, size + 1);
        }
        if (data != NULL && RegQueryValueExW(replaced, extension, NULL, &type, data, &size) == ERROR_SUCCESS) {
            RegSetValueExW(key, NULL, 0, type, data, size);
        } else {
            RegDeleteValueW(key, NULL);
        }
        if (data != NULL) {
            HeapFree(GetProcessHeap(), 0, data);
        }
    }
    RegCloseKey(key);
}

static BOOL is_empty(HKEY root, const wchar_t* path) {
    HKEY key;
    DWORD subkeys = 1;
    DWORD values = 1;
    if (RegOpenKeyExW(root, path, 0, KEY_READ, &key) != ERROR_SUCCESS) {
        return FALSE;
    }
    if (RegQueryInfoKeyW(key, NULL, NULL, NULL, &subkeys, NULL, NULL, &values, NULL, NULL, NULL, NULL) !=
        ERROR_SUCCESS) {
        subkeys = 1;
    }
    RegCloseKey(key);
    return subkeys == 0 && values == 0;
}

static HRESULT unregister_user(void) {
    HKEY created = NULL;
    HKEY replaced = NULL;
    wchar_t* names = NULL;
    DWORD count = 0;
    DWORD longest = 0;
    DWORD i;
    size_t e;
    LONG status;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, REPLACED_KEY, 0, KEY_READ, &replaced) != ERROR_SUCCESS) {
        replaced = NULL;
    }
    for (e = 0; e < sizeof extensions / sizeof extensions[0]; ++e) {
        unregister_extension(HKEY_CURRENT_USER, replaced, extensions[e]);
    }
    if (replaced != NULL) {
        RegCloseKey(replaced);
    }
    /* The names of the created keys are read before the class's key, which holds them, goes. */
    if (RegOpenKeyExW(HKEY_CURRENT_USER, CREATED_KEY, 0, KEY_READ, &created) == ERROR_SUCCESS) {
        if (RegQueryInfoKeyW(created, NULL, NULL, NULL, NULL, NULL, NULL, &count, &longest, NULL, NULL, NULL) !=
            ERROR_SUCCESS) {
            count = 0;
        }
        names = count == 0 ? NULL
                           : (wchar_t*)HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY,
                                                 (size_t)count * (longest + 1) * sizeof(wchar_t));
        if (count != 0 && names == NULL) {
            RegCloseKey(created);
            return E_OUTOFMEMORY;
        }
        for (i = 0; names != NULL && i < count; ++i) {
            DWORD length = longest + 1;
            if (RegEnumValueW(created, i, names + (size_t)i * (longest + 1), &length, NULL, NULL, NULL, NULL) !=
                ERROR_SUCCESS) {
                names[(size_t)i * (longest + 1)] = L'\0';
            }
        }
        RegCloseKey(created);
    }
    status = RegDeleteTreeW(HKEY_CURRENT_USER, CLASS_KEY);
    if (status == ERROR_FILE_NOT_FOUND) {
        status = ERROR_SUCCESS;
    }
    /* Deepest first: a key's path is longer than its parent's. */
    for (; names != NULL;) {
        wchar_t* deepest = NULL;
        for (i = 0; i < count; ++i) {
            wchar_t* name = names + (size_t)i * (longest + 1);
            if (name[0] != L'\0' && (deepest == NULL || wcslen(name) > wcslen(deepest))) {
                deepest = name;
            }
        }
        if (deepest == NULL) {
            break;
        }
        if (is_empty(HKEY_CURRENT_USER, deepest)) {
            RegDeleteKeyW(HKEY_CURRENT_USER, deepest);
        }
        deepest[0] = L'\0';
    }
    if (names != NULL) {
        HeapFree(GetProcessHeap(), 0, names);
    }
    return from_status(status);
}

static HRESULT changed(HRESULT result) {
    /* Explorer reads the handlers again. */
    SHChangeNotify(SHCNE_ASSOCCHANGED, SHCNF_IDLIST, NULL, NULL);
    return result;
}

STDAPI DllRegisterServer(void) { return changed(register_user()); }

STDAPI DllUnregisterServer(void) { return changed(unregister_user()); }

/* regsvr32 /n /i:user (and /u /n /i:user): the per-user registration is the only one. */
STDAPI DllInstall(BOOL install, LPCWSTR command_line) {
    if (command_line != NULL && command_line[0] != L'\0' && _wcsicmp(command_line, L"user") != 0) {
        return E_INVALIDARG;
    }
    return install ? DllRegisterServer() : DllUnregisterServer();
}
