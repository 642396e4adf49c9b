#include "board/movegen.h"

#include "board/bitboard.h"

#include <algorithm>
#include <initializer_list>

namespace {

constexpr int FIRST_REPETITION = 4; // the nearest earlier position with the same side to move
// The smallest int16_t, so no move value compares below it and the sort's inner loop needs no
// bounds test.
constexpr int16_t SORT_SENTINEL = -32768;

// Puts the from-square into bits 6-11 once per man; each target is then just OR-ed in. For e2e4
// the indices are 12 and 28, giving 12 * 64 + 28 = 796.
inline int from_bits(int from) { return index_of_square[from] << 6; }

// Takes a 16x16 square, whereas add_index takes a 0-63 index; mixing them up gives a wrong move
// without any error. Neither checks for room in the list.
inline void add(move_list& list, int bits, int to) {
    list.move[list.size++] = static_cast<move_t>(bits | index_of_square[to]);
}
inline void add_index(move_list& list, int bits, int to_index64) {
    list.move[list.size++] = static_cast<move_t>(bits | to_index64);
}

// Queen first: the order the search's ties rely on.
inline void add_promotions(move_list& list, int from, int to) {
    // The kind and from bits are shared and only bits 12-13 differ among the four moves.
    int bits = from_bits(from) | MOVE_PROMOTION;
    for (int piece : {PROMOTE_QUEEN, PROMOTE_KNIGHT, PROMOTE_ROOK, PROMOTE_BISHOP})
        add(list, bits | (piece << PROMOTE_SHIFT), to);
}

// Turns one pawn step or capture into four moves when it lands on a promotion row, so callers need
// no case of their own.
inline void add_pawn_move(move_list& list, int from, int to) {
    if (promotion_row[to])
        add_promotions(list, from, to);
    else
        add(list, from_bits(from), to);
}

// The row as seen from colour's side, so ROW_SECOND is the starting row for both colours.
inline int pawn_row(int sq, int colour) { return relative_row(square_row(sq), colour); }

// Legality of the en-passant capture from -> to for the side to move, without
// making it: no opposing slider may reach the king once both pawns have left
// their cells and the capturer stands on to. The caller has ruled out every
// other kind of check.
bool en_passant_keeps_king_safe(const board_rec& board, int from, int to) {
    int me = board.turn, opp = me ^ 1;
    // Flipping the row bit leads from the sixth rank to the fifth and from the third to the
    // fourth, so one expression finds the captured pawn for either colour.
    int king = king_square(board, me), passed = to ^ STEP_UP;
    // The king is the first entry of a piece list; + 1 skips it, and a zero ends the list.
    for (const int* s = board.piece_list[opp] + 1; *s; s++) {
        int code = board.square[*s];
        if (!(attack_flags(king - *s) & code & SLIDER_FLAGS)) continue;
        int step = line_step(king - *s);
        int sq = *s + step;
        // Walks from the slider towards the king, treating the two vacated cells as empty and the
        // to-square as filled. With a king on a5, pawns on d5 and e5 and a rook on h5, both pawns
        // vanish from the rank and the rook reaches the king, which a pin test on one man would
        // miss.
        while (sq != king && sq != to && (board.square[sq] == EMPTY || sq == from || sq == passed))
            sq += step;
        if (sq == king) return false;
    }
    return true;
}

void piece_moves(move_list& list, const board_rec& board, int me) {
    int opp_flag = colour_flag(me ^ 1);
    for (const int* s = board.piece_list[me]; *s; s++) {
        int code = board.square[*s], bits = from_bits(*s);
        const int* steps = step_list[code];
        if (code & SLIDER_FLAGS) {
            for (; *steps; steps++) {
                int to = *s + *steps;
                // The border is not EMPTY, so it ends the ray without a bounds test. It must not
                // carry a colour flag either, or the next line would record a capture off the
                // board.
                for (; board.square[to] == EMPTY; to += *steps) add(list, bits, to);
                if (board.square[to] & opp_flag) add(list, bits, to);
            }
        } else {
            for (; *steps; steps++) {
                int to = *s + *steps, target = board.square[to];
                if (target == EMPTY || (target & opp_flag)) add(list, bits, to);
            }
        }
    }
}

void pawn_moves(move_list& list, const board_rec& board, int me) {
    int opp_flag = colour_flag(me ^ 1), inc = pawn_push[me];
    for (const int* p = board.pawn_list[me]; *p; p++) {
        int ahead = *p + inc;
        if (board.square[ahead - 1] & opp_flag) add_pawn_move(list, *p, ahead - 1);
        if (board.square[ahead + 1] & opp_flag) add_pawn_move(list, *p, ahead + 1);
        // A blocked pawn has neither a single nor a double step, so both are skipped together.
        if (board.square[ahead] != EMPTY) continue;
        add_pawn_move(list, *p, ahead);
        if (pawn_row(*p, me) == ROW_SECOND && board.square[ahead + inc] == EMPTY)
            add(list, from_bits(*p), ahead + inc);
    }
}

// Returns true to say that a move exists, without storing it; callers pass the true straight up.
// In listing mode it stores the move and returns false so that generation goes on.
bool add_or_stop(move_list& list, int move, bool stop_at_first) {
    if (stop_at_first) return true;
    list.move[list.size++] = static_cast<move_t>(move);
    return false;
}

// Takes squares instead of a finished move because one pawn evasion may become four promotions.
bool pawn_evasion(move_list& list, int from, int to, bool stop_at_first) {
    if (stop_at_first) return true;
    add_pawn_move(list, from, to);
    return false;
}

// Non-king men of me that reach target: captures of the checker, or blocks.
bool piece_evasions(move_list& list, const board_rec& board, int target, bool legal_only,
                    bool stop_at_first) {
    int me = board.turn;
    // Mostly no piece reaches the square: then the list is not walked.
    int index = to_index(target);
    bits_t occupied = board_occupied(board);
    if ((knight_bits[index] & board.kind_bits[KIND_KNIGHT + me]) == 0 &&
        (diagonal_sliders(board, me) & bishop_attacks(index, occupied)) == 0 &&
        (orthogonal_sliders(board, me) & rook_attacks(index, occupied)) == 0)
        return false;
    for (const int* s = board.piece_list[me] + 1; *s; s++) {
        if (!attacks_over_empty(board, board.square[*s], *s, target) ||
            (legal_only && piece_is_pinned(board, *s, me)))
            continue;
        if (add_or_stop(list, make_move_value(*s, target), stop_at_first)) return true;
    }
    return false;
}

// The king's steps come in king_steps order, which is the order of their
// 64-indexes from the lowest up.
bool king_evasions(move_list& list, const board_rec& board, const attack_rec& checkers,
                   bool legal_only, bool stop_at_first) {
    int me = board.turn, king = king_square(board, me), king_index = to_index(king);
    bits_t targets = king_bits[king_index] & ~board.occupied[me];
    // A step straight away from a checking slider only looks free: the king blocks the line.
    for (int i = 0; i < checkers.count; i++) {
        int away = king - checkers.inc[i];
        if (checkers.inc[i] != 0 && is_playing_square(away)) targets &= ~square_bit(to_index(away));
    }
    int bits = king_index << 6;
    for (; targets; targets &= targets - 1) {
        int to_index64 = bits_lowest(targets);
        if (legal_only && square_attacked_by(board, to_square(to_index64), me ^ 1)) continue;
        if (add_or_stop(list, bits | to_index64, stop_at_first)) return true;
    }
    return false;
}

bool capture_evasions(move_list& list, const board_rec& board, int checker, bool legal_only,
                      bool stop_at_first) {
    int me = board.turn, inc = pawn_push[me], pawn = pawn_code[me];
    // Capturing pawns stand on either side of the square one push before the checker: for White
    // and a checker on e5 that square is e4, and the pawns are on d4 and f4.
    int behind = checker - inc;
    for (int from : {behind + 1, behind - 1}) {
        if (board.square[from] != pawn || (legal_only && piece_is_pinned(board, from, me)))
            continue;
        if (pawn_evasion(list, from, checker, stop_at_first)) return true;
    }
    int ep = board.en_passant_square;
    // En passant answers a check only when the pawn that just moved two squares is the checker. A
    // line opened by that step runs through the pawn's starting square but not along its file, so
    // the en-passant square cannot block it.
    if (ep != NO_SQUARE && checker == (ep ^ STEP_UP)) {
        for (int from : {ep - inc + 1, ep - inc - 1}) {
            if (board.square[from] != pawn ||
                (legal_only && !en_passant_keeps_king_safe(board, from, ep)))
                continue;
            if (add_or_stop(list, make_move_value(from, ep, MOVE_EN_PASSANT), stop_at_first))
                return true;
        }
    }
    return piece_evasions(list, board, checker, legal_only, stop_at_first);
}

bool block_evasions(move_list& list, const board_rec& board, int king, int checker, int inc,
                    bool legal_only, bool stop_at_first) {
    int me = board.turn, push = pawn_push[me], pawn = pawn_code[me];
    // Visits the squares strictly between king and checker; a slider next to the king leaves none.
    for (int block = king + inc; block != checker; block += inc) {
        // Looks backwards from the blocking square for a pawn that can be pushed onto it: first
        // one step behind, then two steps behind if the cell between is empty and the block is on
        // the pawn's fourth row. NO_SQUARE marks that neither fits.
        int from = block - push;
        if (board.square[from] != pawn) {
            from = block - 2 * push;
            if (board.square[block - push] != EMPTY || pawn_row(block, me) != ROW_FOURTH ||
                board.square[from] != pawn)
                from = NO_SQUARE;
        }
        if (from != NO_SQUARE && !(legal_only && piece_is_pinned(board, from, me)))
            if (pawn_evasion(list, from, block, stop_at_first)) return true;
        if (piece_evasions(list, board, block, legal_only, stop_at_first)) return true;
    }
    return false;
}

// Quiet moves of the piece on s: every empty target (whole rays for sliders);
// with a line to keep off, only the targets that leave it.
void quiet_piece_moves(move_list& list, const board_rec& board, int s, int king_line, int king) {
    int code = board.square[s], bits = from_bits(s);
    for (const int* step = step_list[code]; *step; step++) {
        // Sliders need no king_line test: one that stands on the line and could move along it
        // would already be attacking the king.
        if (code & SLIDER_FLAGS) {
            for (int to = s + *step; board.square[to] == EMPTY; to += *step) add(list, bits, to);
        } else {
            // This filter matters for the king, which can step along the line and keep blocking
            // it; a knight's jump always leaves the line. king_line 0 switches the filter off.
            int to = s + *step;
            if (board.square[to] == EMPTY && (king_line == 0 || line_step(to - king) != king_line))
                add(list, bits, to);
        }
    }
}

} // namespace

