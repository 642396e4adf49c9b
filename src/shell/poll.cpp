#include "shell/poll.h"

#include "core/records.h"
#include "platform/platform.h"
#include "search/pool.h"
#include "search/search.h"
#include "shell/report.h"
#include "shell/uci.h"

bool poll_reads_input = true;

namespace {

// The stop rules that may fire while thread 0 searches.
void apply_in_search_rules() {
    const search_limits_rec& limits = search_limits;
    root_info& info = root_infos[0];
    double elapsed = thread_slots[0].elapsed.get();
    if (limits.depth_capped && info.depth > limits.depth_cap) info.stop_request = true;
    if (limits.time_limited && elapsed >= limits.max_time) info.stop_request = true;
    if (limits.time_limited && elapsed >= limits.target_time && !info.bad_now && !info.bad_before &&
        info.current_index == 0)
        info.stop_request = true;
    if (node_limit_reached()) info.stop_request = true;
}

} // namespace

bool stdin_has_input() { return platform_input_waiting(); }

void abandon_search() { throw search_abandoned{}; }

void search_poll(int t) {
    thread_slot& slot = thread_slots[t];
    if (t != 0) {
        if (slot.stop) abandon_search();
        return;
    }
    periodic_report(0);
    if (poll_reads_input && !slot.stop && stdin_has_input()) {
        do {
            command_step();
        } while (!slot.stop && stdin_has_input());
    }
    apply_in_search_rules();
    if (slot.stop_allowed) {
        if (slot.stop) abandon_search();
        if (root_infos[0].stop_request && !search_limits.unbounded) abandon_search();
    }
}
