// Windows: standard input is told apart once, at its first use, and polled the
// way its kind allows without blocking:
//   console   the console's input events are peeked: a command waits once an
//             Enter key has been pressed (the line is then complete);
//   pipe      PeekNamedPipe says how many bytes are waiting;
//   file      a read never waits for anybody: always "waiting";
//   reader    anything that cannot be peeked (under Wine a pipe from a Linux
//             process, where PeekNamedPipe fails with ERROR_NOT_SUPPORTED, or a
//             console whose queue is too long to look through): a reader
//             thread reads the handle and feeds a queue, and "waiting" means
//             the queue holds bytes or has met the end of input.
// Output goes straight to the handles with WriteFile, one call per text: no C
// library buffer and no newline translation.
#include "platform/platform.h"

#include "platform/line_buffer.h"
#include "platform/profile_dump.h"
#include "platform/windows/wide_names.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <io.h>
#include <windows.h>

namespace {

constexpr int queue_size = 65536;
constexpr DWORD console_events_peeked = 512;
constexpr uint64_t ticks_per_ms = 10000; // FILETIME counts 100 ns

enum class input_kind { unknown, console, pipe, file, reader };

// The reader thread's queue: a ring of bytes read from the handle and not yet
// taken by the main thread, under its own lock.
struct input_queue {
    CRITICAL_SECTION lock;
    CONDITION_VARIABLE changed;
    char data[queue_size];
    int head = 0;  // next byte to take
    int count = 0; // bytes held
    bool at_eof = false;
    bool failed = false;
};

input_buffer stdin_buffer;
input_kind stdin_kind = input_kind::unknown;
HANDLE stdin_handle = INVALID_HANDLE_VALUE;
input_queue* queue = nullptr;
bool output_muted = false;

DWORD WINAPI reader_main(LPVOID) {
    input_queue& q = *queue;
    char chunk[4096];
    for (;;) {
        DWORD n = 0;
        BOOL ok = ReadFile(stdin_handle, chunk, sizeof chunk, &n, nullptr);
        EnterCriticalSection(&q.lock);
        if (!ok || n == 0) {
            DWORD error = ok ? ERROR_SUCCESS : GetLastError();
            q.at_eof = true;
            q.failed =
                error != ERROR_SUCCESS && error != ERROR_BROKEN_PIPE && error != ERROR_HANDLE_EOF;
            WakeAllConditionVariable(&q.changed);
            LeaveCriticalSection(&q.lock);
            return 0;
        }
        for (DWORD i = 0; i < n;) {
            while (q.count == queue_size) SleepConditionVariableCS(&q.changed, &q.lock, INFINITE);
            // The free bytes that follow the tail without wrapping.
            int tail = (q.head + q.count) % queue_size;
            int room = tail < q.head ? q.head - tail : queue_size - tail;
            int part = static_cast<int>(n - i) < room ? static_cast<int>(n - i) : room;
            memcpy(q.data + tail, chunk + i, static_cast<size_t>(part));
            q.count += part;
            i += static_cast<DWORD>(part);
            WakeAllConditionVariable(&q.changed);
        }
        LeaveCriticalSection(&q.lock);
    }
}

void start_reader() {
    static input_queue the_queue;
    queue = &the_queue;
    InitializeCriticalSection(&queue->lock);
    InitializeConditionVariable(&queue->changed);
    HANDLE thread = CreateThread(nullptr, 0, reader_main, nullptr, 0, nullptr);
    // Without a reader, reads are made where they are asked for: a poll may
    // then wait for a line, but the engine never waits for a reader that is not there.
    stdin_kind = thread != nullptr ? input_kind::reader : input_kind::file;
    if (thread != nullptr) CloseHandle(thread);
}

void input_setup() {
    if (stdin_kind != input_kind::unknown) return;
    stdin_handle = GetStdHandle(STD_INPUT_HANDLE);
    DWORD mode = 0;
    if (GetConsoleMode(stdin_handle, &mode)) {
        // Window and mouse events would only fill the queue that is peeked.
        SetConsoleMode(stdin_handle,
                       mode & ~static_cast<DWORD>(ENABLE_WINDOW_INPUT | ENABLE_MOUSE_INPUT));
        FlushConsoleInputBuffer(stdin_handle);
        stdin_kind = input_kind::console;
        return;
    }
    DWORD type = GetFileType(stdin_handle);
    if (type == FILE_TYPE_DISK) {
        stdin_kind = input_kind::file;
        return;
    }
    DWORD available = 0;
    if (type == FILE_TYPE_PIPE &&
        (PeekNamedPipe(stdin_handle, nullptr, 0, nullptr, &available, nullptr) ||
         GetLastError() == ERROR_BROKEN_PIPE)) {
        stdin_kind = input_kind::pipe;
        return;
    }
    start_reader();
}

// Takes what the reader thread has queued, waiting for it when the queue is
// empty; false at the end of input (errno 0) or after a failed read (errno set).
bool take_from_queue(input_buffer& in) {
    input_queue& q = *queue;
    EnterCriticalSection(&q.lock);
    while (q.count == 0 && !q.at_eof) SleepConditionVariableCS(&q.changed, &q.lock, INFINITE);
    bool got = q.count > 0;
    if (got) {
        int part = q.count < queue_size - q.head ? q.count : queue_size - q.head;
        memcpy(in.data, q.data + q.head, static_cast<size_t>(part));
        q.head = (q.head + part) % queue_size;
        q.count -= part;
        in.start = 0;
        in.end = part;
        WakeAllConditionVariable(&q.changed);
    } else {
        in.at_eof = true;
        errno = q.failed ? EIO : 0;
    }
    LeaveCriticalSection(&q.lock);
    return got;
}

// Refills the buffer once; returns false at end of input or on error (errno set).
bool refill() {
    input_buffer& in = stdin_buffer;
    if (in.at_eof) {
        errno = 0;
        return false;
    }
    if (stdin_kind == input_kind::reader) return take_from_queue(in);
    DWORD n = 0;
    if (!ReadFile(stdin_handle, in.data, sizeof in.data, &n, nullptr)) {
        DWORD error = GetLastError();
        if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF)
            n = 0;
        else {
            errno = EIO;
            return false;
        }
    }
    if (n == 0) {
        in.at_eof = true;
        errno = 0;
        return false;
    }
    in.start = 0;
    in.end = static_cast<int>(n);
    return true;
}