// Appends pseudo-legal moves without en passant and castling, which have their own generators.
void generate_plain_moves(move_list& list, const board_rec& board) {
    piece_moves(list, board, board.turn);
    pawn_moves(list, board, board.turn);
}

void generate_ep_captures(move_list& list, const board_rec& board) {
    int ep = board.en_passant_square;
    if (ep == NO_SQUARE) return;
    // The capturing pawns stand beside the square one push before the en-passant square. On an
    // edge file one of the two cells is border and fails the pawn comparison.
    int me = board.turn, behind = ep - pawn_push[me];
    for (int from : {behind + 1, behind - 1})
        if (board.square[from] == pawn_code[me]) add(list, from_bits(from) | MOVE_EN_PASSANT, ep);
}

namespace {

// Chess960 castling of the side to move, not in check, by its rights: every
// square between the king and its destination and between the rook and its
// destination is empty but for the two of them, and no square the king crosses
// or lands on is attacked with both taken off the board. Complete legality:
// keeps_king_safe lets these moves pass.
[[gnu::noinline, gnu::cold]] void castles_960(move_list& list, const board_rec& board) {
    int me = board.turn, king = king_square(board, me);
    for (int side : {CASTLE_SHORT, CASTLE_LONG}) {
        int b = castle_bit(me, side);
        if (!(board.castle_flags & (1 << b))) continue;
        // A right's bit number also indexes the rook's starting square, which need not be a corner
        // here.
        int rook = board.castle_rook[b];
        int king_to = castle_king_target(me, side), rook_to = castle_rook_target(me, side);
        // One span covers both paths. For a king on b1 and rook on a1 castling long to c1 and d1,
        // it runs from a1 to d1, so c1 and d1 must be empty.
        int low = std::min({king, king_to, rook, rook_to});
        int high = std::max({king, king_to, rook, rook_to});
        bool empty = true;
        for (int sq = low; sq <= high; sq++)
            empty &= sq == king || sq == rook || board.square[sq] == EMPTY;
        if (!empty) continue;
        // The rook is removed too because it may be a shield: with the rook on b1, an enemy rook
        // on a1 reaches c1 once b1 is vacated.
        bits_t occupied =
            board_occupied(board) ^ square_bit(to_index(king)) ^ square_bit(to_index(rook));
        int step = king_to > king ? 1 : -1;
        bool safe = true;
        // Runs from the destination back towards the king and stops before its starting square,
        // which is known not to be in check. For e1 to g1 it tests g1 and f1. A king already on
        // its destination has that square tested once, since the rook's departure may open a line
        // to it.
        for (int sq = king_to; safe; sq -= step) {
            safe = !square_attacked_over(board, sq, me ^ 1, occupied);
            if (sq - step == king || sq == king) break;
        }
        if (safe) add(list, from_bits(king) | MOVE_CASTLE, rook);
    }
}

} // namespace

