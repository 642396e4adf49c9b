#include "search/pool.h"

#include "core/options.h"
#include "core/services.h"
#include "egbb/egbb.h"
#include "eval/eval.h"
#include "platform/platform.h"
#include "platform/threads.h"
#include "search/search.h"
#include "search/strength.h"
#include "search/thread.h"

#include <cinttypes>
#include <cstdio>

std::atomic<bool> quitting{false};

namespace {

// Also the highest helper index in use, as thread 0 is not counted.
int helpers_created = 0;

// Parked on its semaphore between searches; a post that arrives before the
// wait is counted, so no wake-up is lost.
void helper_main(int index) {
    search_thread& t = *search_threads[index];
    for (;;) {
        platform_semaphore_wait(t.wake);
        if (quitting) return;
        run_thread_search(t);
        t.slot.done.store(true, std::memory_order_release);
    }
}

} // namespace

namespace {

// Helper i's record, tables and thread; false when the system refuses one.
bool start_helper(int i) {
    if (!search_threads_make(i + 1) || !eval_thread_tables_make(i + 1)) return false;
    search_thread& t = *search_threads[i];
    if (t.wake == nullptr) t.wake = platform_semaphore_create();
    return t.wake != nullptr && platform_thread_start(helper_main, i);
}

} // namespace

void create_helpers() {
    if (!eval_thread_tables_make(1))
        fatal_error("my_malloc(): malloc(): %s\n", platform_error_text());
    for (int i = helpers_created + 1; i < options.threads; i++) {
        if (!start_helper(i)) {
            send_line("info string Threads: the system refused thread %d; searching with %d "
                      "threads",
                      i + 1, helpers_created + 1);
            return;
        }
        helpers_created = i;
    }
}

void resume_helpers() {
    int n = quitting ? helpers_created + 1 : search_thread_count();
    for (int i = 1; i < n; i++) platform_semaphore_post(search_threads[i]->wake);
}

int search_thread_count() {
    if (strength.limited) return 1;
    return options.threads < helpers_created + 1 ? options.threads : helpers_created + 1;
}

void stop_helpers_and_wait() {
    int n = search_thread_count();
    for (int i = 1; i < n; i++) search_threads[i]->slot.stop = true;
    for (int i = 1; i < n; i++)
        while (!search_threads[i]->slot.done.load(std::memory_order_acquire)) platform_yield();
}

int64_t total_node_count() {
    int64_t sum = 0;
    for (int t = 0; t < search_thread_count(); t++) sum += search_threads[t]->slot.node_count.get();
    return sum;
}

int64_t total_tb_hits() {
    int64_t sum = 0;
    for (int t = 0; t < search_thread_count(); t++) sum += search_threads[t]->slot.tb_hits.get();
    return sum;
}

const char* tbhits_text(int64_t hits, char* buffer) {
    buffer[0] = '\0';
    if (bitbases_loaded) snprintf(buffer, TBHITS_TEXT_SIZE, " tbhits %" PRId64, hits);
    return buffer;
}
