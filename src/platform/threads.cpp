/*
 * Wraps the standard mutexes, condition variables and threads in plain functions, and zeroes large
 * blocks in parallel. A semaphore is a count under a mutex: a post raises it and wakes one waiter,
 * a wait sleeps until it is positive and takes one. Clearing splits the block between temporary
 * threads and the caller, and joins them before returning.
 */
#include "platform/threads.h"

#include <condition_variable>
#include <cstring>
#include <mutex>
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

platform_semaphore* platform_semaphore_create() { return new platform_semaphore; }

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
constexpr size_t CLEAR_BYTES_PER_THREAD = size_t{32} << 20;
constexpr size_t CLEAR_MAX_THREADS = 64;

} // namespace

void platform_clear_memory(void* memory, size_t size) {
    size_t threads = std::thread::hardware_concurrency();
    if (threads > CLEAR_MAX_THREADS) threads = CLEAR_MAX_THREADS;
    // 100 MB allows at most 3 threads; below 64 MB the caller clears alone, as it does when
    // hardware_concurrency returns 0.
    if (threads > size / CLEAR_BYTES_PER_THREAD) threads = size / CLEAR_BYTES_PER_THREAD;
    if (threads <= 1) {
        memset(memory, 0, size);
        return;
    }
    char* base = static_cast<char*>(memory);
    size_t share = size / threads;
    std::thread workers[CLEAR_MAX_THREADS];
    for (size_t i = 1; i < threads; i++) {
        // The last share also takes the remainder of the division.
        size_t start = i * share, end = i + 1 == threads ? size : start + share;
        try {
            workers[i] = std::thread([base, start, end] { memset(base + start, 0, end - start); });
        } catch (const std::system_error&) {
            memset(base + start, 0, end - start); // no thread to spare: this one does it
        }
    }
    memset(base, 0, share);
    // Slot 0 and slots whose start failed hold no thread, so they are not joinable.
    for (std::thread& worker : workers)
        if (worker.joinable()) worker.join();
}

void platform_thread_start(void (*routine)(int), int argument) {
    std::thread(routine, argument).detach();
}

void platform_yield() { std::this_thread::yield(); }
