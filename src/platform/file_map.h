// A file mapped into memory for reading, as the Syzygy library checks its
// table files before its probing code may open them (egbblib/syzygy.cpp): only
// a regular file is mapped, and the opening never waits (a named pipe without
// a writer, a device). Named as the engine names files (file_names.h).
#pragma once

#include <cstddef>
#include <cstdint>

enum platform_map_status {
    PLATFORM_MAP_OK,
    PLATFORM_MAP_MISSING,     // no such file (or folder on its way)
    PLATFORM_MAP_NOT_REGULAR, // a folder, a named pipe, a device
    PLATFORM_MAP_FAILED       // there, but it cannot be opened or mapped
};

struct platform_mapped_file {
    const uint8_t* data; // null for an empty file
    size_t size;
};

// Maps the named file whole for reading into *file when it is a regular file.
// A mapped file must be unmapped.
platform_map_status platform_map_file(const char* name, platform_mapped_file* file);
void platform_unmap_file(platform_mapped_file* file);
