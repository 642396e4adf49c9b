#include "eval/passed.h"

#include "board/attack.h"
#include "board/bitboard.h"
#include "board/move.h"
#include "eval/weights.h"

namespace {

constexpr int TRAPPED_BISHOP = 100; // on the seventh behind an enemy pawn
constexpr int CORNERED_BISHOP = 50; // on the sixth behind an enemy pawn
constexpr int BLOCKED_BISHOP = 50;  // behind an unmoved centre pawn that is blocked
constexpr int SHUT_IN_ROOK = 50;    // by its own uncastled king

struct pattern_board {
    const board_rec& board;
    bool at(int sq, int code) const { return board.square[sq] == code; }
    bool occupied(int sq) const { return board.square[sq] != EMPTY; }
};

} // namespace

// Each group of patterns needs a bishop or a rook on one of its squares; mostly
// none stands there, and then none of the group's squares is looked at.
constexpr bits_t TRAPPED_BISHOP_SQUARES =
    cell_bit(A7) | cell_bit(B8) | cell_bit(H7) | cell_bit(G8) | cell_bit(A2) | cell_bit(B1) |
    cell_bit(H2) | cell_bit(G1) | cell_bit(A6) | cell_bit(H6) | cell_bit(A3) | cell_bit(H3);
constexpr bits_t BLOCKED_BISHOP_SQUARES = cell_bit(C1) | cell_bit(F1) | cell_bit(C8) | cell_bit(F8);
constexpr bits_t PATTERN_ROOK_SQUARES = cell_bit(A1) | cell_bit(A2) | cell_bit(B1) | cell_bit(H1) |
                                        cell_bit(H2) | cell_bit(G1) | cell_bit(A8) | cell_bit(A7) |
                                        cell_bit(B8) | cell_bit(H8) | cell_bit(H7) | cell_bit(G8);

void score_patterns(const board_rec& board, int& opening, int& endgame) {
    bits_t bishops = board.kind_bits[KIND_BISHOP] | board.kind_bits[KIND_BISHOP + 1];
    bits_t rooks = board.kind_bits[KIND_ROOK] | board.kind_bits[KIND_ROOK + 1];
    pattern_board b{board};
    int both = 0, op = 0;
    if (bishops & TRAPPED_BISHOP_SQUARES) {
        if ((b.at(A7, W_BISHOP) && b.at(B6, B_PAWN)) || (b.at(B8, W_BISHOP) && b.at(C7, B_PAWN)))
            both -= TRAPPED_BISHOP;
        if ((b.at(H7, W_BISHOP) && b.at(G6, B_PAWN)) || (b.at(G8, W_BISHOP) && b.at(F7, B_PAWN)))
            both -= TRAPPED_BISHOP;
        if ((b.at(A2, B_BISHOP) && b.at(B3, W_PAWN)) || (b.at(B1, B_BISHOP) && b.at(C2, W_PAWN)))
            both += TRAPPED_BISHOP;
        if ((b.at(H2, B_BISHOP) && b.at(G3, W_PAWN)) || (b.at(G1, B_BISHOP) && b.at(F2, W_PAWN)))
            both += TRAPPED_BISHOP;
        if (b.at(A6, W_BISHOP) && b.at(B5, B_PAWN)) both -= CORNERED_BISHOP;
        if (b.at(H6, W_BISHOP) && b.at(G5, B_PAWN)) both -= CORNERED_BISHOP;
        if (b.at(A3, B_BISHOP) && b.at(B4, W_PAWN)) both += CORNERED_BISHOP;
        if (b.at(H3, B_BISHOP) && b.at(G4, W_PAWN)) both += CORNERED_BISHOP;
    }

    if (bishops & BLOCKED_BISHOP_SQUARES) {
        if (b.at(D2, W_PAWN) && b.occupied(D3) && b.at(C1, W_BISHOP)) op -= BLOCKED_BISHOP;
        if (b.at(E2, W_PAWN) && b.occupied(E3) && b.at(F1, W_BISHOP)) op -= BLOCKED_BISHOP;
        if (b.at(D7, B_PAWN) && b.occupied(D6) && b.at(C8, B_BISHOP)) op += BLOCKED_BISHOP;
        if (b.at(E7, B_PAWN) && b.occupied(E6) && b.at(F8, B_BISHOP)) op += BLOCKED_BISHOP;
    }

    if (rooks & PATTERN_ROOK_SQUARES) {
        if ((b.at(C1, W_KING) || b.at(B1, W_KING)) &&
            (b.at(A1, W_ROOK) || b.at(A2, W_ROOK) || b.at(B1, W_ROOK)))
            op -= SHUT_IN_ROOK;
        if ((b.at(F1, W_KING) || b.at(G1, W_KING)) &&
            (b.at(H1, W_ROOK) || b.at(H2, W_ROOK) || b.at(G1, W_ROOK)))
            op -= SHUT_IN_ROOK;
        if ((b.at(C8, B_KING) || b.at(B8, B_KING)) &&
            (b.at(A8, B_ROOK) || b.at(A7, B_ROOK) || b.at(B8, B_ROOK)))
            op += SHUT_IN_ROOK;
        if ((b.at(F8, B_KING) || b.at(G8, B_KING)) &&
            (b.at(H8, B_ROOK) || b.at(H7, B_ROOK) || b.at(G8, B_ROOK)))
            op += SHUT_IN_ROOK;
    }

    opening += both + op;
    endgame += both;
}

