#include "platform/file_names.h"

#include "platform/windows/wide_names.h"

#include <windows.h>

namespace {

// name in code_page into wide; flags MB_ERR_INVALID_CHARS make the conversion
// fail on text that is not valid in the code page.
bool convert(UINT code_page, DWORD flags, const char* name, std::wstring& wide) {
    // The length counts the terminating null.
    int length = MultiByteToWideChar(code_page, flags, name, -1, nullptr, 0);
    if (length <= 0) return false;
    wide.resize(static_cast<size_t>(length));
    if (MultiByteToWideChar(code_page, flags, name, -1, wide.data(), length) != length)
        return false;
    wide.pop_back(); // the null
    return true;
}

} // namespace

std::wstring wide_name(const char* name) {
    std::wstring wide;
    // A byte that starts no sequence, a cut or overlong sequence or a
    // surrogate fails the UTF-8 conversion: such a name is ANSI text.
    if (convert(CP_UTF8, MB_ERR_INVALID_CHARS, name, wide)) return wide;
    if (convert(CP_ACP, 0, name, wide)) return wide;
    return std::wstring();
}

FILE* platform_file_open(const char* name, const char* mode) {
    return _wfopen(wide_name(name).c_str(), wide_name(mode).c_str());
}

std::filesystem::path platform_file_path(const char* name) { return wide_name(name); }