// The king must not be in check, as its own square is not tested here. In standard chess only the
// square it crosses is tested; keeps_king_safe tests the destination later. The b-file square must
// be empty for long castling but may be attacked, since the king does not cross it.
void generate_castles(move_list& list, const board_rec& board) {
    int flags = board.castle_flags;
    if (flags == 0) return;
    if (board.chess960) return castles_960(list, board);
    if (board.turn == WHITE) {
        if ((flags & CASTLE_WHITE_SHORT) && board.square[F1] == EMPTY &&
            board.square[G1] == EMPTY && !square_attacked_by(board, F1, BLACK))
            add(list, from_bits(E1) | MOVE_CASTLE, G1);
        if ((flags & CASTLE_WHITE_LONG) && board.square[D1] == EMPTY && board.square[C1] == EMPTY &&
            board.square[B1] == EMPTY && !square_attacked_by(board, D1, BLACK))
            add(list, from_bits(E1) | MOVE_CASTLE, C1);
    } else {
        if ((flags & CASTLE_BLACK_SHORT) && board.square[F8] == EMPTY &&
            board.square[G8] == EMPTY && !square_attacked_by(board, F8, WHITE))
            add(list, from_bits(E8) | MOVE_CASTLE, G8);
        if ((flags & CASTLE_BLACK_LONG) && board.square[D8] == EMPTY && board.square[C8] == EMPTY &&
            board.square[B8] == EMPTY && !square_attacked_by(board, D8, WHITE))
            add(list, from_bits(E8) | MOVE_CASTLE, C8);
    }
}

