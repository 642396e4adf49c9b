// The output of a child process as both halves of the platform layer read it:
// bytes read ahead into a buffer of the process record and split into lines
// here. Each half fills the buffer its own way (poll and read; a peek at the
// pipe and ReadFile); nothing outside src/platform/ includes this header.
#pragma once

#include "platform/platform.h"

#include <cstdint>
#include <cstring>

constexpr int PROCESS_BUFFER_SIZE = 65536;

struct process_output {
    char data[PROCESS_BUFFER_SIZE];
    int start = 0; // next unread byte
    int end = 0;   // one past the last byte filled in
    bool at_eof = false;
};

namespace process_lines_detail {

// Hands count bytes from the front of the buffer to the caller as one line,
// then skips skip more (the newline); a carriage return ending it is dropped.
inline int take(process_output& out, char* buffer, int count, int skip) {
    int length = count;
    if (skip > 0 && length > 0 && out.data[out.start + length - 1] == '\r') length--;
    memcpy(buffer, out.data + out.start, static_cast<size_t>(length));
    buffer[length] = '\0';
    out.start += count + skip;
    return 1;
}

} // namespace process_lines_detail

// platform_process_read_line on the buffer. fill(data, room, timeout_ms)
// reads into the free end of the buffer and returns the bytes read (above 0),
// 0 at the end of the output, or -1 when nothing came within the timeout (a
// negative timeout waits for ever).
template <typename Fill>
int process_read_line(process_output& out, char* buffer, int size, int timeout_ms, Fill fill) {
    using namespace process_lines_detail;
    if (size < 2) return -1;
    uint64_t deadline = timeout_ms < 0 ? 0 : platform_now_ms() + static_cast<uint64_t>(timeout_ms);
    for (;;) {
        int waiting = out.end - out.start;
        const void* newline = memchr(out.data + out.start, '\n', static_cast<size_t>(waiting));
        if (newline != nullptr) {
            int count =
                static_cast<int>(static_cast<const char*>(newline) - (out.data + out.start));
            if (count <= size - 1) return take(out, buffer, count, 1);
        }
        if (waiting >= size - 1) return take(out, buffer, size - 1, 0);
        if (out.at_eof) return waiting > 0 ? take(out, buffer, waiting, 0) : 0;
        memmove(out.data, out.data + out.start, static_cast<size_t>(waiting));
        out.start = 0;
        out.end = waiting;
        if (out.end == PROCESS_BUFFER_SIZE) return take(out, buffer, waiting, 0);
        int left = -1;
        if (timeout_ms >= 0) {
            uint64_t now = platform_now_ms();
            left = now >= deadline ? 0 : static_cast<int>(deadline - now);
        }
        int n = fill(out.data + out.end, PROCESS_BUFFER_SIZE - out.end, left);
        if (n > 0)
            out.end += n;
        else if (n == 0)
            out.at_eof = true;
        else
            return -1;
    }
}
