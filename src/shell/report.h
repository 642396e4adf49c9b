// Search reporting: the multi-PV lines merged from all threads under the report
// lock, the once-a-second statistics, and the final statistics with "bestmove".
//
// Every search thread publishes its new best lines here; only a result that is
// deeper, or as deep and better, than the shown top line replaces it. A line k
// above 0 (thread 0's multi-PV lines; helpers search line 0 only) is merged when
// it is at least as deep as the shown line k, so a line of an earlier iteration
// never replaces one of the current iteration. With up to REPORT_REPEATED_LINES
// lines every printout shows them all; with more, only the lines that changed
// since they were last shown. report_bestmove runs when no thread searches.
//
// Every line that carries "nodes" shows the search's figures at the moment it
// is printed: the time on thread 0's clock, the nodes (and bitbase hits) of all
// threads together, and "nps" as those nodes over that time. They are read and
// printed under report_lock, whichever thread prints, so a line never shows
// fewer nodes or less time than one printed before it. The report lines are
// touched only under that lock too; the current-move lines take none.
#pragma once

#include "board/move.h"
#include "search/thread.h"

#include <cstdint>

// Room for a whole line of MAX_LINE_MOVES moves with their blanks, so that a
// long mate line from the bitbases is shown to its end.
constexpr int REPORT_PV_SIZE = MAX_LINE_MOVES * MOVE_TEXT_SIZE;

struct report_line {
    int mate;
    int depth;
    int seldepth;
    int value;
    int tie_value; // orders lines of one value (line_rec)
    char pv[REPORT_PV_SIZE];
    uint16_t move;   // the line's first move; line 0's is played
    uint16_t ponder; // the second move of the line as shown, or 0
    bool fresh;      // changed (or moved) since it was last printed
};

// Up to this many lines shown, every printout repeats all of them; with more,
// each line is printed once per change, so that the output of an iteration
// grows with the number of lines, not with its square.
constexpr int REPORT_REPEATED_LINES = 10;

extern report_line report_lines[];

// Empties the report lines (every "go").
void report_lines_clear();
// Merges the thread's line at its pv_index and prints the multi-PV lines.
void publish_line(search_thread& t);
// Once-a-second statistics; does nothing for threads other than 0.
void periodic_report(search_thread& t);
// Thread 0's line at the end of an iteration (all its lines searched).
void report_iteration(search_thread& t, int depth);
// A root without a legal move: its one line, the score of a mate or a
// stalemate, in place of a search.
void report_no_legal_move(const board_rec& board);
// A multi-PV search that ended during its first iteration: its lines of depth 1
// are printed once the last of them is done, so those done before the end are
// printed now. Runs when no thread searches.
void report_cut_lines();
// Final statistics and "bestmove"; runs when no thread searches. The move and
// the move to ponder on are the first two moves of the line last shown as line
// 1 (for a limited strength, of the line it chose, which it shows first).
void report_bestmove();
// Initialises the report lock (deferred initialisation).
void report_lock_init();