void generate_all(move_list& list, const board_rec& board) {
    list.size = 0;
    generate_plain_moves(list, board);
    generate_ep_captures(list, board);
    generate_castles(list, board);
}

namespace {

// A slider's lines by (code & SLIDER_FLAGS) >> SLIDER_LINE_SHIFT: 1 diagonal, 2
// orthogonal, 3 both; and the ray directions of its steps, in step order.
constexpr int SLIDER_LINE_SHIFT = 5;
static_assert(DIAGONAL_FLAG >> SLIDER_LINE_SHIFT == 1 && ORTHOGONAL_FLAG >> SLIDER_LINE_SHIFT == 2);
constexpr int slider_directions[4][RAY_DIRECTIONS] = {
    {},
    {RAY_DOWN_LEFT, RAY_DOWN_RIGHT, RAY_UP_LEFT, RAY_UP_RIGHT},
    {RAY_DOWN, RAY_LEFT, RAY_RIGHT, RAY_UP},
    {RAY_DOWN_LEFT, RAY_DOWN, RAY_DOWN_RIGHT, RAY_LEFT, RAY_RIGHT, RAY_UP_LEFT, RAY_UP,
     RAY_UP_RIGHT},
};

inline bits_t slider_lines(int lines, int index) {
    return (lines & 1 ? bishop_lines[index] : 0) | (lines & 2 ? rook_lines[index] : 0);
}

} // namespace

