// Run-time loading of shared libraries: the only way the engine reaches the
// bitbase library, which it never links against. Symbols are bound when the
// library is opened, so a library with unresolved references fails to open
// instead of failing at the first probe. Main thread only; a symbol found in a
// library stays valid until that library is closed.
#pragma once

// Opens the shared library file (a name with a "/" is a path, a relative one taken from the
// working folder); null on failure.
void* platform_library_open(const char* file);
// The address of an exported symbol of an open library; null when it has none.
void* platform_library_symbol(void* library, const char* name);
// Closes a library returned by platform_library_open; null is ignored.
void platform_library_close(void* library);
// True for a character that ends a folder name in a path.
bool platform_is_path_separator(char c);
// The folder of the running program's file, with its separator at the end, into buffer
// (size bytes, terminated); false when the system does not tell or it does not fit.
bool platform_program_folder(char* buffer, int size);
