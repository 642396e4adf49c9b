// Child processes on pipes: a program started with its standard input and
// output connected to us and its standard error shared with ours, as a GUI
// starts an engine (ostra-tool drives engines this way). Each process is used
// by one thread at a time; several threads may start and drive processes of
// their own at once, and no child inherits the pipe ends of another.
#pragma once

#include <cstddef>

struct platform_process;

// What the file of a program carries after its name: "" or ".exe".
extern const char platform_program_suffix[];

// Starts the program file (a path; on Windows UTF-8 or ANSI text, as
// platform/file_names.h reads names) with the given arguments (a null-terminated
// list, the program's own name not among them). Null when it cannot be started;
// platform_error_text tells why.
platform_process* platform_process_start(const char* program, const char* const* arguments);

// Writes the bytes to the child's standard input; false when the child no
// longer reads it (it has ended).
bool platform_process_write(platform_process* process, const char* text, size_t length);

// Reads one line of the child's standard output into buffer (size bytes), without its
// newline or a carriage return before it; a line longer than size - 1 comes in
// parts. Returns 1 for a line, 0 at the end of the output (the child has closed
// it, mostly by ending; an unfinished last line comes first), and -1 when
// timeout_ms passed first (a negative timeout waits for ever).
int platform_process_read_line(platform_process* process, char* buffer, int size, int timeout_ms);

// Closes the child's input, waits up to timeout_ms for it to end, ends it by
// force after that, and frees the record. The child's exit status, or -1 when
// it had to be ended.
int platform_process_finish(platform_process* process, int timeout_ms);

// Standard error is a terminal (a console window on Windows), where a line can
// be redrawn in place.
bool platform_stderr_is_terminal();
