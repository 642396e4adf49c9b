// Standard input as both halves of the platform layer buffer it: the bytes read
// ahead of the command loop, split into lines here. Each half fills the buffer
// its own way (a read of the descriptor; on Windows the reader thread's queue
// or the handle); nothing outside src/platform/ includes this header.
#pragma once

#include <cerrno>

constexpr int INPUT_BUFFER_SIZE = 65536;

struct input_buffer {
    char data[INPUT_BUFFER_SIZE];
    int start = 0; // next unread byte
    int end = 0;   // one past the last byte filled in
    bool at_eof = false;
};

// platform_read_line on the buffer: refill() fills the empty buffer once and
// returns false at the end of input (errno 0) or after a failed read (errno set).
template <typename Refill>
int line_buffer_read(input_buffer& in, char* buffer, int size, Refill refill) {
    int count = 0;
    while (count < size - 1) {
        if (in.start == in.end && !refill()) {
            if (errno != 0 && count == 0) return -1;
            break;
        }
        char c = in.data[in.start++];
        buffer[count++] = c;
        if (c == '\n') break;
    }
    if (size > 0) buffer[count] = '\0';
    return count > 0 ? 1 : 0;
}
