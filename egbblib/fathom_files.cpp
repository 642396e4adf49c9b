// The file opening of Fathom in the Windows Syzygy library (see fathom.c).
#include "platform/file_names.h"

#include <windows.h>

extern "C" HANDLE fathom_open_file(const char* name, DWORD access, DWORD share,
                                   LPSECURITY_ATTRIBUTES security, DWORD disposition, DWORD flags,
                                   HANDLE template_file) {
    return CreateFileW(platform_file_path(name).c_str(), access, share, security, disposition,
                       flags, template_file);
}
