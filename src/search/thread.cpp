#include "search/thread.h"

#include "platform/platform.h"

#include <new>

namespace {

search_thread main_thread_record;
line_rec main_thread_lines[MAX_PV_LINES];

search_thread* main_record() {
    main_thread_record.lines = main_thread_lines;
    main_thread_record.line_count = MAX_PV_LINES;
    return &main_thread_record;
}

} // namespace

search_thread* search_threads[MAX_THREADS] = {main_record()};
int search_records = 1;

bool search_threads_make(int count) {
    for (; search_records < count && search_records < MAX_THREADS; search_records++) {
        search_thread* t = new (std::nothrow) search_thread{};
        if (t == nullptr) return false;
        t->index = search_records;
        t->lines = &t->own_line;
        t->line_count = 1;
        search_threads[search_records] = t;
    }
    return true;
}

void search_threads_reset(int threads) {
    for (int i = 0; i < threads && i < search_records; i++) {
        search_thread& t = *search_threads[i];
        t.index = i;
        thread_slot& slot = t.slot;
        slot.last_report = 0.0;
        slot.stop_allowed = false;
        slot.stop = false;
        slot.done = false;
        slot.poll_countdown = slot.poll_interval = i == 0 ? POLL_INTERVAL : HELPER_POLL_INTERVAL;
        slot.seldepth = 0;
        slot.node_count.set(0);
        slot.tb_hits.set(0);
        slot.elapsed.set(0.0);
        slot.cpu_load.set(0.0);
        thread_timer_reset(t);
        t.root = root_info{};
        // Every line, not only the one at pv_index: a search that finds no move
        // (no legal move at the root) must not report an earlier search's line.
        for (int k = 0; k < t.line_count; k++) {
            line_rec& line = t.lines[k];
            line.move = 0;
            line.value = 0;
            line.tie_value = 0;
            line.bound = 0;
            line.depth = 0;
            line.line[0] = 0;
        }
    }
}

double real_seconds() { return static_cast<double>(platform_now_ms()) / MS_PER_SECOND; }

double cpu_seconds() { return static_cast<double>(platform_cpu_ms()) / MS_PER_SECOND; }

void thread_timer_start(search_thread& t) {
    thread_timer& timer = t.slot.timer;
    timer.is_running = true;
    timer.real_start = real_seconds();
    timer.cpu_start = cpu_seconds();
}

void thread_timer_reset(search_thread& t) {
    thread_timer& timer = t.slot.timer;
    timer.is_running = false;
    timer.real_start = timer.cpu_start = 0.0;
}

double thread_elapsed(const search_thread& t) {
    const thread_timer& timer = t.slot.timer;
    double real = timer.is_running ? real_seconds() - timer.real_start : 0.0;
    return real > 0.0 ? real : 0.0;
}

void refresh_thread_stats(search_thread& t) { t.slot.elapsed.set(thread_elapsed(t)); }

// Divides by the elapsed time stored by refresh_thread_stats, so call that first; a stale value
// skews the load.
void refresh_cpu_load(search_thread& t) {
    thread_slot& slot = t.slot;
    const thread_timer& timer = slot.timer;
    double cpu = timer.is_running ? cpu_seconds() - timer.cpu_start : 0.0;
    if (cpu < 0.0) cpu = 0.0;
    double real = slot.elapsed.get();
    double load = 0.0;
    if (cpu > 0.0 && real > 0.0) load = cpu / real < 1.0 ? cpu / real : 1.0;
    slot.cpu_load.set(load);
}
