#include "platform/library.h"

#include "platform/windows/wide_names.h"

#include <string>
#include <windows.h>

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

bool platform_program_folder(char* buffer, int size) {
    if (size < 2) return false;
    DWORD length = GetModuleFileNameA(nullptr, buffer, static_cast<DWORD>(size));
    if (length == 0 || length >= static_cast<DWORD>(size)) return false; // cut short
    while (length > 0 && !platform_is_path_separator(buffer[length - 1])) length--;
    buffer[length] = '\0';
    return length > 0;
}
