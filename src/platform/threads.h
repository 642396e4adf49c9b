// Threads, the report lock and the helpers' wake-up semaphores, behind plain
// functions so that no other module includes the system's thread headers.
//
// Threads are started detached: the process ends through platform_exit while
// they may still run, and no thread object is ever destroyed or joined. A
// semaphore counts its posts, so a post that comes before the wait is never lost.
#pragma once

#include <cstddef>

struct platform_lock;
struct platform_semaphore;

// A new lock, never freed.
platform_lock* platform_lock_create();
void platform_lock_enter(platform_lock* lock);
void platform_lock_leave(platform_lock* lock);

// A new semaphore with count 0, never freed; null when memory is refused.
platform_semaphore* platform_semaphore_create();
void platform_semaphore_post(platform_semaphore* semaphore);
void platform_semaphore_wait(platform_semaphore* semaphore);

// Sets size bytes at memory to zero, a large block with several short-lived
// threads at once (one per processor, each at least a few megabytes), and
// returns when all of it is done.
void platform_clear_memory(void* memory, size_t size);
// Makes every page of a block that reads as zero (fresh from
// platform_table_alloc) the process's own, resident memory, with threads as
// platform_clear_memory has, so that its page faults are paid now and not by
// the first search that reaches each page. Writes zeros, so the block still
// reads as zero.
void platform_touch_zeroed_memory(void* memory, size_t size);

// Starts routine(argument) on a new detached thread with the default stack;
// false when the system refuses the thread.
bool platform_thread_start(void (*routine)(int), int argument);
// Lets other threads run (in waiting loops).
void platform_yield();
