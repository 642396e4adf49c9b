// The endgame bitbase library, loaded at run time from "Bitbases Path".
#pragma once

// Cache sizes accepted from "Bitbases Cache Size", in megabytes.
constexpr int BITBASE_CACHE_MB_MIN = 16;
constexpr int BITBASE_CACHE_MB_MAX = 1024;
constexpr int BITBASE_DEFAULT_CACHE_MB = 16;
extern const char* const bitbase_default_path;

// The library was loaded by the last bitbases_load.
extern bool bitbases_loaded;

// Unloads any earlier library, then loads path + the library file name and
// initialises it with the given cache; false when anything fails.
bool bitbases_load(const char* path, int cache_bytes);
