// Move generation. The generators append pseudo-legal moves (except the
// evasion generator, which can produce only legal ones) in a fixed order: the
// sorts that follow are stable, so generation order breaks every tie and is part
// of the engine's behaviour. Legality of a single move is decided cheaply by
// keeps_king_safe. Also the rule-draw test (fifty moves, repetition).
#pragma once

#include "board/attack.h"
#include "board/board.h"
#include "board/move.h"

#include <cstdint>

constexpr int MAX_MOVES = 256;

struct move_list {
    int size;
    move_t move[MAX_MOVES + 1];  // one spare entry for the sort sentinel
    int16_t value[MAX_MOVES + 1];
};

// Where a stored move comes from, for move_is_pseudo_legal.
constexpr int STORED_HASH_MOVE = 0;
constexpr int STORED_KILLER = 1;

void generate_all(move_list& list, const board_rec& board);
void generate_plain_moves(move_list& list, const board_rec& board);
void generate_ep_captures(move_list& list, const board_rec& board);
void generate_castles(move_list& list, const board_rec& board);
void generate_captures(move_list& list, const board_rec& board);
void generate_quiets(move_list& list, const board_rec& board);
bool generate_evasions(move_list& list, const board_rec& board, const attack_rec& checkers,
                       bool legal_only, bool stop_at_first);
void generate_quiet_checks(move_list& list, board_rec& board);
void add_if_checking(move_list& list, int move, board_rec& board);
void generate_legal(move_list& list, board_rec& board);
void legal_filter(move_list& list, board_rec& board);
// Legality of a pseudo-legal move when the side to move is not in check.
bool keeps_king_safe(board_rec& board, int move);
// Validity of a stored move (hash move or killer) in the current position.
bool move_is_pseudo_legal(board_rec& board, int move, int stored_kind);
bool is_checkmated(board_rec& board);
bool is_rule_draw(board_rec& board);

// Stable insertion sort by value, descending (ties keep generation order).
void move_list_sort(move_list& list);