void generate_captures(move_list& list, const board_rec& board) {
    int me = board.turn, opp_flag = colour_flag(me ^ 1);
    bits_t enemy = board.occupied[me ^ 1], occupied = enemy | board.occupied[me];
    for (const int* s = board.piece_list[me]; *s; s++) {
        int code = board.square[*s], index = to_index(*s), bits = index << 6;
        if (code & SLIDER_FLAGS) {
            // Mostly no enemy man shares a line with the slider: its attacks are not needed.
            int lines = (code & SLIDER_FLAGS) >> SLIDER_LINE_SHIFT;
            if ((slider_lines(lines, index) & enemy) == 0) continue;
            // At most one capture per ray: emitted in step order, as the walk would.
            bits_t captures = piece_attacks(code, index, occupied) & enemy;
            for (const int* direction = slider_directions[lines]; captures; direction++) {
                // Written always, kept only when the ray holds a capture: no branch to mispredict.
                bits_t capture = captures & ray_bits[*direction][index];
                list.move[list.size] =
                    static_cast<move_t>(bits | bits_lowest(capture | square_bit(63)));
                list.size += capture != 0;
                captures ^= capture;
            }
        } else {
            // Knight jumps and king steps come in step order from the lowest index up.
            bits_t captures = (is_king(code) ? king_bits[index] : knight_bits[index]) & enemy;
            for (; captures; captures &= captures - 1) add_index(list, bits, bits_lowest(captures));
        }
    }
    // Often no pawn can capture or promote: then the pawn list is not walked.
    bits_t pawns = board.kind_bits[KIND_PAWN + me];
    if ((pawn_capture_targets(pawns, me) & enemy) == 0 && (pawns & seventh_rank_bits[me]) == 0)
        return;
    int inc = pawn_push[me];
    for (const int* p = board.pawn_list[me]; *p; p++) {
        int ahead = *p + inc;
        if (board.square[ahead - 1] & opp_flag) add_pawn_move(list, *p, ahead - 1);
        if (board.square[ahead + 1] & opp_flag) add_pawn_move(list, *p, ahead + 1);
        if (pawn_row(*p, me) == ROW_SEVENTH && board.square[ahead] == EMPTY)
            add_promotions(list, *p, ahead);
    }
}

void generate_quiets(move_list& list, const board_rec& board) {
    int me = board.turn;
    for (const int* s = board.piece_list[me]; *s; s++) quiet_piece_moves(list, board, *s, 0, 0);
    int inc = pawn_push[me];
    for (const int* p = board.pawn_list[me]; *p; p++) {
        int ahead = *p + inc;
        if (pawn_row(*p, me) == ROW_SEVENTH || board.square[ahead] != EMPTY) continue;
        add(list, from_bits(*p), ahead);
        if (pawn_row(*p, me) == ROW_SECOND && board.square[ahead + inc] == EMPTY)
            add(list, from_bits(*p), ahead + inc);
    }
}

bool generate_evasions(move_list& list, const board_rec& board, const attack_rec& checkers,
                       evasion_mode mode) {
    const bool legal_only = mode != EVASIONS_PSEUDO_LEGAL;
    const bool stop_at_first = mode == EVASIONS_ANY_LEGAL;
    list.size = 0;
    if (king_evasions(list, board, checkers, legal_only, stop_at_first)) return true;
    if (checkers.count >= 2) return false;
    int king = king_square(board, board.turn), checker = checkers.square[0];
    if (capture_evasions(list, board, checker, legal_only, stop_at_first)) return true;
    if (checkers.inc[0] != 0 &&
        block_evasions(list, board, king, checker, checkers.inc[0], legal_only, stop_at_first))
        return true;
    return false;
}

