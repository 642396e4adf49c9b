// The extension rules of the searches, and the two questions about a move that
// they rest on (asked by the pruning rules too): does it give check, does it
// push a passed pawn. Pure functions of the board and the move (the check test
// of special moves makes and unmakes, leaving the board as it was).
#pragma once

#include "board/board.h"

constexpr int CHECK_EXCHANGE_FLOOR = -100; // a check or capture losing more is not extended

// After the move, the side that did not move is in check.
bool move_gives_check(board_rec& board, int move);
// The moving man is a pawn that is passed on its destination.
bool pushes_passed_pawn(const board_rec& board, int move);
// What a node tells the extension rules about itself.
struct extension_node {
    bool single_reply;     // in check with a single legal reply
    bool in_pv;            // a PV node
    bool capture_extended; // the move into the node took the capture extension
};

// The child's remaining depth (depth for an extension, else depth - 1) after
// the move of the node; *capture_extended_child tells whether this move took
// the capture extension.
int extended_depth(int depth, int move, board_rec& board, extension_node node,
                   bool* capture_extended_child);
