#include "platform/file_map.h"

#include "platform/windows/wide_names.h"

#include <windows.h>

platform_map_status platform_map_file(const char* name, platform_mapped_file* file) {
    *file = {nullptr, 0};
    const std::wstring wide = wide_name(name);
    HANDLE handle = CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
            return PLATFORM_MAP_MISSING;
        // A folder does not open as a file: the system refuses access to it.
        DWORD attributes = GetFileAttributesW(wide.c_str());
        return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)
                   ? PLATFORM_MAP_NOT_REGULAR
                   : PLATFORM_MAP_FAILED;
    }
    platform_map_status status = PLATFORM_MAP_OK;
    LARGE_INTEGER size;
    if (GetFileType(handle) != FILE_TYPE_DISK) {
        status = PLATFORM_MAP_NOT_REGULAR;
    } else if (!GetFileSizeEx(handle, &size)) {
        status = PLATFORM_MAP_FAILED;
    } else if (size.QuadPart > 0) {
        HANDLE mapping = CreateFileMappingW(handle, nullptr, PAGE_READONLY, 0, 0, nullptr);
        void* data = mapping != nullptr ? MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0) : nullptr;
        if (mapping != nullptr) CloseHandle(mapping); // the view keeps the mapping
        if (data == nullptr) {
            status = PLATFORM_MAP_FAILED;
        } else {
            file->data = static_cast<const uint8_t*>(data);
            file->size = static_cast<size_t>(size.QuadPart);
        }
    }
    CloseHandle(handle);
    return status;
}

void platform_unmap_file(platform_mapped_file* file) {
    if (file->data != nullptr) UnmapViewOfFile(file->data);
    *file = {nullptr, 0};
}