// Collects quiet moves that give check in three passes: men that uncover a slider, pieces that
// attack the king from their new square, and pawn pushes that do. Promotions, castling and en
// passant are not included, and the moves are not tested for the mover's own king's safety.
void generate_quiet_checks(move_list& list, board_rec& board) {
    int me = board.turn, own = colour_flag(me), king = king_square(board, me ^ 1);
    int candidates[PIECE_LIST_SIZE], candidate_count = 0;
    for (const int* s = board.piece_list[me] + 1; *s; s++) {
        if (!(attack_flags(king - *s) & board.square[*s] & SLIDER_FLAGS)) continue;
        int step = line_step(king - *s);
        // Finds the first man between slider and king, then the next one. If the first is the
        // mover's own and the next is the king, moving the first uncovers check. Each line out of
        // the king has one nearest slider behind such a man, so no candidate is entered twice.
        int first = *s + step;
        while (board.square[first] == EMPTY) first += step;
        if (!(board.square[first] & own)) continue;
        int next = first + step;
        while (board.square[next] == EMPTY) next += step;
        if (next == king) candidates[candidate_count++] = first;
    }

    int inc = pawn_push[me];
    for (int i = 0; i < candidate_count; i++) {
        int c = candidates[i], code = board.square[c], line = line_step(c - king);
        if (is_pawn(code)) {
            int ahead = c + inc;
            // A push along the file towards or away from the king keeps the line closed, so it
            // uncovers nothing; a pawn on its seventh row would promote, which belongs to
            // generate_captures.
            if (pawn_row(c, me) == ROW_SEVENTH || board.square[ahead] != EMPTY ||
                line_step(ahead - king) == line)
                continue;
            add(list, from_bits(c), ahead);
            if (pawn_row(c, me) == ROW_SECOND && board.square[ahead + inc] == EMPTY)
                add(list, from_bits(c), ahead + inc);
        } else {
            quiet_piece_moves(list, board, c, line, king);
        }
    }

    bits_t occupied = board_occupied(board);
    // Looks outwards from the enemy king: a square a bishop on the king's cell would attack is one
    // from which a bishop checks it, and likewise for knight and rook.
    int king_index = to_index(king);
    bits_t knight_checks = knight_bits[king_index];
    bits_t diagonal_checks = bishop_attacks(king_index, occupied),
           orthogonal_checks = rook_attacks(king_index, occupied);
    for (const int* s = board.piece_list[me] + 1; *s; s++) {
        bool candidate = false;
        // Candidates already have every quiet move that uncovers check, so adding their direct
        // checks would duplicate moves.
        for (int i = 0; i < candidate_count; i++) candidate |= candidates[i] == *s;
        if (candidate) continue;
        int code = board.square[*s], bits = from_bits(*s);
        // Most pieces have no quiet move onto a checking square: no walk for them.
        int index = to_index(*s);
        // A queen carries both slider flags and so collects both sets.
        bits_t checks = (code & KNIGHT_FLAG ? knight_checks : 0) |
                        (code & DIAGONAL_FLAG ? diagonal_checks : 0) |
                        (code & ORTHOGONAL_FLAG ? orthogonal_checks : 0);
        if ((piece_attacks(code, index, occupied) & checks & ~occupied) == 0) continue;
        bool slider = (code & SLIDER_FLAGS) != 0;
        for (const int* step = step_list[code]; *step; step++) {
            for (int to = *s + *step; board.square[to] == EMPTY; to += *step) {
                if (attacks_over_empty(board, code, to, king)) add(list, bits, to);
                if (!slider) break;
            }
        }
    }

    // A pawn checks from a square diagonally before the king, reached by a single push or by a
    // double one from the second row. Those pawns start two or three rows and one file away from
    // the king, on no line with it, so none was a candidate above and no move is added twice.
    for (int side : {1, -1}) {
        int to = king - inc + side, single = king - 2 * inc + side, twice = king - 3 * inc + side;
        if (board.square[single] == pawn_code[me]) {
            if (board.square[to] == EMPTY) add(list, from_bits(single), to);
        } else if (board.square[twice] == pawn_code[me] && pawn_row(twice, me) == ROW_SECOND &&
                   board.square[single] == EMPTY && board.square[to] == EMPTY) {
            add(list, from_bits(twice), to);
        }
    }
}

// Plays the move, tests colour's king and takes the move back, which is why the board is not
// const. It serves both to test the mover's own safety and to find checks.
bool king_attacked_after(board_rec& board, int move, int colour) {
    undo_rec undo;
    make_move(board, move, undo);
    bool attacked = square_attacked_by(board, king_square(board, colour), colour ^ 1);
    unmake_move(board, move, undo);
    return attacked;
}

void add_if_checking(move_list& list, int move, board_rec& board) {
    if (king_attacked_after(board, move, board.turn ^ 1))
        list.move[list.size++] = static_cast<move_t>(move);
}

// Decides whether a pseudo-legal move leaves the mover's king unattacked. The mover must not be in
// check: for an ordinary man only a pin is considered, so an existing check would go unnoticed.
bool keeps_king_safe(board_rec& board, int move) {
    int me = board.turn, from = move_from(move), to = move_to(move);
    if (move & MOVE_CASTLE) { // the kind's low bit: en passant or castling
        // En passant takes two men off their cells at once, which the single-man pin test cannot
        // judge, so the move is played out.
        if (move_kind(move) == MOVE_EN_PASSANT) return !king_attacked_after(board, move, me);
        if (board.chess960) return true; // checked when generated
    }
    // Standard castling also arrives here and has its destination tested.
    if (is_king(board.square[from])) return !square_attacked_by(board, to, me ^ 1);
    int king = king_square(board, me);
    int line = line_step(king - from);
    // Most men share no line with their king: no pin to look for.
    if (line == 0 || !piece_is_pinned(board, from, me)) return true;
    // A pinned man may move along its pin line. With the king on e1 and a rook on e4 pinned from
    // e8, e4e6 keeps the same step to the king and passes, while e4d4 does not.
    return line_step(king - to) == line;
}

