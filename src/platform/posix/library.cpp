#include "platform/library.h"

#include <dlfcn.h>

void* platform_library_open(const char* file) { return dlopen(file, RTLD_NOW | RTLD_LOCAL); }

void* platform_library_symbol(void* library, const char* name) { return dlsym(library, name); }

void platform_library_close(void* library) {
    if (library != nullptr) dlclose(library);
}

bool platform_is_path_separator(char c) { return c == '/'; }
