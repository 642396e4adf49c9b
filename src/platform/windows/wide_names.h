// The Windows side of platform/file_names.h, for the other Windows files of the
// platform layer, which call the system's wide-character functions only.
#pragma once

#include <string>

// The name in UTF-16: read as UTF-8 when it is valid UTF-8 (plain ASCII is),
// otherwise in the ANSI code page, as the system's "A" functions read it.
std::wstring wide_name(const char* name);
