// Fathom's file opening (see fathom.c): only files that the library accepts,
// and never waiting, whatever a name turns out to be.
#include "fathom_files.h"

#ifdef _WIN32
#include "platform/file_names.h"

#include <windows.h>

// Also opens a name that is valid UTF-8 as UTF-8 (platform/file_names.h).
extern "C" HANDLE fathom_open_file(const char* name, DWORD access, DWORD share,
                                   LPSECURITY_ATTRIBUTES security, DWORD disposition, DWORD flags,
                                   HANDLE template_file) {
    if (!table_file_accepted(name)) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    return CreateFileW(platform_file_path(name).c_str(), access, share, security, disposition,
                       flags, template_file);
}
#else
#include <cerrno>
#include <fcntl.h>

extern "C" int fathom_open_table(const char* name, int flags) {
    if (!table_file_accepted(name)) {
        errno = ENOENT;
        return -1;
    }
    return open(name, flags | O_NONBLOCK | O_CLOEXEC);
}
#endif
