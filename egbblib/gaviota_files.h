/* Forced into every file of the Gaviota probing code that the Windows library
   builds: the code opens its tables with fopen, which takes ANSI text only;
   gaviota_fopen opens a name that is valid UTF-8 as UTF-8, as the engine opens
   its files (platform/file_names.h), so that tables load from a folder named
   in any language. stdio.h comes first, so its fopen stays as it is. */
#pragma once

#include <stdio.h>

#ifdef __cplusplus
extern "C"
#endif
    FILE*
    gaviota_fopen(const char* name, const char* mode);

#define fopen gaviota_fopen
