// The staged move picker of the full-width search, and the per-thread killer
// and history tables that order its quiet moves.
//
// A node asks picker_next for one legal move at a time; each stage is generated
// only when the previous ones are used up, so an early cut-off saves the later
// generation work. Stages run in the order of a sequence in stage_sequence; a
// picker is entered at SEQ_NORMAL (hash move, good captures, killers, quiet
// moves by history, then the captures deferred as losing) or, in a node in check
// that fills and sorts its own evasion list, at SEQ_IN_CHECK, which returns that
// list as it is. Every move returned is legal; none is returned twice. The
// quiescence search walks its own entries (SEQ_Q_*) itself: to a picker each of
// their stages is an end.
//
// The killer and history tables (history_rec) belong to one search thread each,
// which hands its own to every call; they are cleared at the start of its search
// (history_clear) and touched only by that thread.
#pragma once

#include "board/board.h"
#include "board/movegen.h"

#include <cstdint>

// Stage codes.
constexpr int STAGE_NONE = 0;
constexpr int STAGE_SORTED = 1; // the list the search filled and sorted
constexpr int STAGE_HASH = 2;
constexpr int STAGE_CAPTURES = 3; // captures and promotions that do not lose
constexpr int STAGE_LOSING = 4;   // the captures deferred by STAGE_CAPTURES
constexpr int STAGE_KILLERS = 5;
constexpr int STAGE_QUIETS = 6;
constexpr int STAGE_Q_EVASIONS = 7; // the quiescence search's own stages
constexpr int STAGE_Q_CAPTURES = 8;
constexpr int STAGE_Q_CHECKS = 9;
constexpr int STAGE_END = 10;

// The stage sequences, one after another, each ending with STAGE_END: in check
// (the list the search sorted), normal (losing captures last, after the quiet
// moves), and the quiescence search's evasions, captures with quiet checks, and
// captures alone.
constexpr int STAGE_SEQUENCE_SIZE = 256;
// clang-format off
inline constexpr int stage_sequence[STAGE_SEQUENCE_SIZE] = {
    STAGE_SORTED,     STAGE_END,
    STAGE_HASH,       STAGE_CAPTURES, STAGE_KILLERS, STAGE_QUIETS, STAGE_LOSING, STAGE_END,
    STAGE_Q_EVASIONS, STAGE_END,
    STAGE_Q_CAPTURES, STAGE_Q_CHECKS, STAGE_END,
    STAGE_Q_CAPTURES, STAGE_END,
};
// clang-format on

// Where the n-th sequence of stage_sequence starts.
constexpr int stage_sequence_start(int n) {
    int at = 0;
    for (int k = 0; k < n; k++) {
        while (stage_sequence[at] != STAGE_END) at++;
        at++;
    }
    return at;
}

// Entry points of stage_sequence.
constexpr int SEQ_IN_CHECK = stage_sequence_start(0);
constexpr int SEQ_NORMAL = stage_sequence_start(1);
constexpr int SEQ_Q_EVASIONS = stage_sequence_start(2);
constexpr int SEQ_Q_CHECKS = stage_sequence_start(3);
constexpr int SEQ_Q_CAPTURES = stage_sequence_start(4);
static_assert(stage_sequence[SEQ_IN_CHECK] == STAGE_SORTED &&
              stage_sequence[SEQ_NORMAL] == STAGE_HASH &&
              stage_sequence[SEQ_Q_EVASIONS] == STAGE_Q_EVASIONS &&
              stage_sequence[SEQ_Q_CHECKS + 1] == STAGE_Q_CHECKS &&
              stage_sequence[SEQ_Q_CAPTURES + 1] == STAGE_END);

constexpr int HISTORY_SIZE = KIND_COUNT * PLAYING_SQUARES;
constexpr int HISTORY_ONE = 16384;         // hits/tries ratio 1, and the score ceiling
constexpr int QUIET_ORDER_OFFSET = -24000; // quiet moves order below good captures
constexpr int EN_PASSANT_ORDER = 6 * PAWN_TYPE - PAWN_TYPE + 5; // see capture_order_value
constexpr int KILLER_HEIGHTS = MAX_PLY; // a node of every height a search reaches
// Ordering values of score_move_list.
constexpr int TABLE_MOVE_ORDER = 32766;
constexpr int GOOD_CAPTURE_BONUS = 4000;
constexpr int BAD_CAPTURE_PENALTY = -28000;
constexpr int FIRST_KILLER_ORDER = 4;
constexpr int SECOND_KILLER_ORDER = 2;

