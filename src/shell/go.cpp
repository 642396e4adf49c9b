#include "shell/go.h"

#include "shell/options.h"
#include "shell/records.h"

void parse_go(char*) {}

void reset_search_state() {
    search_limits.target_time = search_limits.max_time = 0.0;
    search_limits.unbounded = false;
    search_limits.depth_capped = false;
    search_limits.time_limited = false;
    search_limits.depth_cap = 0;
    int threads = option_int_clamped("Number of Threads", 1, MAX_THREADS);
    for (int t = 0; t < threads; t++) {
        thread_slot& slot = thread_slots[t];
        slot.last_report = 0.0;
        slot.stop_allowed = false;
        slot.stop = false;
        slot.done = false;
        slot.poll_countdown = slot.poll_interval = POLL_INTERVAL;
        slot.seldepth = 0;
        slot.node_count.set(0);
        slot.elapsed.set(0.0);
        slot.speed.set(0.0);
        slot.cpu_load.set(0.0);
        thread_timer_reset(t);
        root_infos[t] = root_info{};
        line_rec& line = best_lines[t][slot.pv_index];
        line.move = 0;
        line.value = 0;
        line.kind = 0;
        line.depth = 0;
        line.line[0] = 0;
    }
}
