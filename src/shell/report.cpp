#include "shell/report.h"

#include "board/move.h"
#include "board/values.h"
#include "core/services.h"
#include "egbb/egbb.h"
#include "platform/threads.h"
#include "search/clock.h"
#include "search/pool.h"
#include "search/search.h"
#include "search/thread.h"
#include "search/tt.h"

#include <cinttypes>
#include <cstring>

report_line report_lines[MAX_PV_LINES];

namespace {

constexpr double PERIODIC_SECONDS = 1.0;
constexpr double CPU_LOAD_SCALE = 1000.0;

platform_lock* report_lock = nullptr;

// The principal variation as text; a move that no longer fits ends it.
void pv_text(const uint16_t* line, char* text) {
    int length = 0;
    text[0] = '\0';
    for (int i = 0; i < MAX_LINE_MOVES && line[i] != 0; i++) {
        char move[MOVE_TEXT_SIZE];
        move_text(line[i], move, sizeof move);
        int size = static_cast<int>(strlen(move));
        int separator = length > 0 ? 1 : 0;
        if (length + separator + size >= REPORT_PV_SIZE) break;
        if (separator) text[length++] = ' ';
        memcpy(text + length, move, static_cast<size_t>(size) + 1);
        length += size;
    }
}

// The text of a thread's line. A node the bitbases decide ends the search's
// line, so a mate line is followed on through the tables to the mate (for
// display only: the search, its table and the best move see the line as it was
// found). Reads only the root position, which no one changes during a search,
// and the thread's own line: no lock is needed.
void show_line(search_thread& t, const line_rec& line, char* text) {
    if (!bitbases_loaded || mate_distance(line.value) == 0) {
        pv_text(line.line, text);
        return;
    }
    uint16_t extended[MAX_LINE_MOVES];
    memcpy(extended, line.line, sizeof extended);
    board_rec& board = t.display_board;
    board = global_board;
    bitbases_extend_line(board, extended, MAX_LINE_MOVES);
    pv_text(extended, text);
}

bool admitted(int k, const line_rec& line) {
    const report_line& shown = report_lines[k];
    if (k == 0)
        return line.depth > shown.depth || (line.depth == shown.depth && line.value > shown.value);
    return line.depth >= shown.depth;
}

// Keeps lines 0..k ordered by value, best first.
void insert_line(int k, const report_line& line) {
    if (k == 0) {
        report_lines[0] = line;
        return;
    }
    int j = 0;
    while (j < k && report_lines[j].value >= line.value) j++;
    if (j == k) {
        report_lines[k] = line;
        return;
    }
    for (int i = k; i > j; i--) report_lines[i] = report_lines[i - 1];
    report_lines[j] = line;
}

// Line i starts with the same move as a line above it. That happens while an
// iteration is under way: a move that was second best until now becomes best
// and is shown on top, while the line below still holds its old result until
// this iteration searches that line again. The stale copy is not shown.
bool repeats_earlier_line(int i) {
    const char* pv = report_lines[i].pv;
    size_t length = strcspn(pv, " ");
    for (int j = 0; j < i; j++) {
        const char* other = report_lines[j].pv;
        if (strcspn(other, " ") == length && strncmp(other, pv, length) == 0) return true;
    }
    return false;
}

void print_lines(int kind) {
    const char* bound = kind == BOUND_LOWER   ? " lowerbound"
                        : kind == BOUND_UPPER ? " upperbound"
                                              : "";
    if (kind != BOUND_EXACT && kind != BOUND_LOWER && kind != BOUND_UPPER) return;
    for (int i = 0; i <= search_limits.last_multipv; i++) {
        const report_line& r = report_lines[i];
        if (r.pv[0] == '\0') continue; // not searched yet: a line without moves is no line
        if (repeats_earlier_line(i)) continue;
        char hits[TBHITS_TEXT_SIZE];
        tbhits_text(r.tb_hits, hits);
        if (r.mate != 0)
            send_line(
                "info multipv %d depth %d seldepth %d score mate %d%s time %.0f nodes %" PRId64
                "%s pv %s",
                i + 1, r.depth, r.seldepth, r.mate, bound, r.time, r.nodes, hits, r.pv);
        else
            send_line("info multipv %d depth %d seldepth %d score cp %d%s time %.0f nodes %" PRId64
                      "%s pv %s",
                      i + 1, r.depth, r.seldepth, r.value, bound, r.time, r.nodes, hits, r.pv);
    }
}

void send_statistics() {
    refresh_cpu_load(search_threads[0]);
    const thread_slot& slot = search_threads[0].slot;
    char hits[TBHITS_TEXT_SIZE];
    send_line("info time %.0f nodes %" PRId64 "%s nps %.0f cpuload %.0f",
              slot.elapsed.get() * MS_PER_SECOND, total_node_count(),
              tbhits_text(total_tb_hits(), hits), total_speed(),
              slot.cpu_load.get() * CPU_LOAD_SCALE);
    send_line("info hashfull %.0f", tt_fill_permille());
}

} // namespace

