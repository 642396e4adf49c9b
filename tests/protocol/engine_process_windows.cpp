// The Windows side of the test harness: the engine is started with anonymous
// pipes on its standard handles, as a Windows GUI starts it, so the engine
// polls its input with PeekNamedPipe. The harness peeks at the pipes too, so
// that no read waits longer than its timeout.
#include "engine_process.h"

#include <chrono>
#include <mutex>
#include <stdexcept>
#include <string>
#include <windows.h>

namespace {

using clock_type = std::chrono::steady_clock;

constexpr DWORD CHUNK = 65536;
constexpr int IDLE_MS = 1;
constexpr int START_ATTEMPTS = 3;
constexpr int START_RETRY_MS = 100;

long long ms_left(clock_type::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock_type::now());
    return left.count() > 0 ? left.count() : 0;
}

// The child's ends of the pipes are inheritable only while it is started, and
// one engine is started at a time: an engine started by another thread must
// not inherit them, or closing this engine's input would never reach it.
std::mutex start_lock;

// One argument as the C runtime's command-line parser reads it back.
std::string quoted(const std::string& arg) {
    if (!arg.empty() && arg.find_first_of(" \t\"") == std::string::npos) return arg;
    std::string text = "\"";
    for (size_t i = 0;; i++) {
        size_t backslashes = 0;
        while (i < arg.size() && arg[i] == '\\') {
            i++;
            backslashes++;
        }
        if (i == arg.size()) {
            text.append(backslashes * 2, '\\');
            break;
        }
        if (arg[i] == '"')
            text.append(backslashes * 2 + 1, '\\');
        else
            text.append(backslashes, '\\');
        text += arg[i];
    }
    return text + "\"";
}

void close_handle(void*& handle) {
    if (handle != nullptr) CloseHandle(handle);
    handle = nullptr;
}

} // namespace

std::string windows_path(std::string path) {
    for (char& c : path)
        if (c == '/') c = '\\';
    return path;
}

engine_process::engine_process(const std::string& binary, const std::vector<std::string>& args,
                               const std::string& folder) {
    SECURITY_ATTRIBUTES inherited = {sizeof inherited, nullptr, TRUE};
    HANDLE child_in = nullptr, child_out = nullptr, child_err = nullptr;
    std::string command = quoted(windows_path(binary));
    std::string directory = windows_path(folder);
    for (const std::string& a : args) {
        command += ' ';
        command += quoted(a);
    }
    std::lock_guard<std::mutex> guard(start_lock);
    if (!CreatePipe(&child_in, &in_pipe, &inherited, 0) ||
        !CreatePipe(&out_pipe, &child_out, &inherited, 0) ||
        !CreatePipe(&err_pipe, &child_err, &inherited, 0))
        throw std::runtime_error("CreatePipe failed");
    for (void* ours : {in_pipe, out_pipe, err_pipe})
        SetHandleInformation(ours, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = child_in;
    startup.hStdOutput = child_out;
    startup.hStdError = child_err;
    PROCESS_INFORMATION info = {};
    // Under Wine, starting a process now and then fails while many start at
    // once; a second attempt a moment later succeeds.
    BOOL started = FALSE;
    DWORD error = 0;
    for (int attempt = 0; attempt < START_ATTEMPTS && !started; attempt++) {
        if (attempt > 0) Sleep(START_RETRY_MS);
        started = CreateProcessA(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                 directory.empty() ? nullptr : directory.c_str(), &startup, &info);
        if (!started) error = GetLastError();
    }
    CloseHandle(child_in);
    CloseHandle(child_out);
    CloseHandle(child_err);
    if (!started)
        throw std::runtime_error("CreateProcess failed (error " + std::to_string(error) +
                                 "): " + command);
    CloseHandle(info.hThread);
    process = info.hProcess;
}

engine_process::~engine_process() {
    close_input();
    if (exit_status < 0 && process != nullptr && wait_exit(2000) < 0) {
        TerminateProcess(process, 128 + 9);
        WaitForSingleObject(process, INFINITE);
    }
    close_handle(out_pipe);
    close_handle(err_pipe);
    close_handle(process);
}

void engine_process::send(const std::string& line) { send_raw(line + "\n"); }

void engine_process::send_raw(const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size() && in_pipe != nullptr) {
        DWORD n = 0;
        if (!WriteFile(in_pipe, bytes.data() + done, static_cast<DWORD>(bytes.size() - done), &n,
                       nullptr))
            return; // the engine has gone
        done += n;
    }
}

void engine_process::close_input() { close_handle(in_pipe); }

void engine_process::pump(int timeout_ms) {
    auto deadline = clock_type::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        bool got = false;
        struct source {
            void* handle;
            bool& closed;
            std::string& text;
        } sources[2] = {{out_pipe, out_closed, out_buffer}, {err_pipe, err_closed, err_text}};
        for (source& s : sources) {
            if (s.closed) continue;
            DWORD available = 0;
            if (!PeekNamedPipe(s.handle, nullptr, 0, nullptr, &available, nullptr)) {
                s.closed = true; // the engine's end is closed: it has gone
                continue;
            }
            while (available > 0) {
                char chunk[CHUNK];
                DWORD n = 0;
                if (!ReadFile(s.handle, chunk, available < CHUNK ? available : CHUNK, &n,
                              nullptr) ||
                    n == 0)
                    break;
                s.text.append(chunk, n);
                available -= n;
                got = true;
            }
        }
        if (got || (out_closed && err_closed) || ms_left(deadline) == 0) return;
        Sleep(IDLE_MS);
    }
}

int engine_process::wait_exit(int timeout_ms) {
    if (exit_status >= 0) return exit_status;
    auto deadline = clock_type::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        if (WaitForSingleObject(process, 0) == WAIT_OBJECT_0) {
            DWORD code = 0;
            GetExitCodeProcess(process, &code);
            exit_status = static_cast<int>(code);
            pump(0);
            pump(0);
            return exit_status;
        }
        if (ms_left(deadline) == 0) return -1;
        pump(10);
    }
}