// Compacts the list in place, keeping the order and each move's value beside it. kept never passes
// i, so no unread entry is overwritten.
void legal_filter(move_list& list, board_rec& board) {
    int kept = 0;
    for (int i = 0; i < list.size; i++) {
        if (!keeps_king_safe(board, list.move[i])) continue;
        list.move[kept] = list.move[i];
        list.value[kept++] = list.value[i];
    }
    list.size = kept;
}

void generate_legal(move_list& list, board_rec& board) {
    attack_rec checkers;
    find_checkers(board, checkers);
    if (checkers.count > 0) {
        generate_evasions(list, board, checkers, EVASIONS_LEGAL);
    } else {
        generate_all(list, board);
        legal_filter(list, board);
    }
}

bool move_is_pseudo_legal(board_rec& board, int move, int stored_kind) {
    if (move == MOVE_NONE || move == MOVE_NULL) return false;
    int kind = move_kind(move);
    if (kind != MOVE_NORMAL) {
        if (stored_kind == STORED_KILLER && kind != MOVE_CASTLE) return false;
        move_list all;
        generate_all(all, board);
        return move_list_contains(all, move) && keeps_king_safe(board, move);
    }
    if (move_promote_piece(move) != 0) return false; // no generator makes such a value
    int me = board.turn, from = move_from(move), to = move_to(move);
    int code = board.square[from], target = board.square[to];
    if (!is_colour(code, me)) return false;
    if (stored_kind == STORED_KILLER ? target != EMPTY : (target & colour_flag(me)) != 0)
        return false;
    bool valid;
    if (is_pawn(code)) {
        int inc = pawn_push[me];
        bool capture = stored_kind == STORED_HASH_MOVE &&
                       (to == from + inc - 1 || to == from + inc + 1) &&
                       (target & colour_flag(me ^ 1));
        bool push = to == from + inc && target == EMPTY;
        bool double_push = to == from + 2 * inc && pawn_row(from, me) == ROW_SECOND &&
                           board.square[from + inc] == EMPTY && target == EMPTY;
        valid = !promotion_row[to] && (capture || push || double_push);
    } else {
        valid = attacks_over_empty(board, board.square[from], from, to);
    }
    return valid && keeps_king_safe(board, move);
}

bool is_checkmated(board_rec& board) {
    attack_rec checkers;
    find_checkers(board, checkers);
    if (checkers.count == 0) return false;
    move_list list;
    return !generate_evasions(list, board, checkers, EVASIONS_ANY_LEGAL);
}

bool is_rule_draw(board_rec& board) {
    int clock = board.halfmove_clock;
    // Mate on the very move that completes the count takes precedence over the draw, so the mate
    // test runs only when the clock equals DRAW_CLOCK.
    if (clock >= DRAW_CLOCK) return clock > DRAW_CLOCK || !is_checkmated(board);
    // A position before the last clock reset cannot recur, so the clock bounds the search; a clock
    // of 6 compares the keys 4 and 6 plies back. One earlier occurrence is enough. The history
    // must hold at least as many keys as the clock says.
    for (int k = FIRST_REPETITION; k <= clock; k += 2)
        if (board.key_history[board.history_size - k] == board.key) return true;
    return false;
}

// Insertion sort from the back, highest value first. The sentinel goes one past the last entry, so
// the value array needs a spare slot. The strict comparison keeps equal moves in generation order:
// values 3, 7, 7 become 7, 7, 3 with the two sevens still in their order.
void move_list_sort(move_list& list) {
    list.value[list.size] = SORT_SENTINEL;
    for (int i = list.size - 2; i >= 0; i--) {
        int16_t value = list.value[i];
        move_t move = list.move[i];
        int j = i;
        for (; list.value[j + 1] > value; j++) {
            list.value[j] = list.value[j + 1];
            list.move[j] = list.move[j + 1];
        }
        list.value[j] = value;
        list.move[j] = move;
    }
}
