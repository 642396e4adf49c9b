/*
 * Loads shared libraries through dlopen and finds the running program's folder through /proc.
 */
#include "platform/library.h"

#include <dlfcn.h>
#include <unistd.h>

void* platform_library_open(const char* file) { return dlopen(file, RTLD_NOW | RTLD_LOCAL); }

void* platform_library_symbol(void* library, const char* name) { return dlsym(library, name); }

void platform_library_close(void* library) {
    if (library != nullptr) dlclose(library);
}

bool platform_is_path_separator(char c) { return c == '/'; }

bool platform_program_folder(char* buffer, int size) {
    if (size < 2) return false;
    ssize_t length = readlink("/proc/self/exe", buffer, static_cast<size_t>(size - 1));
    // readlink adds no null and cuts silently, so a result filling all size - 1 bytes counts as
    // cut.
    if (length <= 0 || length >= size - 1) return false; // perhaps cut short
    while (length > 0 && buffer[length - 1] != '/') length--;
    // The slash stays: /opt/x/prog gives /opt/x/.
    buffer[length] = '\0';
    return length > 0;
}
