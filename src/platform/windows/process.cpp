#include "platform/process.h"

#include "platform/process_lines.h"
#include "platform/windows/wide_names.h"

#include <cerrno>
#include <io.h>
#include <mutex>
#include <string>
#include <windows.h>

struct platform_process {
    HANDLE process = nullptr;
    HANDLE in_pipe = nullptr;  // the child's standard input
    HANDLE out_pipe = nullptr; // the child's standard output
    process_output output;
};

const char platform_program_suffix[] = ".exe";

namespace {

constexpr DWORD IDLE_MS = 1;

// The child's ends of the pipes are inheritable only while it is started, and
// one child is started at a time: a child that another thread starts meanwhile
// would inherit them too, and closing our end of an input would then never
// reach its child as the end of input.
std::mutex start_lock;

// One argument as the C runtime's command-line parser reads it back.
std::wstring quoted(const std::wstring& arg) {
    if (!arg.empty() && arg.find_first_of(L" \t\"") == std::wstring::npos) return arg;
    std::wstring text = L"\"";
    for (size_t i = 0;; i++) {
        size_t backslashes = 0;
        while (i < arg.size() && arg[i] == L'\\') {
            i++;
            backslashes++;
        }
        if (i == arg.size()) {
            text.append(backslashes * 2, L'\\');
            break;
        }
        text.append(arg[i] == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        text += arg[i];
    }
    return text + L"\"";
}

void close_handle(HANDLE& handle) {
    if (handle != nullptr) CloseHandle(handle);
    handle = nullptr;
}

// errno for the system's error, for platform_error_text.
void set_errno(DWORD error) {
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
        errno = ENOENT;
        break;
    case ERROR_ACCESS_DENIED:
        errno = EACCES;
        break;
    case ERROR_BAD_EXE_FORMAT:
        errno = ENOEXEC;
        break;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
        errno = ENOMEM;
        break;
    default:
        errno = EINVAL;
        break;
    }
}

// A read of the child's output within timeout_ms. Without a limit ReadFile
// waits; with one the pipe is peeked at until bytes come.
int fill(HANDLE pipe, char* data, int room, int timeout_ms) {
    uint64_t deadline = platform_now_ms() + static_cast<uint64_t>(timeout_ms < 0 ? 0 : timeout_ms);
    for (;;) {
        DWORD available = 0;
        if (timeout_ms >= 0) {
            if (!PeekNamedPipe(pipe, nullptr, 0, nullptr, &available, nullptr))
                return 0; // the child's end is closed
            if (available == 0) {
                if (platform_now_ms() >= deadline) return -1;
                Sleep(IDLE_MS);
                continue;
            }
        }
        DWORD want = static_cast<DWORD>(room);
        if (available > 0 && available < want) want = available;
        DWORD n = 0;
        if (!ReadFile(pipe, data, want, &n, nullptr)) return 0;
        if (n > 0) return static_cast<int>(n);
    }
}

} // namespace

platform_process* platform_process_start(const char* program, const char* const* arguments) {
    // The system wants backslashes in a path; users and scripts write "/".
    std::wstring name = wide_name(program);
    if (name.empty()) {
        errno = ENOENT;
        return nullptr;
    }
    for (wchar_t& c : name)
        if (c == L'/') c = L'\\';
    std::wstring command = quoted(name);
    for (const char* const* a = arguments; *a != nullptr; a++) {
        command += L' ';
        command += quoted(wide_name(*a));
    }
    SECURITY_ATTRIBUTES inherited = {sizeof inherited, nullptr, TRUE};
    HANDLE child_in = nullptr, child_out = nullptr, in_pipe = nullptr, out_pipe = nullptr;
    std::lock_guard<std::mutex> guard(start_lock);
    if (!CreatePipe(&child_in, &in_pipe, &inherited, 0)) {
        set_errno(GetLastError());
        return nullptr;
    }
    if (!CreatePipe(&out_pipe, &child_out, &inherited, 0)) {
        set_errno(GetLastError());
        close_handle(child_in);
        close_handle(in_pipe);
        return nullptr;
    }
    SetHandleInformation(in_pipe, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(out_pipe, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = child_in;
    startup.hStdOutput = child_out;
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION info = {};
    BOOL started = CreateProcessW(name.c_str(), command.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                  nullptr, &startup, &info);
    DWORD error = started ? 0 : GetLastError();
    close_handle(child_in);
    close_handle(child_out);
    if (!started) {
        close_handle(in_pipe);
        close_handle(out_pipe);
        set_errno(error);
        return nullptr;
    }
    CloseHandle(info.hThread);
    platform_process* process = new platform_process;
    process->process = info.hProcess;
    process->in_pipe = in_pipe;
    process->out_pipe = out_pipe;
    return process;
}

bool platform_process_write(platform_process* process, const char* text, size_t length) {
    while (length > 0) {
        if (process->in_pipe == nullptr) return false;
        DWORD n = 0;
        if (!WriteFile(process->in_pipe, text, static_cast<DWORD>(length), &n, nullptr))
            return false; // the child has gone
        text += n;
        length -= n;
    }
    return true;
}

int platform_process_read_line(platform_process* process, char* buffer, int size, int timeout_ms) {
    HANDLE pipe = process->out_pipe;
    return process_read_line(
        process->output, buffer, size, timeout_ms,
        [pipe](char* data, int room, int left_ms) { return fill(pipe, data, room, left_ms); });
}

int platform_process_finish(platform_process* process, int timeout_ms) {
    close_handle(process->in_pipe);
    int status = -1;
    if (WaitForSingleObject(process->process,
                            static_cast<DWORD>(timeout_ms < 0 ? 0 : timeout_ms)) == WAIT_OBJECT_0) {
        DWORD code = 0;
        if (GetExitCodeProcess(process->process, &code)) status = static_cast<int>(code);
    } else {
        TerminateProcess(process->process, 1);
        WaitForSingleObject(process->process, INFINITE);
    }
    close_handle(process->out_pipe);
    close_handle(process->process);
    delete process;
    return status;
}

bool platform_stderr_is_terminal() {
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
}
