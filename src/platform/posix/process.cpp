#include "platform/process.h"

#include "platform/process_lines.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

struct platform_process {
    pid_t pid = -1;
    int in_fd = -1;  // the child's standard input
    int out_fd = -1; // the child's standard output
    process_output output;
};

const char platform_program_suffix[] = "";

namespace {

constexpr int WAIT_STEP_MS = 5;

void close_fd(int& fd) {
    if (fd >= 0) close(fd);
    fd = -1;
}

// A read of the child's output within timeout_ms (negative: no limit).
int fill(int fd, char* data, int room, int timeout_ms) {
    for (;;) {
        struct pollfd ready = {fd, POLLIN, 0};
        int r = poll(&ready, 1, timeout_ms);
        if (r < 0 && errno == EINTR) continue;
        if (r == 0) return -1;
        ssize_t n = read(fd, data, static_cast<size_t>(room));
        if (n >= 0) return static_cast<int>(n);
        if (errno != EINTR && errno != EAGAIN) return 0; // a failed pipe ends the output
    }
}

// The child's status once it has ended, or -1 while it runs.
int reap(pid_t pid, bool wait) {
    int status = 0;
    pid_t r;
    do {
        r = waitpid(pid, &status, wait ? 0 : WNOHANG);
    } while (r < 0 && errno == EINTR);
    if (r != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

} // namespace

// Both pipes are close-on-exec, so that a child started by another thread
// meanwhile inherits none of our ends (the duplicates on the child's 0 and 1
// are not); a child's end of input then closes when we close ours.
platform_process* platform_process_start(const char* program, const char* const* arguments) {
    int in_pipe[2], out_pipe[2];
    if (pipe2(in_pipe, O_CLOEXEC) != 0) return nullptr;
    if (pipe2(out_pipe, O_CLOEXEC) != 0) {
        int error = errno;
        close(in_pipe[0]);
        close(in_pipe[1]);
        errno = error;
        return nullptr;
    }
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program));
    for (const char* const* a = arguments; *a != nullptr; a++)
        argv.push_back(const_cast<char*>(*a));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in_pipe[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 1);
    pid_t pid = -1;
    int error = posix_spawn(&pid, program, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(in_pipe[0]);
    close(out_pipe[1]);
    if (error != 0) {
        close(in_pipe[1]);
        close(out_pipe[0]);
        errno = error;
        return nullptr;
    }
    // A child that has ended must not end us when we write to it.
    signal(SIGPIPE, SIG_IGN);
    platform_process* process = new platform_process;
    process->pid = pid;
    process->in_fd = in_pipe[1];
    process->out_fd = out_pipe[0];
    return process;
}

bool platform_process_write(platform_process* process, const char* text, size_t length) {
    while (length > 0) {
        if (process->in_fd < 0) return false;
        ssize_t n = write(process->in_fd, text, length);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        text += n;
        length -= static_cast<size_t>(n);
    }
    return true;
}

int platform_process_read_line(platform_process* process, char* buffer, int size, int timeout_ms) {
    int fd = process->out_fd;
    return process_read_line(
        process->output, buffer, size, timeout_ms,
        [fd](char* data, int room, int left_ms) { return fill(fd, data, room, left_ms); });
}

int platform_process_finish(platform_process* process, int timeout_ms) {
    close_fd(process->in_fd);
    int status = reap(process->pid, false);
    for (int waited = 0; status < 0 && waited < timeout_ms; waited += WAIT_STEP_MS) {
        usleep(WAIT_STEP_MS * 1000);
        status = reap(process->pid, false);
    }
    if (status < 0) {
        kill(process->pid, SIGKILL);
        reap(process->pid, true);
    }
    close_fd(process->out_fd);
    delete process;
    return status;
}

bool platform_stderr_is_terminal() { return isatty(2) == 1; }
