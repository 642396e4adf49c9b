// Test harness: starts the real engine binary with pipes on its standard input,
// output and error, writes command lines, and reads reply lines with a timeout.
// Every wait is bounded, so a hung engine fails the test instead of blocking it.
//
// The programs under test are this build's, unless OSTRA_TEST_WINDOWS_BUILD
// names the folder of a Windows build: then its ostra.exe and ostra-tool.exe
// run under Wine (through the folder's wine-run), and the engine is pointed at
// that build's bitbase folders.
#pragma once

#include <optional>
#include <string>
#include <vector>

// The engine and the developer tool under test.
const std::string& engine_binary();
const std::string& tool_binary();
// The ready bitbase folder, the folder of the bitbase test doubles and the
// folder of the Syzygy library with the test tables that the engine under test
// can load, each with a trailing "/".
const std::string& engine_egbb_dir();
const std::string& engine_fake_egbb_dir();
const std::string& engine_syzygy_test_dir();

struct engine_process {
#ifdef _WIN32
    void* process = nullptr;
    void* in_pipe = nullptr;  // engine's standard input
    void* out_pipe = nullptr; // engine's standard output
    void* err_pipe = nullptr; // engine's standard error
#else
    int pid = -1;
    int in_fd = -1;  // engine's standard input
    int out_fd = -1; // engine's standard output
    int err_fd = -1; // engine's standard error
#endif
    std::string out_buffer;
    std::string err_text;
    bool out_closed = false;
    bool err_closed = false;
    int exit_status = -1; // once reaped: exit code, or 128 + signal

    // The engine runs in folder when one is given, else in the test's own.
    explicit engine_process(const std::string& binary = engine_binary(),
                            const std::vector<std::string>& args = {},
                            const std::string& folder = "");
    ~engine_process();
    engine_process(const engine_process&) = delete;
    engine_process& operator=(const engine_process&) = delete;

    // Writes line followed by a newline.
    void send(const std::string& line);
    // Writes bytes exactly as given.
    void send_raw(const std::string& bytes);
    // Closes the engine's standard input (end of input).
    void close_input();
    // Writes bytes while reading the engine's output into the buffers, so that
    // neither side can block the other on a full pipe. False when the engine took
    // none of the bytes for timeout_ms (it is not reading); true when all were
    // written or the engine has gone. POSIX only (the protocol fuzzer).
    bool send_reading(const std::string& bytes, int timeout_ms);

    // The next output line, or nothing on timeout or end of output.
    std::optional<std::string> read_line(int timeout_ms);
    // Reads lines until one starts with prefix; returns every line read, the
    // matching one last. Empty when the prefix did not come within the timeout.
    std::vector<std::string> read_until(const std::string& prefix, int timeout_ms);
    // All output lines that arrive within ms.
    std::vector<std::string> read_for(int ms);
    // Sends "isready" and waits for "readyok"; returns the lines before it.
    std::vector<std::string> sync(int timeout_ms = 10000);

    // Waits for the process to end; its status, or -1 on timeout.
    int wait_exit(int timeout_ms);
    // Everything the engine wrote on standard error so far (after wait_exit: all of it).
    const std::string& error_text();

  private:
    void pump(int timeout_ms); // moves available bytes from the pipes into the buffers
#ifndef _WIN32
    void start(const std::string& program, std::vector<char*>& argv, const std::string& folder);
    // True when the engine's output ended before its first line.
    bool ended_silently();
    // Ends the engine's input, waits up to timeout_ms for it to end (then kills
    // it) and closes its pipes; the exit status, or -1 when it was killed.
    int end(int timeout_ms);
#endif
};

// The value after the token key in an "info" line, or nothing.
std::optional<std::string> info_field(const std::string& line, const std::string& key);
// Splits a line at blanks.
std::vector<std::string> split_words(const std::string& line);

#ifdef _WIN32
// path with Windows' backslashes for its slashes.
std::string windows_path(std::string path);
#endif
