// Operating-system services, and nothing else: standard input read through our
// own line buffer (so that "is input waiting" can see lines already read from
// the descriptor), unbuffered output where each call is one write, clocks,
// process exit, and (added by the modules that need them) threads, a lock and
// dynamic loading. No other module includes system headers for these.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

// Input. platform_read_line reads up to size - 1 characters into buffer, stopping
// after a newline (which is kept), and terminates the text; it behaves like the C
// library's line reader on a stream. Returns 1 when something was read, 0 at end
// of input with nothing read, -1 on a read error (platform_error_text tells why).
int platform_read_line(char* buffer, int size);

// True when a read would not block: our buffer holds unread bytes, or the input
// descriptor is readable, hung up or failed (so that the next read meets the end
// of input or the error).
bool platform_input_waiting();

// Output: writes the whole text to standard output (or error) in one call where
// the system allows it; a closed pipe is ignored.
void platform_write_out(const char* text, size_t length);
void platform_write_err(const char* text, size_t length);
// While muted, standard output writes are dropped (the bench tool's searches).
void platform_mute_output(bool muted);

// Opens the named file for binary reading if it is a regular file; null for a
// file that is missing or unreadable and for anything else (a folder, a named
// pipe, a device). Never blocks, not even on a named pipe without a writer.
FILE* platform_open_regular_file(const char* name);

// Text of the last system error.
const char* platform_error_text();

// Ends the process at once with the given status: no destructors, no atexit
// handlers (threads may still be running).
[[noreturn]] void platform_exit(int status);

// Clocks in milliseconds: a monotonic real-time clock and the CPU time used by
// the whole process.
uint64_t platform_now_ms();
uint64_t platform_cpu_ms();

// Memory for a large table straight from the system: page-aligned and reading
// as zero, without being touched here (the system supplies each page when it is
// first used; platform_touch_zeroed_memory makes them resident). On Windows it
// is made of large pages when the account holds "Lock pages in memory" (they
// are resident at once), of ordinary pages otherwise. Null when refused
// (platform_error_text tells why). Freed only by platform_table_free with the
// same size.
void* platform_table_alloc(size_t size);
void platform_table_free(void* memory, size_t size);

// Asks the system to back a large table with huge pages where it can (fewer
// address-translation misses on random access); a hint, nothing fails. Given
// before the table is first touched, when the system picks its pages. (Windows
// has no such hint: platform_table_alloc asks for large pages itself.)
void platform_advise_huge_pages(void* memory, size_t size);

// Physical memory of the machine in megabytes (0 when the system does not say).
uint64_t platform_physical_memory_mb();

// Seconds since the epoch (for seeding the random generator).
long platform_calendar_seconds();

// Once at start-up: output errors on a closed pipe must not kill the process.
void platform_setup();

// The C library's standard output and error write their bytes as given, with
// no carriage return added before a newline (the tool prints through them).
void platform_stdio_binary();
