/*
 * Runs an engine as a child process and talks to it over three pipes. On POSIX systems, start()
 * forks the child, and pump() moves what it writes into out_buffer and err_text and notes the end
 * of each stream. The line readers are shared with Windows: read_line() cuts lines from out_buffer
 * and pumps when it holds none, and read_until(), read_for() and sync() build on it. wait_exit()
 * also pumps while it waits, and stores the status in exit_status, which marks the child as
 * reaped. The path functions choose once per run between this build's files and those of a Windows
 * build.
 */
#include "engine_process.h"

#include <chrono>
#include <cstdlib>
#include <sstream>

#ifndef _WIN32
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

using clock_type = std::chrono::steady_clock;

// Never negative, because poll() takes a negative timeout as "wait forever". Fractions are cut, so
// 0.9 ms left counts as 0.
long long ms_left(clock_type::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock_type::now());
    return left.count() > 0 ? left.count() : 0;
}

// The Windows build under test, or empty.
const std::string& windows_build() {
    // The environment is read once, at the first call; an unset variable and an empty one mean the
    // same.
    static const std::string folder = [] {
        const char* text = getenv("OSTRA_TEST_WINDOWS_BUILD");
        return std::string(text != nullptr ? text : "");
    }();
    return folder;
}

#ifndef _WIN32
// What the windows_build() programs are started through.
const std::string& windows_launcher() {
    // Meaningful only when windows_build() is not empty; the constructor asks for it only then.
    static const std::string launcher = windows_build() + "/wine-run";
    return launcher;
}
#endif

// windows_path starts with "/", since it is appended as it is: a build folder "/tmp/win" and
// "/egbb/" give "/tmp/win/egbb/".
std::string pick(const std::string& windows_path, const char* own_path) {
    return windows_build().empty() ? std::string(own_path) : windows_build() + windows_path;
}

} // namespace

const std::string& engine_binary() {
    static const std::string binary = pick("/ostra.exe", OSTRA_BINARY);
    return binary;
}

const std::string& tool_binary() {
#ifdef OSTRA_TOOL_BINARY
    static const std::string binary = pick("/ostra-tool.exe", OSTRA_TOOL_BINARY);
#else
    // Without the macro the name is empty unless a Windows build is named.
    static const std::string binary = pick("/ostra-tool.exe", "");
#endif
    return binary;
}

const std::string& engine_egbb_dir() {
#ifdef OSTRA_EGBB_DIR
    static const std::string folder = pick("/egbb/", OSTRA_EGBB_DIR);
#else
    static const std::string folder = pick("/egbb/", "");
#endif
    return folder;
}

const std::string& engine_fake_egbb_dir() {
#ifdef OSTRA_FAKE_EGBB_DIR
    static const std::string folder = pick("/tests/fake-egbb/", OSTRA_FAKE_EGBB_DIR);
#else
    static const std::string folder = pick("/tests/fake-egbb/", "");
#endif
    return folder;
}

const std::string& engine_syzygy_test_dir() {
#ifdef OSTRA_SYZYGY_TEST_DIR
    static const std::string folder = pick("/tests/syzygy-tables/", OSTRA_SYZYGY_TEST_DIR);
#else
    static const std::string folder = pick("/tests/syzygy-tables/", "");
#endif
    return folder;
}

