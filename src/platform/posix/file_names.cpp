/*
 * Hands names on unchanged, since POSIX file names are plain bytes.
 */
#include "platform/file_names.h"

FILE* platform_file_open(const char* name, const char* mode) { return fopen(name, mode); }

std::filesystem::path platform_file_path(const char* name) { return name; }
