#include "platform/threads.h"

#include <condition_variable>
#include <mutex>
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
    semaphore->posted.wait(guard, [semaphore] { return semaphore->count > 0; });
    semaphore->count--;
}

void platform_thread_start(void (*routine)(int), int argument) {
    std::thread(routine, argument).detach();
}

void platform_yield() { std::this_thread::yield(); }
