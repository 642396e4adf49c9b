// The services every module uses, on the ground floor beside the platform layer:
// protocol output (send_line, one protocol line per write), failure
// (fatal_error: message on standard error, status 1) and allocation that ends
// the process when memory is refused (my_malloc).
#pragma once

#include <cstddef>

constexpr int SEND_BUFFER_SIZE = 4096; // a protocol line holds at most 4095 characters

// printf-style protocol line; the newline is added.
void send_line(const char* format, ...) __attribute__((format(printf, 1, 2)));
// printf-style message on standard error (the messages carry their own newline),
// then exit status 1. When fatal_hook is set (fuzzers and tests that feed bad
// input in-process), it receives the message instead and must not return.
using fatal_hook_t = void (*)(const char* message);
extern fatal_hook_t fatal_hook;
[[noreturn]] void fatal_error(const char* format, ...) __attribute__((format(printf, 1, 2)));
// malloc that never returns null: refusal ends the process.
void* my_malloc(size_t size);
// Writes text as it is (banner lines carry their own newline).
void write_raw(const char* text);