// A complete line waits in the console: an Enter key has gone down. A queue
// longer than we look through is handed to the reader thread instead.
bool console_line_waiting() {
    DWORD pending = 0;
    if (!GetNumberOfConsoleInputEvents(stdin_handle, &pending)) return true;
    if (pending == 0) return false;
    static INPUT_RECORD events[console_events_peeked];
    DWORD got = 0;
    if (!PeekConsoleInputA(stdin_handle, events, console_events_peeked, &got)) return true;
    for (DWORD i = 0; i < got; i++) {
        const INPUT_RECORD& e = events[i];
        if (e.EventType == KEY_EVENT && e.Event.KeyEvent.bKeyDown &&
            e.Event.KeyEvent.uChar.AsciiChar == '\r')
            return true;
    }
    if (pending >= console_events_peeked) start_reader();
    return false;
}

bool queue_waiting() {
    EnterCriticalSection(&queue->lock);
    bool waiting = queue->count > 0 || queue->at_eof;
    LeaveCriticalSection(&queue->lock);
    return waiting;
}

void write_all(DWORD which, const char* text, size_t length) {
    HANDLE handle = GetStdHandle(which);
    while (length > 0) {
        DWORD n = 0;
        DWORD part = length > 0x40000000u ? 0x40000000u : static_cast<DWORD>(length);
        if (!WriteFile(handle, text, part, &n, nullptr) || n == 0)
            return; // nobody listens any more
        text += n;
        length -= n;
    }
}

uint64_t filetime_ticks(const FILETIME& t) {
    return (static_cast<uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
}

} // namespace

int platform_read_line(char* buffer, int size) {
    input_setup();
    return line_buffer_read(stdin_buffer, buffer, size, refill);
}

bool platform_input_waiting() {
    input_setup();
    input_buffer& in = stdin_buffer;
    if (in.start < in.end || in.at_eof) return true;
    switch (stdin_kind) {
    case input_kind::console:
        if (console_line_waiting()) return true;
        return stdin_kind == input_kind::reader && queue_waiting();
    case input_kind::pipe: {
        DWORD available = 0;
        // A failed peek (the writer has gone) lets the read meet the end of input.
        if (!PeekNamedPipe(stdin_handle, nullptr, 0, nullptr, &available, nullptr)) return true;
        return available > 0;
    }
    case input_kind::reader:
        return queue_waiting();
    default:
        return true;
    }
}

void platform_write_out(const char* text, size_t length) {
    if (!output_muted) write_all(STD_OUTPUT_HANDLE, text, length);
}

void platform_mute_output(bool muted) { output_muted = muted; }

void platform_write_err(const char* text, size_t length) {
    write_all(STD_ERROR_HANDLE, text, length);
}

// A folder does not open without backup semantics; a pipe or device opens
// without waiting and is told apart by its type. Others may go on writing,
// renaming or deleting the file while it is open. The name is UTF-8 or ANSI
// text (platform/file_names.h).
FILE* platform_open_regular_file(const char* name) {
    HANDLE file = CreateFileW(wide_name(name).c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        errno = ENOENT;
        return nullptr;
    }
    if (GetFileType(file) != FILE_TYPE_DISK) {
        CloseHandle(file);
        return nullptr;
    }
    int fd = _open_osfhandle(reinterpret_cast<intptr_t>(file), _O_RDONLY | _O_BINARY);
    if (fd < 0) {
        CloseHandle(file);
        return nullptr;
    }
    FILE* stream = _fdopen(fd, "rb");
    if (stream == nullptr) _close(fd);
    return stream;
}

