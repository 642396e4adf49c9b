#include "platform/platform.h"

#include "platform/line_buffer.h"
#include "platform/profile_dump.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

input_buffer stdin_buffer;
bool output_muted = false;

// Refills the buffer once; returns false at end of input or on error (errno set).
bool refill() {
    input_buffer& in = stdin_buffer;
    if (in.at_eof) {
        errno = 0;
        return false;
    }
    for (;;) {
        ssize_t n = read(0, in.data, sizeof in.data);
        if (n > 0) {
            in.start = 0;
            in.end = static_cast<int>(n);
            return true;
        }
        if (n == 0) {
            in.at_eof = true;
            errno = 0;
            return false;
        }
        if (errno != EINTR) return false;
    }
}

void write_all(int fd, const char* text, size_t length) {
    while (length > 0) {
        ssize_t n = write(fd, text, length);
        if (n < 0) {
            if (errno == EINTR) continue;
            return; // a closed pipe: nobody is listening any more
        }
        text += n;
        length -= static_cast<size_t>(n);
    }
}

} // namespace

int platform_read_line(char* buffer, int size) {
    return line_buffer_read(stdin_buffer, buffer, size, refill);
}

bool platform_input_waiting() {
    input_buffer& in = stdin_buffer;
    if (in.start < in.end || in.at_eof) return true;
    struct pollfd p = {0, POLLIN, 0};
    int r;
    do {
        r = poll(&p, 1, 0);
    } while (r < 0 && errno == EINTR);
    if (r < 0) return true;
    return r > 0; // POLLIN, POLLHUP, POLLERR and POLLNVAL all mean "read now"
}

void platform_write_out(const char* text, size_t length) {
    if (!output_muted) write_all(1, text, length);
}

void platform_mute_output(bool muted) { output_muted = muted; }

void platform_write_err(const char* text, size_t length) { write_all(2, text, length); }

// Opened without blocking (a named pipe would otherwise wait for a writer),
// then judged by what was opened, so nothing can change between test and use.
FILE* platform_open_regular_file(const char* name) {
    int fd = open(name, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        return nullptr;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    FILE* file = fdopen(fd, "rb");
    if (file == nullptr) close(fd);
    return file;
}

const char* platform_error_text() { return strerror(errno); }

void platform_exit(int status) {
    write_profile();
    _exit(status);
}

uint64_t platform_now_ms() {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<uint64_t>(t.tv_sec) * 1000u + static_cast<uint64_t>(t.tv_nsec) / 1000000u;
}

uint64_t platform_cpu_ms() {
    struct timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<uint64_t>(t.tv_sec) * 1000u + static_cast<uint64_t>(t.tv_nsec) / 1000000u;
}

namespace {

constexpr uintptr_t HUGE_PAGE = uintptr_t{2} << 20;

} // namespace

// A table of a huge page or more starts on a huge-page boundary, so that every
// part of it can be backed by huge pages: map a huge page more, unmap the ends.
void* platform_table_alloc(size_t size) {
    size_t mapped = size >= HUGE_PAGE ? size + HUGE_PAGE : size;
    void* memory =
        mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED) return nullptr;
    if (mapped == size) return memory;
    uintptr_t start = reinterpret_cast<uintptr_t>(memory);
    uintptr_t aligned = (start + HUGE_PAGE - 1) & ~(HUGE_PAGE - 1);
    size_t page = static_cast<size_t>(sysconf(_SC_PAGE_SIZE));
    size_t tail = ((size + page - 1) & ~(page - 1));
    if (aligned > start) munmap(memory, aligned - start);
    uintptr_t end = start + mapped;
    if (end > aligned + tail)
        munmap(reinterpret_cast<void*>(aligned + tail), end - (aligned + tail));
    return reinterpret_cast<void*>(aligned);
}

void platform_table_free(void* memory, size_t size) {
    if (memory != nullptr) munmap(memory, size);
}

void platform_advise_huge_pages(void* memory, size_t size) {
    uintptr_t start = (reinterpret_cast<uintptr_t>(memory) + HUGE_PAGE - 1) & ~(HUGE_PAGE - 1);
    uintptr_t end = (reinterpret_cast<uintptr_t>(memory) + size) & ~(HUGE_PAGE - 1);
    if (end > start) madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
}

uint64_t platform_physical_memory_mb() {
    long pages = sysconf(_SC_PHYS_PAGES);
    long page_size = sysconf(_SC_PAGE_SIZE);
    if (pages <= 0 || page_size <= 0) return 0;
    return static_cast<uint64_t>(pages) * static_cast<uint64_t>(page_size) >> 20;
}

long platform_calendar_seconds() { return static_cast<long>(time(nullptr)); }

void platform_setup() { signal(SIGPIPE, SIG_IGN); }

void platform_stdio_binary() {}
