#include "platform/threads.h"

#include <condition_variable>
#include <cstring>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

struct platform_lock {
    std::mutex mutex;
};

struct platform_semaphore {
    std::mutex mutex;
    std::condition_variable posted;
    int count = 0;
};

platform_lock* platform_lock_create() { return new platform_lock; }

void platform_lock_enter(platform_lock* lock) { lock->mutex.lock(); }

void platform_lock_leave(platform_lock* lock) { lock->mutex.unlock(); }

platform_semaphore* platform_semaphore_create() { return new (std::nothrow) platform_semaphore; }

void platform_semaphore_post(platform_semaphore* semaphore) {
    {
        std::lock_guard<std::mutex> guard(semaphore->mutex);
        semaphore->count++;
    }
    semaphore->posted.notify_one();
}

void platform_semaphore_wait(platform_semaphore* semaphore) {
    std::unique_lock<std::mutex> guard(semaphore->mutex);
    // Testing the count under the mutex covers both an earlier post and a spurious wake-up.
    semaphore->posted.wait(guard, [semaphore] { return semaphore->count > 0; });
    semaphore->count--;
}

namespace {

// Below this many bytes per thread, starting another thread costs more than it saves.
constexpr size_t PARTS_BYTES_PER_THREAD = size_t{32} << 20;
constexpr size_t PARTS_MAX_THREADS = 64;
// The smallest page of the systems we run on: a write at this step reaches every page.
constexpr size_t TOUCH_STEP = 4096;

// Runs work(start, end) over [0, size) in one part per processor (each at least
// PARTS_BYTES_PER_THREAD), this thread taking the first, and returns when all
// are done. A thread that cannot be started leaves its part to this one.
template <class Work> void in_parts(size_t size, Work work) {
    size_t threads = std::thread::hardware_concurrency();
    if (threads > PARTS_MAX_THREADS) threads = PARTS_MAX_THREADS;
    if (threads > size / PARTS_BYTES_PER_THREAD) threads = size / PARTS_BYTES_PER_THREAD;
    if (threads <= 1) {
        work(0, size);
        return;
    }
    size_t share = size / threads;
    std::thread workers[PARTS_MAX_THREADS];
    for (size_t i = 1; i < threads; i++) {
        size_t start = i * share, end = i + 1 == threads ? size : start + share;
        try {
            workers[i] = std::thread([&work, start, end] { work(start, end); });
        } catch (const std::system_error&) {
            work(start, end);
        }
    }
    work(0, share);
    for (std::thread& worker : workers)
        if (worker.joinable()) worker.join();
}

} // namespace

void platform_clear_memory(void* memory, size_t size) {
    char* base = static_cast<char*>(memory);
    in_parts(size, [base](size_t start, size_t end) { memset(base + start, 0, end - start); });
}

// A write, not a read: a read of an untouched page maps the shared zero page,
// which gives the table no memory of its own.
void platform_touch_zeroed_memory(void* memory, size_t size) {
    volatile char* base = static_cast<char*>(memory);
    in_parts(size, [base](size_t start, size_t end) {
        for (size_t at = start; at < end; at += TOUCH_STEP) base[at] = 0;
        if (end > start) base[end - 1] = 0;
    });
}

bool platform_thread_start(void (*routine)(int), int argument) {
    try {
        std::thread(routine, argument).detach();
    } catch (const std::exception&) { // std::system_error, or std::bad_alloc for its state
        return false;
    }
    return true;
}

void platform_yield() { std::this_thread::yield(); }
