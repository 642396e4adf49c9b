// File and folder names as options give them. A GUI sends a path as text, in
// UTF-8 (most of today's programs) or, on Windows, in the ANSI code page
// (older ones). On Windows a name that is valid UTF-8 is taken as UTF-8 and
// opened through the wide-character calls, any other name in the ANSI code
// page, as before; elsewhere a name is its bytes. The engine opens its book
// and its bitbase library by these rules (platform.h, library.h), and the
// bitbase libraries open their folder and tables by them too, so that a path
// in any language works.
#pragma once

#include <cstdio>
#include <filesystem>

// fopen of the named file.
FILE* platform_file_open(const char* name, const char* mode);

// The named file or folder, for the standard library's file-system calls.
std::filesystem::path platform_file_path(const char* name);