namespace {

constexpr int PASSER_OPENING = 10, PASSER_OPENING_SPAN = 60;
constexpr int PASSER_ENDGAME = 20;
constexpr int UNSTOPPABLE = 920;
constexpr int FREE_PASSER = 180, BLOCKED_PASSER = 120;
constexpr int OWN_KING_DISTANCE = 5, ENEMY_KING_DISTANCE = 20;

struct passer_view {
    const board_rec& board;
    int me, opp;
    int square(int relative, int file) const {
        return make_square(relative_row(relative, me), file);
    }
};

// Against a bare king: the pawn runs home before the king can catch it, with no
// man of its own side in the way.
bool outruns_king(const passer_view& v, int sq, int stop, int promotion, int r) {
    for (int s = stop;; s += pawn_push[v.me]) {
        if (is_colour(v.board.square[s], v.me)) return false;
        if (s == promotion) break;
    }
    int from = r == ROW_SECOND ? stop : sq; // the double step counts as one move
    int moves = square_distance(from, promotion) + (v.board.turn == v.opp ? 1 : 0);
    return moves < square_distance(king_square(v.board, v.opp), promotion);
}

// Against a bare king: the own king escorts the pawn to the promotion square; on
// a rook file a king in front of the pawn can be shut in the corner.
bool escorted(const passer_view& v, int sq, int promotion) {
    int king = king_square(v.board, v.me);
    if (square_distance(king, promotion) > 1 || square_distance(king, sq) > 1) return false;
    int file = square_file(sq);
    return !(square_file(king) == file && (file == FILE_A || file == FILE_H));
}

int endgame_base(const passer_view& v, int sq, int stop, int r) {
    if (v.board.piece_count[v.opp] <= 1) {
        int promotion = v.square(ROW_EIGHTH, square_file(sq));
        if (outruns_king(v, sq, stop, promotion, r) || escorted(v, sq, promotion))
            return UNSTOPPABLE;
    }
    bool free =
        v.board.square[stop] == EMPTY && exchange_at_least(make_move_value(sq, stop), v.board, 0);
    return free ? FREE_PASSER : BLOCKED_PASSER;
}

void score_passers(const board_rec& board, const pawn_rec& pawns, int me, int& op, int& eg) {
    passer_view v{board, me, me ^ 1};
    for (int files = pawns.passed_files[me]; files != 0; files &= files - 1) {
        int file = set8_lowest[files]; // lowest file first
        int bits = board.pawn_file_bits[me][file];
        if (bits == 0) continue; // only a pawn-table key collision names such a file
        int r = set8_highest[bits];
        int sq = v.square(r, file);
        int stop = sq + pawn_push[me];
        int b = passer_rank_bonus[r];
        op += PASSER_OPENING + passer_share(b, PASSER_OPENING_SPAN);
        int delta = endgame_base(v, sq, stop, r) -
                    OWN_KING_DISTANCE * square_distance(king_square(board, me), stop) +
                    ENEMY_KING_DISTANCE * square_distance(king_square(board, v.opp), stop);
        eg += PASSER_ENDGAME + (delta > 0 ? passer_share(b, delta) : 0);
    }
}

} // namespace

void score_passed_pawns(const board_rec& board, const pawn_rec& pawns, int& opening, int& endgame) {
    int op[2] = {0, 0}, eg[2] = {0, 0};
    score_passers(board, pawns, WHITE, op[WHITE], eg[WHITE]);
    score_passers(board, pawns, BLACK, op[BLACK], eg[BLACK]);
    opening += apply_weight(op[WHITE] - op[BLACK], passed_pawn_weight);
    endgame += apply_weight(eg[WHITE] - eg[BLACK], passed_pawn_weight);
}
