#include "shell/poll.h"

#include "platform/platform.h"
#include "shell/report.h"
#include "shell/uci.h"

bool poll_reads_input = true;

bool stdin_has_input() { return platform_input_waiting(); }

void poll_input(search_thread& t) {
    thread_slot& slot = t.slot;
    periodic_report(t);
    if (poll_reads_input && !slot.stop && stdin_has_input()) {
        do {
            command_step();
        } while (!slot.stop && stdin_has_input());
    }
}