struct picker_rec {
    int hash_move;
    int first_killer, second_killer;
    int stage_index;   // next entry of stage_sequence
    int stage;         // the stage whose list is being returned
    int next_index;    // next index in list
    int history_entry; // history index of the move just returned when quiet, else -1
    board_rec* board;
    move_list list;
    int bad_count;
    uint16_t bad_moves[MAX_MOVES];
};

struct alignas(64) history_rec {
    uint16_t killers[KILLER_HEIGHTS][2];
    uint16_t score[HISTORY_SIZE];
    uint16_t hits[HISTORY_SIZE];
    uint16_t tries[HISTORY_SIZE];
};

// Killers and scores 0, hits and tries 1.
void history_clear(history_rec& h);
// History index of a move: the moving man's 12-kind index and the destination.
inline int history_index(const board_rec& board, int move) {
    return kind_index[board.square[move_from(move)]] * PLAYING_SQUARES + move_to_index(move);
}
// A move is tactical when it captures, promotes or takes en passant (a Chess960
// castling, whose to-square holds its own rook, is quiet).
inline bool move_is_tactical(const board_rec& board, int move) {
    // The kind's low bit without its high bit is castling.
    return (move & MOVE_PROMOTION) != 0 ||
           (board.square[move_to(move)] != EMPTY && (move & MOVE_CASTLE) == 0);
}

// MVV/LVA order of a tactical move (a capture, en passant or a promotion): the
// most valuable victim first, among equal victims the least valuable capturer;
// en passant orders as the pawn takes pawn it is, and a promotion without
// capture by its piece below every capture.
inline int capture_order_value(const board_rec& board, int move) {
    if (move_kind(move) == MOVE_EN_PASSANT) return EN_PASSANT_ORDER;
    int victim = board.square[move_to(move)];
    if (victim != EMPTY)
        return 6 * type_index[victim] - type_index[board.square[move_from(move)]] + 5;
    return type_index[promote_code(move)] - 5;
}

// Ordering value of a tactical move: good captures and queen promotions above
// every quiet move, losing captures and under-promotions below them.
int capture_order_score(int move, const board_rec& board);
// Fills every value of the list with its ordering value (nothing for fewer than
// two moves): the table move first, then tactical moves by capture_order_score,
// the killers of the height, and the quiet moves by history score.
void score_move_list(move_list& list, board_rec& board, int height, int table_move,
                     const history_rec& h);

// Prepares a picker for board at the sequence entry. For SEQ_IN_CHECK the caller
// then fills (and sorts) list itself.
void picker_start(picker_rec& picker, board_rec& board, int hash_move, int first_killer,
                  int second_killer, int entry);
// The next legal move, or 0 when the sequence is exhausted.
int picker_next(picker_rec& picker, const history_rec& h);
// The history success rate (hits per try, out of HISTORY_ONE) of the move
// picker_next returned last: HISTORY_ONE unless it came from the quiet stage.
// Read before the thread's tables change (before the move is searched).
inline int picker_history_value(const picker_rec& picker, const history_rec& h) {
    if (picker.history_entry < 0) return HISTORY_ONE;
    return h.hits[picker.history_entry] * HISTORY_ONE / h.tries[picker.history_entry];
}
// A quiet move raised alpha at height ply: it becomes the first killer and its
// score grows by depth squared. board is the node's position.
void history_reward(history_rec& h, int ply, int move, int depth, const board_rec& board);
// A quiet move cut off after played[0..count-1] (the cut-off move among them):
// the other quiet moves are counted as tries, the cut-off move as a hit and a try.
void history_tries_hits(history_rec& h, int best, const uint16_t* played, int count,
                        const board_rec& board);
