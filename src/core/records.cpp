/*
 * Defines the per-thread records and derives each thread's display figures from its clock and node
 * count. thread_timer_start stores the two readings that refresh_thread_stats later subtracts; a
 * stopped timer gives 0 for time, speed and load.
 */
#include "core/records.h"

#include "platform/platform.h"

thread_slot thread_slots[MAX_THREADS];
search_limits_rec search_limits;
root_info root_infos[MAX_THREADS];
line_rec best_lines[MAX_THREADS][MAX_PV_LINES];

double real_seconds() { return static_cast<double>(platform_now_ms()) / MS_PER_SECOND; }

double cpu_seconds() { return static_cast<double>(platform_cpu_ms()) / MS_PER_SECOND; }

void thread_timer_start(int t) {
    thread_timer& timer = thread_slots[t].timer;
    timer.is_running = true;
    timer.real_start = real_seconds();
    timer.cpu_start = cpu_seconds();
}

void thread_timer_reset(int t) {
    thread_timer& timer = thread_slots[t].timer;
    timer.is_running = false;
    timer.real_start = timer.cpu_start = 0.0;
}

namespace {

double real_elapsed(const thread_timer& timer) {
    double real = timer.is_running ? real_seconds() - timer.real_start : 0.0;
    // A clock that steps back counts as no time passed.
    return real > 0.0 ? real : 0.0;
}

} // namespace

void refresh_thread_stats(int t) {
    thread_slot& slot = thread_slots[t];
    const thread_timer& timer = slot.timer;
    double elapsed = real_elapsed(timer);
    slot.elapsed.set(elapsed);
    // Under one second the speed is shown as 0; 5000 nodes in 2 seconds give 2500.
    slot.speed.set(elapsed >= 1.0 ? static_cast<double>(slot.node_count.get()) / elapsed : 0.0);

    double cpu = timer.is_running ? cpu_seconds() - timer.cpu_start : 0.0;
    if (cpu < 0.0) cpu = 0.0;
    double real = real_elapsed(timer);
    double load = 0.0;
    // Both must be positive, which also rules out a division by zero.
    if (cpu > 0.0 && real > 0.0) load = cpu / real < 1.0 ? cpu / real : 1.0;
    slot.cpu_load.set(load);
}
