// From the engine's figures to a game's annotations: each position's value
// and its win/draw/loss chances, each move's loss of expected score, its mark,
// each player's average loss and accuracy, and the comments, NAGs, better
// moves and tags written into the game.
//
// A player's expected score in a position is W + D/2 of the win/draw/loss
// chances of that position. A move's loss is how much it lowered its player's
// expected score, in points (hundredths): the expected score before the move
// less the one after it, never below 0. Marks: ?! from MARK_INACCURACY points,
// ? from MARK_MISTAKE, ?? from MARK_BLUNDER; the engine's own best move is
// never marked. A player's accuracy is 100 * exp(-L / ACCURACY_SCALE), L the
// player's average loss over their moves.
#pragma once

#include "analyse/pgn.h"
#include "eval/wdl.h"

#include <string>
#include <vector>

constexpr double MARK_INACCURACY = 10.0;
constexpr double MARK_MISTAKE = 20.0;
constexpr double MARK_BLUNDER = 30.0;
constexpr double ACCURACY_SCALE = 20.0;

// One position of a game as the engine (or the rules) judge it, all from the
// side to move's point of view.
struct position_eval {
    bool known = false; // searched, or decided without a search
    bool mate = false;  // value counts moves to a mate (negative: to being mated; 0: checkmated)
    int value = 0;      // centipawns, or moves to a mate
    int win = 0, draw = 0, loss = 0; // per mille
    int depth = 0;
    std::string best; // the engine's best move in coordinates, or empty
};

// A checkmated or stalemated position: no search is needed.
position_eval eval_of_mated();
position_eval eval_of_stalemate();

// The legal move that a coordinate text names on board, or MOVE_NONE.
int legal_move_of_text(board_rec& board, const std::string& text);

// The side to move's expected score, 0 to 1.
double expected_score(const position_eval& eval);
// The loss in points of the move that led from before (its player to move) to
// after (the opponent to move).
double move_loss(const position_eval& before, const position_eval& after);
// The mark of a move by its loss: 0, NAG_INACCURACY, NAG_MISTAKE or NAG_BLUNDER.
int mark_of_loss(double loss);
// Accuracy from an average loss in points.
double accuracy_of(double average_loss);
// The value for "[%eval ...]": pawns from White's point of view with two
// decimals ("0.35", "-1.20"), or "#N" / "#-N" for a mate (N moves; "#0" mated).
std::string eval_text(const position_eval& eval, int turn);

struct player_summary {
    int moves = 0;
    double total_loss = 0;
    int inaccuracies = 0, mistakes = 0, blunders = 0;
};

inline double average_loss(const player_summary& s) {
    return s.moves > 0 ? s.total_loss / s.moves : 0;
}

// What annotating a game found: per move its loss and mark and the engine's
// better move (SAN, empty when it is not shown), and per player the summary.
struct game_analysis {
    std::vector<position_eval> evals; // one per position, the start included
    std::vector<double> losses;
    std::vector<int> marks;
    std::vector<std::string> better; // the better move's SAN, for mistakes and blunders
    player_summary players[2];
};

// Writes into the game, after every move, "[%eval ...]" merged into its first
// comment (an "[%eval ...]" already there is replaced), its mark as a NAG, for
// a mistake or a blunder the engine's move as a one-move variation with its
// value; and the tags WhiteAccuracy, WhiteAverageLoss, WhiteInaccuracies,
// WhiteMistakes, WhiteBlunders and Black's (and "Variant" "Chess960" to a
// Chess960 game known only by its FEN, which readers need). evals holds one known entry per
// position of the main line, the start included.
game_analysis annotate_game(pgn_game& game, const std::vector<position_eval>& evals);