#ifndef _WIN32
namespace {

// Under Wine, once in a great many starts a program ends before it runs, with
// not one byte of output. The engine prints its banner before it reads
// anything, so an engine that ends without a line is started once more; the
// restart goes to wine-test.log in the Windows build, which the Windows test
// stage prints at its end.
constexpr int BANNER_TIMEOUT_MS = 60000;

// The length test must come first: for a text shorter than tail the unsigned subtraction would
// wrap and compare() would throw.
bool ends_with(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() &&
           text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

void log_restart(const std::string& binary, int status, const std::string& error_text) {
    std::string path = windows_build() + "/wine-test.log";
    // Opened for appending, so earlier restarts stay in the log. If it cannot be opened, the
    // message on standard error still appears.
    if (FILE* log = fopen(path.c_str(), "a")) {
        fprintf(log, "engine_process: %s ended with status %d before printing a line%s%s\n",
                binary.c_str(), status, error_text.empty() ? "" : "; stderr: ", error_text.c_str());
        fclose(log);
    }
    fprintf(stderr,
            "engine_process: %s ended with status %d before printing a line; started again\n",
            binary.c_str(), status);
}

} // namespace

// Starting, feeding and reaping the engine (engine_process_windows.cpp on Windows).
engine_process::engine_process(const std::string& binary, const std::vector<std::string>& args,
                               const std::string& folder) {
    // Otherwise writing to an engine that has ended would kill the test process; now write() fails
    // and send_raw() returns. The setting holds for the whole process.
    signal(SIGPIPE, SIG_IGN);
    // Built before the fork: the child of a threaded process must not allocate.
    // A Windows program starts through its launcher.
    std::vector<char*> argv;
    bool launched = !windows_build().empty() && ends_with(binary, ".exe");
    const std::string& program = launched ? windows_launcher() : binary;
    if (launched) argv.push_back(const_cast<char*>(program.c_str()));
    // argv only points into the strings of binary, args and the launcher, which must outlive both
    // calls of start(). A launched engine gets {wine-run, ostra.exe, args...}.
    argv.push_back(const_cast<char*>(binary.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    start(program, argv, folder);
    // Only a launched engine is checked. The tool does not match this ending, so its start never
    // waits for a first line.
    if (!launched || !ends_with(binary, "/ostra.exe") || !ended_silently()) return;
    // end() reaps the first child and closes its pipes before start() overwrites pid and the
    // descriptors. err_text is passed by reference, so the log also shows what end() collects. The
    // second start is not checked again.
    log_restart(binary, end(BANNER_TIMEOUT_MS), err_text);
    start(program, argv, folder);
}

// Every start begins with nothing read and nothing reaped.
void engine_process::start(const std::string& program, std::vector<char*>& argv,
                           const std::string& folder) {
    out_buffer.clear();
    err_text.clear();
    out_closed = err_closed = false;
    // A status left from the first child would make wait_exit() return at once for the second.
    exit_status = -1;
    int in_pipe[2], out_pipe[2], err_pipe[2];
    // Close-on-exec: another engine started meanwhile (another thread of a
    // fuzzer, a second engine of a test) must not inherit our ends, or closing
    // this engine's input would never reach it as end of input.
    if (pipe2(in_pipe, O_CLOEXEC) != 0 || pipe2(out_pipe, O_CLOEXEC) != 0 ||
        pipe2(err_pipe, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        // dup2() leaves close-on-exec off on the copies, so descriptors 0, 1 and 2 survive execv()
        // while the pipe originals close.
        dup2(in_pipe[0], 0);
        dup2(out_pipe[1], 1);
        dup2(err_pipe[1], 2);
        // Since the folder changes before execv(), a relative program path is resolved from the
        // new folder. _exit() skips the exit handlers and stdio buffers copied from the parent.
        if (!folder.empty() && chdir(folder.c_str()) != 0) _exit(127);
        execv(program.c_str(), argv.data());
        // Reached only when execv() failed; the parent sees status 127.
        _exit(127);
    }
    // The parent must drop the child's ends: while it held a write end itself, read() would never
    // report end of output.
    close(in_pipe[0]);
    close(out_pipe[1]);
    close(err_pipe[1]);
    in_fd = in_pipe[1];
    out_fd = out_pipe[0];
    err_fd = err_pipe[0];
    // pump() reads until nothing is left, which needs reads that do not block. in_fd stays
    // blocking, so send_raw() waits when the pipe is full.
    fcntl(out_fd, F_SETFL, O_NONBLOCK);
    fcntl(err_fd, F_SETFL, O_NONBLOCK);
}

// Waits for the first line (it stays buffered for the test's reads).
bool engine_process::ended_silently() {
    auto deadline = clock_type::now() + std::chrono::milliseconds(BANNER_TIMEOUT_MS);
    while (out_buffer.find('\n') == std::string::npos && !out_closed && ms_left(deadline) > 0)
        pump(static_cast<int>(ms_left(deadline)));
    // Output without a newline still counts as output, so such an engine is not restarted.
    return out_closed && out_buffer.empty();
}

engine_process::~engine_process() { end(2000); }

int engine_process::end(int timeout_ms) {
    // End of input comes first, giving the engine the chance to end by itself within the timeout.
    close_input();
    if (exit_status < 0 && pid > 0 && wait_exit(timeout_ms) < 0) {
        kill(pid, SIGKILL);
        // Reaps the killed child so that no zombie stays; exit_status remains -1, which is what
        // the caller gets.
        waitpid(pid, nullptr, 0);
    }
    if (out_fd >= 0) close(out_fd);
    if (err_fd >= 0) close(err_fd);
    out_fd = err_fd = -1;
    return exit_status;
}

void engine_process::send(const std::string& line) { send_raw(line + "\n"); }

void engine_process::send_raw(const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size() && in_fd >= 0) {
        // write() may take only part of the bytes; done marks where the next round goes on.
        ssize_t n = write(in_fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return; // the engine has gone
        }
        done += static_cast<size_t>(n);
    }
}

bool engine_process::send_reading(const std::string& bytes, int timeout_ms) {
    if (in_fd < 0) return true;
    int flags = fcntl(in_fd, F_GETFL);
    // With a full pipe write() now fails with EAGAIN instead of blocking, which leaves time to
    // read the engine's output.
    fcntl(in_fd, F_SETFL, flags | O_NONBLOCK);
    size_t done = 0;
    auto deadline = clock_type::now() + std::chrono::milliseconds(timeout_ms);
    bool gone = false;
    while (done < bytes.size() && !gone) {
        ssize_t n = write(in_fd, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
            // Progress renews the deadline, so timeout_ms limits a standstill and not the whole
            // transfer.
            deadline = clock_type::now() + std::chrono::milliseconds(timeout_ms);
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR) gone = true; // the engine has gone
        if (gone || ms_left(deadline) == 0) break;
        // poll() skips negative descriptors. A closed stream would otherwise report its hangup at
        // once each time and turn the loop into a busy one.
        struct pollfd fds[3] = {{in_fd, POLLOUT, 0},
                                {out_closed ? -1 : out_fd, POLLIN, 0},
                                {err_closed ? -1 : err_fd, POLLIN, 0}};
        poll(fds, 3, 20);
        pump(0);
    }
    // Makes in_fd blocking again for send_raw().
    fcntl(in_fd, F_SETFL, flags);
    return done == bytes.size() || gone;
}

void engine_process::close_input() {
    if (in_fd >= 0) close(in_fd);
    in_fd = -1;
}

void engine_process::pump(int timeout_ms) {
    struct pollfd fds[2] = {{out_closed ? -1 : out_fd, POLLIN, 0},
                            {err_closed ? -1 : err_fd, POLLIN, 0}};
    // Returns without waiting, so a caller that loops must pace itself, as wait_exit() does.
    if (out_closed && err_closed) return;
    int r = poll(fds, 2, timeout_ms);
    // Timeout and interruption look alike here; callers check their own deadlines.
    if (r <= 0) return;
    char chunk[65536];
    for (int i = 0; i < 2; i++) {
        // End of output can arrive as POLLHUP without POLLIN, and only the read below turns it
        // into a closed flag.
        if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
        for (;;) {
            ssize_t n = read(fds[i].fd, chunk, sizeof chunk);
            if (n > 0) {
                (i == 0 ? out_buffer : err_text).append(chunk, static_cast<size_t>(n));
                continue;
            }
            // Zero bytes mean end of stream; a negative result, such as EAGAIN on an emptied pipe,
            // leaves the flag alone.
            if (n == 0 && i == 0) out_closed = true;
            if (n == 0 && i == 1) err_closed = true;
            break;
        }
    }
}

#endif

std::optional<std::string> engine_process::read_line(int timeout_ms) {
    auto deadline = clock_type::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        // Buffered lines are served before the timeout is looked at, so a timeout of 0 still
        // returns them but reads nothing new.
        size_t newline = out_buffer.find('\n');
        if (newline != std::string::npos) {
            std::string line = out_buffer.substr(0, newline);
            out_buffer.erase(0, newline + 1);
            return line;
        }
        // A last piece without a newline is not returned; it stays in out_buffer.
        if (out_closed) return std::nullopt;
        long long left = ms_left(deadline);
        if (left == 0) return std::nullopt;
        pump(static_cast<int>(left));
    }
}

std::vector<std::string> engine_process::read_until(const std::string& prefix, int timeout_ms) {
    auto deadline = clock_type::now() + std::chrono::milliseconds(timeout_ms);
    std::vector<std::string> lines;
    for (;;) {
        // One deadline covers the whole search for prefix, not each line.
        std::optional<std::string> line = read_line(static_cast<int>(ms_left(deadline)));
        // The lines read so far are gone from the buffer and are not returned.
        if (!line) return {};
        lines.push_back(*line);
        if (line->compare(0, prefix.size(), prefix) == 0) return lines;
    }
}

std::vector<std::string> engine_process::read_for(int ms) {
    auto deadline = clock_type::now() + std::chrono::milliseconds(ms);
    std::vector<std::string> lines;
    for (;;) {
        long long left = ms_left(deadline);
        // Once the time is up, lines already buffered are still taken; end of output ends the wait
        // early.
        std::optional<std::string> line = read_line(static_cast<int>(left));
        if (!line) return lines;
        lines.push_back(*line);
    }
}

std::vector<std::string> engine_process::sync(int timeout_ms) {
    send("isready");
    std::vector<std::string> lines = read_until("readyok", timeout_ms);
    // Drops "readyok" itself. An empty result therefore stands both for no earlier lines and for a
    // timeout.
    if (!lines.empty()) lines.pop_back();
    return lines;
}

#ifndef _WIN32
int engine_process::wait_exit(int timeout_ms) {
    // A child can be reaped only once, so later calls answer from the stored status.
    if (exit_status >= 0) return exit_status;
    auto deadline = clock_type::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        int status = 0;
        pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid) {
            // A child killed by signal 9 gives 128 + 9 = 137.
            exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            // What the engine wrote just before ending is still in the pipes.
            pump(0);
            pump(0);
            return exit_status;
        }
        if (ms_left(deadline) == 0) return -1;
        // With both streams closed pump() returns at once, and the loop would spin without this
        // pause.
        if (out_closed && err_closed) usleep(2000);
        // Reading while waiting matters: an engine blocked on a full output pipe would never end.
        pump(10);
    }
}

#endif

const std::string& engine_process::error_text() {
    // Collects what is there without waiting. The returned reference shows later additions too.
    pump(0);
    return err_text;
}

// Runs of blanks give no empty words, and a blank line gives an empty list.
std::vector<std::string> split_words(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> words;
    std::string w;
    while (in >> w) words.push_back(w);
    return words;
}

std::optional<std::string> info_field(const std::string& line, const std::string& key) {
    std::vector<std::string> words = split_words(line);
    // A key in last place has no value and is not matched; i + 1 also avoids a wrap on an empty
    // list. For key "nodes", "info depth 5 nodes 1200" gives "1200".
    for (size_t i = 0; i + 1 < words.size(); i++)
        if (words[i] == key) return words[i + 1];
    return std::nullopt;
}