const char* platform_error_text() { return strerror(errno); }

void platform_exit(int status) {
    write_profile();
    TerminateProcess(GetCurrentProcess(), static_cast<UINT>(status));
    ExitProcess(static_cast<UINT>(status));
}

uint64_t platform_now_ms() { return GetTickCount64(); }

uint64_t platform_cpu_ms() {
    FILETIME created, ended, kernel, user;
    if (!GetProcessTimes(GetCurrentProcess(), &created, &ended, &kernel, &user)) return 0;
    return (filetime_ticks(kernel) + filetime_ticks(user)) / ticks_per_ms;
}

namespace {

// The token calls live in ADVAPI32, which the program does not import (it needs
// only KERNEL32 and the C library): they are looked up when a table is made.
using open_process_token_call = BOOL(WINAPI*)(HANDLE, DWORD, PHANDLE);
using lookup_privilege_value_call = BOOL(WINAPI*)(LPCWSTR, LPCWSTR, PLUID);
using adjust_token_privileges_call = BOOL(WINAPI*)(HANDLE, BOOL, PTOKEN_PRIVILEGES, DWORD,
                                                   PTOKEN_PRIVILEGES, PDWORD);

template <class Call> Call advapi_call(HMODULE advapi, const char* name) {
    return reinterpret_cast<Call>(reinterpret_cast<void*>(GetProcAddress(advapi, name)));
}

// Enables "Lock pages in memory" (SeLockMemoryPrivilege) in the process's token;
// true only when the account holds it. AdjustTokenPrivileges succeeds also when
// it enabled nothing: then the last error is ERROR_NOT_ALL_ASSIGNED.
bool enable_lock_memory_privilege() {
    HMODULE advapi = LoadLibraryExW(L"advapi32.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (advapi == nullptr) return false;
    auto open_token = advapi_call<open_process_token_call>(advapi, "OpenProcessToken");
    auto lookup = advapi_call<lookup_privilege_value_call>(advapi, "LookupPrivilegeValueW");
    auto adjust = advapi_call<adjust_token_privileges_call>(advapi, "AdjustTokenPrivileges");
    bool enabled = false;
    HANDLE token = nullptr;
    if (open_token != nullptr && lookup != nullptr && adjust != nullptr &&
        open_token(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token)) {
        TOKEN_PRIVILEGES wanted = {};
        wanted.PrivilegeCount = 1;
        wanted.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
        if (lookup(nullptr, L"SeLockMemoryPrivilege", &wanted.Privileges[0].Luid)) {
            SetLastError(ERROR_SUCCESS);
            enabled = adjust(token, FALSE, &wanted, 0, nullptr, nullptr) &&
                      GetLastError() == ERROR_SUCCESS;
        }
        CloseHandle(token);
    }
    FreeLibrary(advapi);
    return enabled;
}

// A table of large pages (resident and never paged out, one translation for
// each large page), or null: no privilege, a table smaller than a large page,
// or no contiguous memory left for one (Wine refuses them with error 87).
void* large_page_alloc(size_t size) {
    SIZE_T page = GetLargePageMinimum();
    if (page == 0 || size < page) return nullptr;
    static const bool privileged = enable_lock_memory_privilege();
    if (!privileged) return nullptr;
    size_t rounded = (size + page - 1) / page * page;
    return VirtualAlloc(nullptr, rounded, MEM_RESERVE | MEM_COMMIT | MEM_LARGE_PAGES,
                        PAGE_READWRITE);
}

} // namespace

// Large pages where the account may lock memory, else ordinary pages without a
// word: committed pages read as zero and get physical memory when first touched.
void* platform_table_alloc(size_t size) {
    void* memory = large_page_alloc(size);
    if (memory == nullptr)
        memory = VirtualAlloc(nullptr, size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    if (memory == nullptr) errno = ENOMEM;
    return memory;
}

void platform_table_free(void* memory, size_t) {
    if (memory != nullptr) VirtualFree(memory, 0, MEM_RELEASE);
}

void platform_advise_huge_pages(void*, size_t) {}

uint64_t platform_physical_memory_mb() {
    MEMORYSTATUSEX status;
    status.dwLength = sizeof status;
    if (!GlobalMemoryStatusEx(&status)) return 0;
    return status.ullTotalPhys >> 20;
}

long platform_calendar_seconds() { return static_cast<long>(time(nullptr)); }

// Writes to a closed pipe fail with an error instead of a signal: nothing to set up.
void platform_setup() {}

void platform_stdio_binary() {
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
}
