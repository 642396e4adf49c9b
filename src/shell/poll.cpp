/*
 * Ends a search by exception, on a helper's stop flag or thread 0's clock check.
 */
#include "shell/poll.h"

#include "platform/platform.h"
#include "search/clock.h"
#include "search/search.h"
#include "search/thread.h"
#include "shell/report.h"
#include "shell/uci.h"

bool poll_reads_input = true;

bool stdin_has_input() { return platform_input_waiting(); }

void abandon_search() { throw search_abandoned{}; }

void search_poll(search_thread& t) {
    thread_slot& slot = t.slot;
    if (t.index != 0) {
        if (slot.stop) abandon_search();
        return;
    }
    periodic_report(t);
    // A command that sets stop leaves later input unread.
    if (poll_reads_input && !slot.stop && stdin_has_input()) {
        do {
            command_step();
        } while (!slot.stop && stdin_has_input());
    }
    // Last, so limits changed by "ponderhit" apply now.
    if (clock_poll_ends(t)) abandon_search();
}
