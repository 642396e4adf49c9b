/*
 * Formats text into fixed stack buffers and hands it to the platform layer, cutting what does not
 * fit; my_malloc reports a refusal through fatal_error.
 */
#include "core/services.h"

#include "platform/platform.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

fatal_hook_t fatal_hook = nullptr;

void write_raw(const char* text) { platform_write_out(text, strlen(text)); }

void send_line(const char* format, ...) {
    char buffer[SEND_BUFFER_SIZE + 1];
    va_list args;
    va_start(args, format);
    int n = vsnprintf(buffer, SEND_BUFFER_SIZE, format, args);
    va_end(args);
    if (n < 0) n = 0;
    // vsnprintf returns the uncut length, so for 5000 characters n becomes 4095 and the newline
    // replaces the terminator there.
    if (n > SEND_BUFFER_SIZE - 1) n = SEND_BUFFER_SIZE - 1;
    buffer[n] = '\n';
    platform_write_out(buffer, static_cast<size_t>(n) + 1);
}

void fatal_error(const char* format, ...) {
    char buffer[SEND_BUFFER_SIZE];
    va_list args;
    va_start(args, format);
    int n = vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    if (n < 0) n = 0;
    if (n > static_cast<int>(sizeof buffer) - 1) n = sizeof buffer - 1;
    if (fatal_hook != nullptr) fatal_hook(buffer);
    platform_write_err(buffer, static_cast<size_t>(n));
    platform_exit(1);
}

void* my_malloc(size_t size) {
    // malloc(0) may return null without failing; asking for 1 byte keeps null a sign of refusal.
    void* memory = malloc(size == 0 ? 1 : size);
    if (memory == nullptr) fatal_error("my_malloc(): malloc(): %s\n", platform_error_text());
    return memory;
}
