#include "shell/report.h"

#include "board/attack.h"
#include "board/move.h"
#include "board/values.h"
#include "core/options.h"
#include "core/services.h"
#include "egbb/egbb.h"
#include "eval/wdl.h"
#include "platform/threads.h"
#include "search/clock.h"
#include "search/pool.h"
#include "search/search.h"
#include "search/strength.h"
#include "search/thread.h"
#include "search/tt.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>

report_line report_lines[MAX_PV_LINES];

namespace {

constexpr double PERIODIC_SECONDS = 1.0;
constexpr double CPU_LOAD_SCALE = 1000.0;

constexpr int WDL_TEXT_SIZE = 24;

platform_lock* report_lock = nullptr;
// Read at every "go": the lines carry "wdl W D L" ("UCI_ShowWDL"), for the
// material of the root.
bool show_wdl = false;
int root_material = 0;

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

// The move to ponder on after a line's best move: its second move, when the
// line starts with that best move (0 for a line without moves).
int ponder_move(const uint16_t* line, int move) {
    return line[0] != 0 && line[0] == move && line[1] != MOVE_NULL ? line[1] : 0;
}

// The text of a thread's line, and the move to ponder on as the text shows it.
// A node the bitbases decide ends the search's line, so a mate line is followed
// on through the tables to the mate (for display and the ponder move only: the
// search and its table see the line as it was found). Reads only the root
// position, which no one changes during a search, and the thread's own line:
// no lock is needed.
int show_line(search_thread& t, const line_rec& line, char* text) {
    if (!bitbases_loaded || mate_distance(line.value) == 0) {
        pv_text(line.line, text);
        return ponder_move(line.line, line.move);
    }
    uint16_t extended[MAX_LINE_MOVES];
    memcpy(extended, line.line, sizeof extended);
    board_rec& board = t.display_board;
    board = global_board;
    bitbases_extend_line(board, extended, MAX_LINE_MOVES);
    pv_text(extended, text);
    return ponder_move(extended, line.move);
}

// A line of value and tie_value is better than one of the other two.
bool better(int value, int tie_value, int other_value, int other_tie_value) {
    return value > other_value || (value == other_value && tie_value > other_tie_value);
}

bool admitted(int k, const line_rec& line) {
    const report_line& shown = report_lines[k];
    if (k == 0)
        return line.depth > shown.depth ||
               (line.depth == shown.depth &&
                better(line.value, line.tie_value, shown.value, shown.tie_value));
    return line.depth >= shown.depth;
}

// Keeps lines 0..k ordered by value, best first; every line written or moved
// is fresh.
void insert_line(int k, const report_line& line) {
    int j = 0;
    while (j < k &&
           !better(line.value, line.tie_value, report_lines[j].value, report_lines[j].tie_value))
        j++;
    for (int i = k; i > j; i--) report_lines[i] = report_lines[i - 1];
    report_lines[j] = line;
    for (int i = j; i <= k; i++) report_lines[i].fresh = true;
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

// The report line of thread t's line.
void fill_line(search_thread& t, const line_rec& line, report_line& r) {
    r.mate = mate_distance(line.value);
    r.depth = line.depth;
    r.seldepth = t.slot.seldepth;
    r.value = line.value;
    r.tie_value = line.tie_value;
    r.ponder = static_cast<uint16_t>(show_line(t, line, r.pv));
    r.move = line.move;
}

// The word after the score for a line of this bound; null for a line not shown.
const char* bound_word(int bound) {
    if (bound == BOUND_EXACT) return "";
    if (bound == BOUND_LOWER) return " lowerbound";
    if (bound == BOUND_UPPER) return " upperbound";
    return nullptr;
}

// The figures of a line that carries "nodes", read under report_lock as it is
// printed: the time on thread 0's clock in whole milliseconds, and the sums
// over the threads. Each thread's count only grows, and the lock orders the
// reads, so no line shows fewer nodes than one printed before it.
struct line_figures {
    double time_ms;
    int64_t nodes;
    int64_t tb_hits;
};

// Thread 0's clock now, while the search runs (any thread may read it).
double search_seconds() { return thread_elapsed(*search_threads[0]); }
// The time at which the search ended, once it has ended: thread 0's clock as
// refreshed after every thread stopped, so that a best move held until "stop"
// shows the search's own figures.
double final_seconds() { return search_threads[0]->slot.elapsed.get(); }

line_figures figures_at(double seconds) {
    return {std::floor(seconds * MS_PER_SECOND + 0.5), total_node_count(), total_tb_hits()};
}

// Nodes per second from the line's own figures; 0 for a line at time 0.
double nodes_per_second(const line_figures& f) {
    return f.time_ms > 0.0 ? static_cast<double>(f.nodes) * MS_PER_SECOND / f.time_ms : 0.0;
}

// " wdl W D L" while "UCI_ShowWDL" is on, for the value at the root's material.
void wdl_text(int value, char* text) {
    text[0] = '\0';
    if (!show_wdl) return;
    wdl_rec w = wdl_of(value, root_material);
    snprintf(text, WDL_TEXT_SIZE, " wdl %d %d %d", w.win, w.draw, w.loss);
}

void print_line(int number, const report_line& r, const char* bound, const line_figures& f) {
    char wdl[WDL_TEXT_SIZE];
    wdl_text(r.value, wdl);
    char hits[TBHITS_TEXT_SIZE];
    tbhits_text(f.tb_hits, hits);
    if (r.mate != 0)
        send_line("info multipv %d depth %d seldepth %d score mate %d%s%s time %.0f nodes %" PRId64
                  "%s pv %s",
                  number, r.depth, r.seldepth, r.mate, bound, wdl, f.time_ms, f.nodes, hits, r.pv);
    else
        send_line("info multipv %d depth %d seldepth %d score cp %d%s%s time %.0f nodes %" PRId64
                  "%s pv %s",
                  number, r.depth, r.seldepth, r.value, bound, wdl, f.time_ms, f.nodes, hits, r.pv);
}

// Every shown line, each with the figures of this moment (report_lock held).
void print_lines(int line_bound, double seconds) {
    const char* bound = bound_word(line_bound);
    if (bound == nullptr) return;
    line_figures f = figures_at(seconds);
    const bool every_line = search_limits.last_shown < REPORT_REPEATED_LINES;
    for (int i = 0; i <= search_limits.last_shown; i++) {
        report_line& r = report_lines[i];
        if (r.pv[0] == '\0') continue; // not searched yet: a line without moves is no line
        if (!every_line && !r.fresh) continue;
        r.fresh = false;
        if (repeats_earlier_line(i)) continue;
        print_line(i + 1, r, bound, f);
    }
}

void send_statistics(double seconds) {
    refresh_cpu_load(*search_threads[0]);
    platform_lock_enter(report_lock);
    line_figures f = figures_at(seconds);
    char hits[TBHITS_TEXT_SIZE];
    send_line("info time %.0f nodes %" PRId64 "%s nps %.0f cpuload %.0f", f.time_ms, f.nodes,
              tbhits_text(f.tb_hits, hits), nodes_per_second(f),
              search_threads[0]->slot.cpu_load.get() * CPU_LOAD_SCALE);
    platform_lock_leave(report_lock);
    send_line("info hashfull %.0f", tt_fill_permille());
}

} // namespace

void report_lines_clear() {
    // Only the lines "MultiPV" shows are ever read.
    for (int i = 0; i < options.multipv; i++) report_lines[i] = report_line{};
    show_wdl = options.show_wdl;
    root_material = wdl_material(global_board);
}

void report_lock_init() {
    if (report_lock == nullptr) report_lock = platform_lock_create();
}

void publish_line(search_thread& t) {
    thread_slot& slot = t.slot;
    int k = slot.pv_index;
    const line_rec& line = t.lines[k];
    refresh_thread_stats(t);
    // A line searched only for a limited strength's choice is neither shown nor
    // seen by the time rules.
    if (k > search_limits.last_shown) return;
    // Helpers search only the first line; with several lines shown, their
    // results would repeat a move of another shown line, so only thread 0's
    // lines are shown then (and the move played is the line shown first).
    bool shown = t.index == 0 || search_limits.last_multipv == 0;
    // Made before the lock: a mate line followed through the bitbases costs up
    // to thousands of probes, which the other threads must not wait for.
    report_line merged;
    if (shown) fill_line(t, line, merged);
    platform_lock_enter(report_lock);
    if (shown && admitted(k, line)) {
        insert_line(k, merged);
        if (line.depth >= 2 || (line.depth == 1 && k == search_limits.last_shown))
            print_lines(line.bound, search_seconds());
    }
    platform_lock_leave(report_lock);
}

void periodic_report(search_thread& t) {
    if (t.index != 0) return;
    thread_slot& slot = t.slot;
    refresh_thread_stats(t);
    if (slot.elapsed.get() < slot.last_report + PERIODIC_SECONDS) return;
    slot.last_report = slot.elapsed.get();
    send_statistics(search_seconds());
}

void report_iteration(search_thread& t, int depth) {
    platform_lock_enter(report_lock);
    line_figures f = figures_at(search_seconds());
    char hits[TBHITS_TEXT_SIZE];
    send_line("info depth %d seldepth %d time %.0f nodes %" PRId64 "%s nps %.0f", depth,
              t.slot.seldepth, f.time_ms, f.nodes, tbhits_text(f.tb_hits, hits),
              nodes_per_second(f));
    platform_lock_leave(report_lock);
}

// Mated: the side to move has lost (a mate in 0); stalemated: a draw. Both are
// certain, whatever the model would give for their values.
void report_no_legal_move(const board_rec& board) {
    attack_rec checkers;
    find_checkers(board, checkers);
    bool mated = checkers.count > 0;
    char wdl[WDL_TEXT_SIZE] = "";
    if (show_wdl)
        snprintf(wdl, sizeof wdl, " wdl 0 %d %d", mated ? 0 : PER_MILLE, mated ? PER_MILLE : 0);
    send_line(mated ? "info depth 0 score mate 0%s" : "info depth 0 score cp 0%s", wdl);
}

// Called after the helpers have stopped and before the final refresh, so the
// lines read the clock as it runs on (a helper's last line read it after
// thread 0's last refresh).
void report_cut_lines() {
    const int last = search_limits.last_shown;
    if (last > 0 && report_lines[0].depth == 1 && report_lines[last].pv[0] == '\0') {
        platform_lock_enter(report_lock);
        print_lines(BOUND_EXACT, search_seconds());
        platform_lock_leave(report_lock);
    }
}

void report_bestmove() {
    // The move played is the first move of the line shown last as line 1, and
    // the move to ponder on its second: a GUI shows that line as the engine's
    // plan, and match managers check the move against it. The shown line is the
    // deepest result of any thread (the best value on equal depth; of equal
    // results the first to arrive), so it is also the move the threads agree is
    // best; choosing among the threads again here could break a tie the other
    // way and play a move other than the one shown.
    const report_line* played = &report_lines[0];
    // A limited strength plays one of its good lines, not always the best. When
    // that is not the line shown on top, it is shown now as the first line.
    report_line chosen_line;
    if (strength.limited) {
        search_thread& main_thread = *search_threads[0];
        const line_rec& chosen = main_thread.lines[strength_choose(
            main_thread.lines, search_limits.last_multipv + 1, strength)];
        const char* bound = bound_word(chosen.bound);
        if (chosen.move != 0 && chosen.move != report_lines[0].move && bound != nullptr) {
            fill_line(main_thread, chosen, chosen_line);
            platform_lock_enter(report_lock);
            print_line(1, chosen_line, bound, figures_at(final_seconds()));
            platform_lock_leave(report_lock);
            played = &chosen_line;
        }
    }
    send_statistics(final_seconds());
    if (played->move == 0) {
        // No legal move at the root: the null move text keeps the interface going.
        send_line("bestmove 0000");
        return;
    }
    char move_string[MOVE_TEXT_SIZE];
    char ponder_string[MOVE_TEXT_SIZE];
    move_text(played->move, move_string, sizeof move_string);
    if (played->ponder != 0) {
        move_text(played->ponder, ponder_string, sizeof ponder_string);
        send_line("bestmove %s ponder %s", move_string, ponder_string);
    } else {
        send_line("bestmove %s", move_string);
    }
}
