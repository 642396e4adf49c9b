// Move generation. The generators append pseudo-legal moves (except the
// evasion generator, which can produce only legal ones) in a fixed order: the
// sorts that follow are stable, so generation order breaks every tie and is part
// of the engine's behaviour. Pieces come in piece-list order (king first), each
// with its steps in step-list order and sliders nearest square first; then the
// pawns in pawn-list order; promotions as queen, knight, rook, bishop.
// Legality of a single move is decided cheaply by keeps_king_safe. Also the
// rule-draw test (fifty moves, repetition). Callers: the "position" command,
// the move picker, the searches, perft.
// None of them allocates; the boards passed by reference are left as they were.
#pragma once

#include "board/attack.h"
#include "board/board.h"
#include "board/move.h"

#include <cstdint>

constexpr int MAX_MOVES = 256;

struct move_list {
    int size;
    move_t move[MAX_MOVES + 1]; // one spare entry for the sort sentinel
    int16_t value[MAX_MOVES + 1];
};

// Where a stored move comes from, for move_is_pseudo_legal.
constexpr int STORED_HASH_MOVE = 0;
constexpr int STORED_KILLER = 1;

// The generators below append at list.size (the caller empties the list) and
// leave list.value alone, except where they say they empty the list.

// Empties the list, then every pseudo-legal move: plain moves, en passant, castling.
void generate_all(move_list& list, const board_rec& board);
// Piece moves, then pawn moves (captures lower file first, push, double push).
void generate_plain_moves(move_list& list, const board_rec& board);
// En-passant captures onto en_passant_square, the pawn on the higher file first.
void generate_ep_captures(move_list& list, const board_rec& board);
// Castling by right, empty squares and an unattacked crossing square (king side
// first). The king's own square and destination are not tested: never call it in
// check, and test the destination with keeps_king_safe. On a Chess960 board every
// condition is tested here (keeps_king_safe passes those moves).
void generate_castles(move_list& list, const board_rec& board);
// Captures (en passant excluded) and every promotion, capturing or not.
void generate_captures(move_list& list, const board_rec& board);
// Moves that neither capture nor promote; no castling.
void generate_quiets(move_list& list, const board_rec& board);
// What generate_evasions adds.
enum evasion_mode : int {
    EVASIONS_PSEUDO_LEGAL, // every evasion, legal or not
    EVASIONS_LEGAL,        // the legal evasions
    EVASIONS_ANY_LEGAL,    // nothing: it tells whether there is a legal evasion
};
// Side to move in check, checkers from find_checkers: empties the list and adds
// the king moves, then (single check) captures of the checker and blocks. True
// for EVASIONS_ANY_LEGAL when there is a legal evasion; otherwise false.
bool generate_evasions(move_list& list, const board_rec& board, const attack_rec& checkers,
                       evasion_mode mode);
// Side to move not in check: quiet pseudo-legal moves that give check, by
// discovery first, then direct checks by pieces, then pawn pushes.
void generate_quiet_checks(move_list& list, board_rec& board);
// Makes the pseudo-legal move, tells whether the king of colour is then attacked,
// and unmakes it: the test of the moves too rare to deserve a rule of their own.
bool king_attacked_after(board_rec& board, int move, int colour);
// Appends move (pseudo-legal) when it leaves the opponent in check (king_attacked_after).
void add_if_checking(move_list& list, int move, board_rec& board);
// Empties the list, then the legal moves: evasions in check, else generate_all filtered.
void generate_legal(move_list& list, board_rec& board);
// Keeps the moves that pass keeps_king_safe, in order, values moved along.
void legal_filter(move_list& list, board_rec& board);
// Legality of a pseudo-legal move when the side to move is not in check, or of
// an evasion from generate_evasions (which leaves out the king's steps along a
// checking line) when it is.
bool keeps_king_safe(board_rec& board, int move);
// Validity of a stored move (STORED_HASH_MOVE or STORED_KILLER) in the current
// position, side to move not in check: any value is accepted as input (0, the
// null move and values no generator makes give false). Ends with keeps_king_safe.
bool move_is_pseudo_legal(board_rec& board, int move, int stored_kind);
// The side to move is in check and has no legal move.
bool is_checkmated(board_rec& board);
// Fifty-move rule (above DRAW_CLOCK plies always; at exactly DRAW_CLOCK unless checkmated) or
// an earlier occurrence of the position within the half-move clock.
bool is_rule_draw(board_rec& board);

// Stable insertion sort by value, descending (ties keep generation order); uses
// the spare entry behind the last move as its sentinel.
void move_list_sort(move_list& list);
// The move is one of the list's.
inline bool move_list_contains(const move_list& list, int move) {
    for (int i = 0; i < list.size; i++)
        if (list.move[i] == move) return true;
    return false;
}