void report_lines_clear() {
    for (int i = 0; i < MAX_PV_LINES; i++) report_lines[i] = report_line{};
}

void report_lock_init() {
    if (report_lock == nullptr) report_lock = platform_lock_create();
}

void publish_line(search_thread& t) {
    thread_slot& slot = t.slot;
    int k = slot.pv_index;
    const line_rec& line = t.lines[k];
    refresh_thread_stats(t);
    // Helpers search only the first line; with several lines shown, their
    // results would repeat a move of another shown line, so only thread 0's
    // lines are shown then (the best move still considers every thread).
    bool shown = t.index == 0 || search_limits.last_multipv == 0;
    // Made before the lock: a mate line followed through the bitbases costs up
    // to thousands of probes, which the other threads must not wait for.
    report_line merged;
    if (shown) {
        merged.mate = mate_distance(line.value);
        merged.depth = line.depth;
        merged.seldepth = slot.seldepth;
        merged.value = line.value;
        merged.time = slot.elapsed.get() * MS_PER_SECOND;
        merged.nodes = slot.node_count.get();
        merged.tb_hits = total_tb_hits();
        show_line(t, line, merged.pv);
        merged.move = line.line[0];
        merged.ponder = line.line[0] != 0 && line.line[1] != MOVE_NULL ? line.line[1] : 0;
    }
    platform_lock_enter(report_lock);
    if (shown && admitted(k, line)) {
        insert_line(k, merged);
        if (line.depth >= 2 || (line.depth == 1 && k == search_limits.last_multipv))
            print_lines(line.kind);
    }
    if (t.index == 0 && line.depth > 1) clock_line_found(t.root, line.value);
    platform_lock_leave(report_lock);
}

void periodic_report(search_thread& t) {
    if (t.index != 0) return;
    thread_slot& slot = t.slot;
    refresh_thread_stats(t);
    if (slot.elapsed.get() < slot.last_report + PERIODIC_SECONDS) return;
    slot.last_report = slot.elapsed.get();
    send_statistics();
}

void report_cut_lines() {
    const int last = search_limits.last_multipv;
    if (last > 0 && report_lines[0].depth == 1 && report_lines[last].pv[0] == '\0')
        print_lines(BOUND_EXACT);
}

void report_bestmove() {
    send_statistics();
    int b = 0;
    for (int i = 1; i < search_thread_count(); i++) {
        const line_rec& candidate = search_threads[i].lines[0];
        const line_rec& best = search_threads[b].lines[0];
        if (candidate.depth > best.depth ||
            (candidate.depth == best.depth && candidate.value > best.value))
            b = i;
    }
    const line_rec& best = search_threads[b].lines[0];
    int move = best.move;
    int ponder = best.line[0] == best.move && best.line[1] != MOVE_NULL ? best.line[1] : 0;
    // With several lines a later line can score above line 0 and be shown first:
    // the move played is the one shown on top.
    if (search_limits.last_multipv > 0 && report_lines[0].move != 0) {
        move = report_lines[0].move;
        ponder = report_lines[0].ponder;
    }
    if (move == 0) {
        // No legal move at the root: the null move text keeps the interface going.
        send_line("bestmove 0000");
        return;
    }
    char move_string[MOVE_TEXT_SIZE];
    char ponder_string[MOVE_TEXT_SIZE];
    move_text(move, move_string, sizeof move_string);
    if (ponder != 0) {
        move_text(ponder, ponder_string, sizeof ponder_string);
        send_line("bestmove %s ponder %s", move_string, ponder_string);
    } else {
        send_line("bestmove %s", move_string);
    }
}
