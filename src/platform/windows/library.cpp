#include "platform/library.h"

#include "platform/windows/wide_names.h"

#include <string>
#include <windows.h>

namespace {

// Room for the program's name: Windows' own limit for a path in wide characters.
constexpr DWORD MAX_PATH_WIDE = 32768;

} // namespace

void* platform_library_open(const char* file) {
    // The name is UTF-8 or ANSI text (platform/file_names.h). The loader wants
    // backslashes in a path; users write "c:/egbb/".
    std::wstring name = wide_name(file);
    if (name.empty()) return nullptr;
    for (wchar_t& c : name)
        if (c == L'/') c = L'\\';
    // The loader looks for a relative name, even ".\\egbbdll.dll", along its
    // search order, which starts at the program's folder: a relative path is
    // made full from the working folder first. Loaded with the altered search
    // path, the library's own DLLs are found beside it.
    DWORD full_size = GetFullPathNameW(name.c_str(), 0, nullptr, nullptr);
    if (full_size == 0) return nullptr;
    std::wstring full(full_size, L'\0');
    DWORD full_length = GetFullPathNameW(name.c_str(), full_size, full.data(), nullptr);
    if (full_length == 0 || full_length >= full_size) return nullptr;
    full.resize(full_length);
    // No message box when the file is missing or not a library: the engine
    // runs without a window and only reports that the library did not load.
    UINT old_mode = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    HMODULE library = LoadLibraryExW(full.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    SetErrorMode(old_mode);
    return reinterpret_cast<void*>(library);
}

void* platform_library_symbol(void* library, const char* name) {
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
}

void platform_library_close(void* library) {
    if (library != nullptr) FreeLibrary(static_cast<HMODULE>(library));
}

bool platform_is_path_separator(char c) { return c == '/' || c == '\\'; }

// In UTF-8, which every file name of the platform layer reads as such
// (platform/file_names.h): the ANSI code page may lack letters of the folder.
bool platform_program_folder(char* buffer, int size) {
    if (size < 2) return false;
    std::wstring wide(MAX_PATH_WIDE, L'\0');
    DWORD length = GetModuleFileNameW(nullptr, wide.data(), MAX_PATH_WIDE);
    if (length == 0 || length >= MAX_PATH_WIDE) return false; // cut short
    while (length > 0 && wide[length - 1] != L'\\' && wide[length - 1] != L'/') length--;
    if (length == 0) return false;
    int bytes = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(length), buffer,
                                    size - 1, nullptr, nullptr);
    if (bytes <= 0) return false; // does not fit
    buffer[bytes] = '\0';
    return true;
}
