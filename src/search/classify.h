// Questions the searches ask about a move before making it: does it give check,
// does it push a passed pawn, is a capture sound, how is it ordered, and how
// deep is its child searched. Pure functions of the board and the move (the
// check test of special moves makes and unmakes, leaving the board as it was);
// the ordering reads the calling thread's killer and history tables.
#pragma once

#include "board/board.h"
#include "board/movegen.h"

constexpr int TABLE_MOVE_ORDER = 32766;
constexpr int GOOD_CAPTURE_BONUS = 4000;
constexpr int BAD_CAPTURE_PENALTY = -28000;
constexpr int FIRST_KILLER_ORDER = 4;
constexpr int SECOND_KILLER_ORDER = 2;
constexpr int CHECK_EXCHANGE_FLOOR = -100; // a check or capture losing more is not extended

// After the move, the side that did not move is in check.
bool move_gives_check(board_rec& board, int move);
// The moving man is a pawn that is passed on its destination.
bool pushes_passed_pawn(const board_rec& board, int move);
// The move is not expected to lose material.
bool capture_not_losing(int move, const board_rec& board);
// Ordering value of a tactical move: good captures and queen promotions above
// every quiet move, losing captures and under-promotions below them.
int capture_order_score(int move, const board_rec& board);
// Fills every value of the list with its ordering value (nothing for fewer than two moves).
void score_move_list(move_list& list, board_rec& board, int height, int table_move, int thread);
// The child's remaining depth (depth for an extension, else depth - 1);
// *capture_extended_child tells whether this move took the capture extension.
int extended_depth(int depth, int move, board_rec& board, bool single_reply, bool in_pv,
                   bool capture_extended, bool* capture_extended_child);
