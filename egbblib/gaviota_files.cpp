// The file opening of the Gaviota probing code in the Windows library (see
// gaviota_files.h).
#include "platform/file_names.h"

extern "C" FILE* gaviota_fopen(const char* name, const char* mode) {
    return platform_file_open(name, mode);
}
