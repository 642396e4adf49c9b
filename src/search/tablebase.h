// The Syzygy tables in the search, while a library that gives outcomes is
// loaded (egbb/egbb.h, bitbases_probes_outcomes); with any other library or
// none the search is as without this module.
//
// At the root: when the root position is in the tables (at most
// "SyzygyProbeLimit" men, no castling right), its moves are ranked by the
// outcome they keep, then by their distance to the next capture or pawn move
// under the position's real half-move clock: the shortest for a win (so that
// it is converted within the 50-move rule), the longest for a loss. Only the
// moves of the best outcome are searched, and each line only the best-ranked
// of the moves left to it; the lines show the table's value of their move.
// With the distances known the tree is not probed: every child is a table
// position, and the search would race to its last depth.
//
// In the tree: a position right after a capture or pawn move (half-move clock
// 0, so the outcome is exact under the 50-move rule) takes the outcome of the
// WDL files, as a win or loss below the mates and above every evaluation,
// nearer 0 the farther from the root; with "Syzygy50MoveRule" a cursed win or
// a blessed loss is a draw.
//
// The start of a search (search_run) ranks the root (tablebase_rank_root)
// once it has the root moves, before any thread searches; the threads only
// read root_tables. Lines whose move the tables value alike are ordered by
// the search's own value (line_rec.tie_value).
#pragma once

#include "board/board.h"
#include "board/movegen.h"
#include "search/thread.h"

// The root's moves as the tables rank them.
struct root_tables_rec {
    bool in_tables; // the root's moves come from the tables: lines show their values
    bool ranked;    // ranked by distance too: the tree is not probed
    int count;
    uint16_t move[MAX_MOVES];
    int value[MAX_MOVES]; // the value the move keeps, for the root's side (board/values.h)
    int rank[MAX_MOVES];  // the higher, the better
};
extern root_tables_rec root_tables;

// Ranks the legal root moves of board in moves (searchmoves already applied):
// keeps those of the best outcome, and with one_line (one line searched) only
// the best-ranked of them; fills root_tables, and counts the probe among
// thread 0's table hits. Without tables for the root, leaves moves as they are
// and root_tables out of play. Returns whether moves were taken away.
bool tablebase_rank_root(const board_rec& board, move_list& moves, bool one_line);

// The rank and the value of a root move in root_tables (in_tables).
int tablebase_root_rank(int move);
int tablebase_root_value(int move);

// The settings of the tree's probes from the options and root_tables, into s.
void tablebase_load_settings(search_settings_rec& s);

// The outcome of the thread's board from the WDL files as a value at height,
// into *value; false when the tables do not tell. The caller has checked the
// conditions (tablebase_probes).
bool tablebase_value(search_thread& t, int height, int* value);

// Whether a node of the thread at the remaining depth is probed: few enough
// men, deep enough, right after a conversion, no castling right.
inline bool tablebase_probes(const search_thread& t, int depth) {
    const board_rec& board = t.board;
    const search_settings_rec& s = t.settings;
    return board.piece_total <= s.tablebase_men && depth >= s.tablebase_depth &&
           board.halfmove_clock == 0 && board.castle_flags == 0;
}
