#include "board/attack.h"

#include "board/bitboard.h"
#include "board/move.h"

#include <initializer_list>

// Holds 0 for a difference on no common line, which callers use as the sign that no slider is
// involved.
int line_step_table[DIFF_TABLE_SIZE];
int attack_step_table[DIFF_TABLE_SIZE];
int attack_flags_table[DIFF_TABLE_SIZE];
int slider_flags_table[STEP_TABLE_SIZE];
int reach_kind[BOARD_CELLS];
int reach_list_table[REACH_KINDS][DIFF_TABLE_SIZE][REACH_MAX + 1];
int reach_count_table[REACH_KINDS][DIFF_TABLE_SIZE];

namespace {

constexpr int RAY_LENGTH = 7; // the longest slide on an 8x8 board

// Skips an offset already listed and drops new ones once REACH_MAX are held, so the last slot of
// the list stays 0 as terminator.
void add_reach(int kind, int difference, int offset) {
    int* list = reach_list_table[kind][difference + DIFF_OFFSET];
    int& count = reach_count_table[kind][difference + DIFF_OFFSET];
    for (int i = 0; i < count; i++)
        if (list[i] == offset) return;
    if (count < REACH_MAX) list[count++] = offset;
}

// Offsets of a kind's moves from origin (ignoring occupation) that land next to target.
void reach_pair(int kind, int target, int origin) {
    static const int* const kind_steps[REACH_KINDS] = {knight_steps, bishop_steps, rook_steps,
                                                       queen_steps};
    for (const int* r = kind_steps[kind]; *r; r++) {
        if (kind == 0) {
            int to = origin + *r;
            if (is_playing_square(to) && square_distance(to, target) == 1)
                add_reach(kind, target - origin, *r);
            continue;
        }
        for (int to = origin + *r; is_playing_square(to); to += *r) {
            // The target itself has distance 0 and does not end the walk: for a rook with
            // difference 16, the step 16 lands on the target and the next cell, offset 32, is the
            // one offered.
            if (square_distance(to, target) == 1) {
                add_reach(kind, target - origin, to - origin);
                break;
            }
        }
    }
}

// Goes through all pairs of squares because a difference is shared by many pairs, and a landing
// cell that is off the board for one origin can be on it for another. Counts must be cleared
// first, since add_reach appends.
void build_reach() {
    for (int code = 0; code < BOARD_CELLS; code++) reach_kind[code] = -1;
    reach_kind[W_KNIGHT] = reach_kind[B_KNIGHT] = 0;
    reach_kind[W_BISHOP] = reach_kind[B_BISHOP] = 1;
    reach_kind[W_ROOK] = reach_kind[B_ROOK] = 2;
    reach_kind[W_QUEEN] = reach_kind[B_QUEEN] = 3;
    for (int kind = 0; kind < REACH_KINDS; kind++)
        for (int d = 0; d < DIFF_TABLE_SIZE; d++) {
            reach_count_table[kind][d] = 0;
            for (int i = 0; i <= REACH_MAX; i++) reach_list_table[kind][d][i] = 0;
        }
    for (int t = 0; t < PLAYING_SQUARES; t++)
        for (int o = 0; o < PLAYING_SQUARES; o++)
            for (int kind = 0; kind < REACH_KINDS; kind++)
                reach_pair(kind, square_of_index[t], square_of_index[o]);
}

// Attack lists of the exchange evaluator: squares in decreasing order of piece
// code, so that the cheapest man is always the last entry.
struct exchange_side {
    int count;
    int square[EXCHANGE_LIST_SIZE];
};

// The comparison is strict, so a man goes behind those of equal code already listed and will be
// taken before them.
void exchange_insert(exchange_side& side, const board_rec& board, int sq) {
    int code = board.square[sq];
    int i = side.count;
    while (i > 0 && board.square[side.square[i - 1]] < code) {
        side.square[i] = side.square[i - 1];
        i--;
    }
    side.square[i] = sq;
    side.count++;
}

// Closes the gap so the order is kept; does nothing when sq is not in the list.
void exchange_remove(exchange_side& side, int sq) {
    for (int i = 0; i < side.count; i++)
        if (side.square[i] == sq) {
            for (int j = i + 1; j < side.count; j++) side.square[j - 1] = side.square[j];
            side.count--;
            return;
        }
}

// A slider standing behind from, on the line that leads from target through from,
// joins its colour's list: it attacks target once from is vacated.
void exchange_hidden(exchange_side sides[2], const board_rec& board, int from, int target) {
    // The step leads from from towards target. It is 0 when a knight, for example, has moved, as
    // nothing behind it can then be opened towards target.
    int step = line_step(target - from);
    if (step == 0) return;
    // The nearest man beyond from, away from target (none: the walk would meet the border).
    int direction = ray_direction(-step);
    bits_t beyond = ray_bits[direction][to_index(from)] & board_occupied(board);
    if (beyond == 0) return;
    // Below RAY_FIRST_RAISING the ray runs to lower indices, so its nearest man is the highest
    // bit; on the other rays it is the lowest.
    int sq = to_square(direction < RAY_FIRST_RAISING ? bits_highest(beyond) : bits_lowest(beyond));
    int code = board.square[sq];
    // The man found may be of either colour, whichever side vacated from; it joins only if it
    // slides along this kind of line.
    if (code & slider_flags(step))
        exchange_insert(sides[is_colour(code, WHITE) ? WHITE : BLACK], board, sq);
}

// The knights, bishops, rooks and queens of colour that attack the square of
// index when the men of occupied stand on the board.
bits_t piece_attackers(const board_rec& board, int index, int colour, bits_t occupied) {
    // The attackers come from the board's kind_bits, so occupied decides only which lines are
    // blocked: a piece left out of it can still be returned.
    bits_t set = knight_bits[index] & board.kind_bits[KIND_KNIGHT + colour];
    // Most sliders share no line with the square: the rays are looked at only for those that do.
    bits_t diagonal = diagonal_sliders(board, colour) & bishop_lines[index];
    bits_t orthogonal = orthogonal_sliders(board, colour) & rook_lines[index];
    if ((diagonal | orthogonal) == 0) return set;
    if (diagonal) set |= diagonal & bishop_attacks(index, occupied);
    if (orthogonal) set |= orthogonal & rook_attacks(index, occupied);
    return set;
}

void exchange_attackers(exchange_side& side, const board_rec& board, int target, int colour) {
    int index = to_index(target);
    bits_t attackers = piece_attackers(board, index, colour, board_occupied(board)) |
                       (king_bits[index] & board.kind_bits[KIND_KING + colour]);
    // In list order, which decides among men of one code; done once every attacker is in.
    for (const int* s = board.piece_list[colour]; attackers; s++) {
        // The walk has no test for the end of the list; it stops because each attacker found is
        // cleared, so piece_list must hold every man in the set.
        bits_t bit = square_bit(to_index(*s));
        if (attackers & bit) {
            exchange_insert(side, board, *s);
            attackers ^= bit;
        }
    }
    // A pawn captures from one push back and one file aside: for a white pawn, from target - 17 or
    // target - 15.
    int behind = target - pawn_push[colour];
    for (int sq : {behind + 1, behind - 1})
        if (board.square[sq] == pawn_code[colour]) exchange_insert(side, board, sq);
}

// Takes side's cheapest attacker off its list (the slider behind it joins in).
int exchange_take(exchange_side sides[2], const board_rec& board, int side, int target) {
    int sq = sides[side].square[--sides[side].count];
    exchange_hidden(sides, board, sq, target);
    return sq;
}

// What side wins by going on capturing on target, where the man worth on_target
// stands; either side stops when going on would lose. A pawn that recaptures on a
// last rank counts as the queen it becomes.
int exchange_continue(exchange_side sides[2], const board_rec& board, int side, int target,
                      int on_target) {
    if (sides[side].count == 0) return 0;
    int sq = exchange_take(sides, board, side, target);
    // Taking the king outweighs everything else, so a king that captured onto a defended square is
    // refuted here and the recursion ends.
    if (on_target == KING_VALUE) return KING_VALUE;
    int value = piece_value[board.square[sq]];
    if (value == PAWN_VALUE && promotion_row[target]) {
        value = QUEEN_VALUE;
        on_target += QUEEN_VALUE - PAWN_VALUE;
    }
    // If a pawn counted 1 and a rook 5, a lone rook taking a pawn that one man defends gives 1 - 5
    // = -4, so the side stops and the result is 0.
    int rest = on_target - exchange_continue(sides, board, side ^ 1, target, value);
    return rest > 0 ? rest : 0;
}

// ---- the exchange decided against a threshold ----
// The same exchange as exchange_eval, with each side's men kept as square sets
// by type and listed only when the side first has to capture: the answer is
// known as soon as the value at stake cannot reach the bound or cannot fall
// below it. The men are taken in the order of exchange_eval's lists, which
// decides which man a capture uncovers: the cheapest type first; within a type
// a man that joined during the exchange (the latest first), then the men listed
// at the start (the pawn of the lower file first, of the pieces the one last in
// the piece list), then the men that joined before the listing (the latest
// first).
constexpr int EXCHANGE_TYPES = KING_TYPE + 1;
constexpr int exchange_type_value[EXCHANGE_TYPES] = {PAWN_VALUE, KNIGHT_VALUE, BISHOP_VALUE,
                                                     ROOK_VALUE, QUEEN_VALUE,  KING_VALUE};

struct exchange_men {
    bits_t by_type[EXCHANGE_TYPES]; // men that may still capture on the target
    bits_t joined;                  // men that joined behind a man in front of them
    bits_t joined_early;            // those of them that joined before the listing
    int joined_count;
    int joined_order[EXCHANGE_LIST_SIZE]; // their 64-indexes in joining order
};

void men_join(exchange_men& side, int index, int type, bool early) {
    bits_t bit = square_bit(index);
    side.by_type[type] |= bit;
    side.joined |= bit;
    if (early) side.joined_early |= bit;
    side.joined_order[side.joined_count++] = index;
}

int latest_joined(const exchange_men& side, bits_t set) {
    int i = side.joined_count - 1;
    while (!(set & square_bit(side.joined_order[i]))) i--;
    return side.joined_order[i];
}

// Which of two or more men of one type captures first.
[[gnu::noinline]] int men_choose(const exchange_men& side, const board_rec& board, bits_t set,
                                 int type) {
    if (bits_t late = set & side.joined & ~side.joined_early) return latest_joined(side, late);
    bits_t listed = set & ~side.joined;
    if (listed == 0) return latest_joined(side, set);
    if (type == PAWN_TYPE || (listed & (listed - 1)) == 0) return bits_lowest(listed);
    int best = bits_lowest(listed);
    for (listed &= listed - 1; listed; listed &= listed - 1) {
        int index = bits_lowest(listed);
        if (board.list_index[to_square(index)] > board.list_index[to_square(best)]) best = index;
    }
    return best;
}

// The men of colour that attack target directly (the man on exclude, the mover, left out).
void men_list(exchange_men& side, const board_rec& board, int target, int colour, bits_t exclude) {
    const bits_t* kinds = board.kind_bits;
    int index = to_index(target);
    bits_t diagonal = diagonal_sliders(board, colour) & bishop_lines[index];
    bits_t orthogonal = orthogonal_sliders(board, colour) & rook_lines[index];
    if (diagonal) diagonal &= bishop_attacks(index, board_occupied(board));
    if (orthogonal) orthogonal &= rook_attacks(index, board_occupied(board));
    bits_t keep = ~exclude;
    side.by_type[PAWN_TYPE] |=
        pawn_capture_targets(square_bit(index), colour ^ 1) & kinds[KIND_PAWN + colour] & keep;
    side.by_type[KNIGHT_TYPE] |= knight_bits[index] & kinds[KIND_KNIGHT + colour] & keep;
    side.by_type[BISHOP_TYPE] |= diagonal & kinds[KIND_BISHOP + colour] & keep;
    side.by_type[ROOK_TYPE] |= orthogonal & kinds[KIND_ROOK + colour] & keep;
    side.by_type[QUEEN_TYPE] |= (diagonal | orthogonal) & kinds[KIND_QUEEN + colour] & keep;
    side.by_type[KING_TYPE] |= king_bits[index] & kinds[KIND_KING + colour] & keep;
}

bool men_left(const exchange_men& side) {
    return (side.by_type[PAWN_TYPE] | side.by_type[KNIGHT_TYPE] | side.by_type[BISHOP_TYPE] |
            side.by_type[ROOK_TYPE] | side.by_type[QUEEN_TYPE] | side.by_type[KING_TYPE]) != 0;
}

// Takes the side's next man off (the side has one): its 64-index, and its type.
int men_take(exchange_men& side, const board_rec& board, int* type) {
    int t = PAWN_TYPE;
    while (side.by_type[t] == 0) t++;
    bits_t set = side.by_type[t];
    int index = (set & (set - 1)) == 0 ? bits_lowest(set) : men_choose(side, board, set, t);
    side.by_type[t] ^= square_bit(index);
    *type = t;
    return index;
}

// The slider behind the man on from, on the line from target through from,
// joins its colour's men.
void men_uncover(exchange_men sides[2], const board_rec& board, int from, int target, bool early) {
    int step = line_step(target - from);
    if (step == 0) return;
    int direction = ray_direction(-step);
    bits_t beyond = ray_bits[direction][to_index(from)] & board_occupied(board);
    if (beyond == 0) return;
    int index = direction < RAY_FIRST_RAISING ? bits_highest(beyond) : bits_lowest(beyond);
    int code = board.square[to_square(index)];
    if (code & slider_flags(step))
        men_join(sides[is_colour(code, WHITE) ? WHITE : BLACK], index, type_index[code], early);
}

void men_clear(exchange_men& side) {
    for (bits_t& set : side.by_type) set = 0;
    side.joined = side.joined_early = 0;
    side.joined_count = 0;
}

// What a move puts on its target square, and what it wins there before any
// answer: the man taken, with a promotion's gain and en passant's pawn. Always
// inlined: out of line it costs the bench 0.4% more instructions.
struct exchange_stake {
    int on_target;
    int captured;
};

[[gnu::always_inline]] inline exchange_stake stake_of(int move, const board_rec& board) {
    int from = move_from(move), to = move_to(move);
    int kind = move_kind(move);
    int on_target =
        kind == MOVE_PROMOTION ? piece_value[promote_code(move)] : piece_value[board.square[from]];
    int captured = piece_value[board.square[to]];
    if (kind == MOVE_PROMOTION) captured += on_target - PAWN_VALUE;
    if (kind == MOVE_EN_PASSANT) captured += PAWN_VALUE;
    return {on_target, captured};
}

} // namespace

void attack_tables_build() {
    for (int d = 0; d < DIFF_TABLE_SIZE; d++)
        line_step_table[d] = attack_step_table[d] = attack_flags_table[d] = 0;
    for (int i = 0; i < STEP_TABLE_SIZE; i++) slider_flags_table[i] = 0;
    for (const int* inc = bishop_steps; *inc; inc++) {
        slider_flags_table[*inc + STEP_OFFSET] = DIAGONAL_FLAG;
        for (int k = 1; k <= RAY_LENGTH; k++) {
            // For step 17 and k = 3, difference 51 gets step 17; the farthest entry is 7 * 17 =
            // 119.
            line_step_table[k * *inc + DIFF_OFFSET] = *inc;
            attack_flags_table[k * *inc + DIFF_OFFSET] |= DIAGONAL_FLAG;
        }
    }
    for (const int* inc = rook_steps; *inc; inc++) {
        slider_flags_table[*inc + STEP_OFFSET] = ORTHOGONAL_FLAG;
        for (int k = 1; k <= RAY_LENGTH; k++) {
            line_step_table[k * *inc + DIFF_OFFSET] = *inc;
            attack_flags_table[k * *inc + DIFF_OFFSET] |= ORTHOGONAL_FLAG;
        }
    }
    // Must come after both line loops and before the knight steps: a knight difference such as 33
    // gets an attack step but keeps line step 0, so the pin and hidden-slider code ignores it.
    for (int d = 0; d < DIFF_TABLE_SIZE; d++) attack_step_table[d] = line_step_table[d];
    for (const int* inc = knight_steps; *inc; inc++) {
        attack_step_table[*inc + DIFF_OFFSET] = *inc;
        attack_flags_table[*inc + DIFF_OFFSET] |= KNIGHT_FLAG;
    }
    // Flags are or-ed in because neighbouring cells already carry a slider flag: difference 16
    // ends with both the orthogonal and the king bit.
    for (const int* inc = king_steps; *inc; inc++)
        attack_flags_table[*inc + DIFF_OFFSET] |= KING_FLAG;
    // Pawn attacks have a direction: 15 and 17 are set for white only, -15 and -17 for black only.
    for (int d : {STEP_UP - 1, STEP_UP + 1}) {
        attack_flags_table[d + DIFF_OFFSET] |= WHITE_PAWN_FLAG;
        attack_flags_table[-d + DIFF_OFFSET] |= BLACK_PAWN_FLAG;
    }
    build_reach();
}

bool square_attacked_by(const board_rec& board, int square, int colour) {
    int behind = square - pawn_push[colour];
    int pawn = pawn_code[colour];
    if (board.square[behind + 1] == pawn || board.square[behind - 1] == pawn) return true;
    int index = to_index(square);
    if (king_bits[index] & board.kind_bits[KIND_KING + colour]) return true;
    return piece_attackers(board, index, colour, board_occupied(board)) != 0;
}

bool square_attacked_over(const board_rec& board, int square, int colour, bits_t occupied) {
    int behind = square - pawn_push[colour];
    int pawn = pawn_code[colour];
    if (board.square[behind + 1] == pawn || board.square[behind - 1] == pawn) return true;
    int index = to_index(square);
    if (king_bits[index] & board.kind_bits[KIND_KING + colour]) return true;
    // With a king taken out of occupied, a rook on a1 that checks it on e1 also reaches f1, so
    // stepping back along the line is seen as attacked.
    return piece_attackers(board, index, colour, occupied) != 0;
}

void find_checkers(const board_rec& board, attack_rec& checkers) {
    int me = board.turn, opp = me ^ 1;
    int king = king_square(board, me);
    int n = 0;
    int behind = king - pawn_push[opp];
    for (int sq : {behind + 1, behind - 1})
        if (board.square[sq] == pawn_code[opp]) {
            checkers.square[n] = sq;
            checkers.inc[n++] = 0;
        }
    // Mostly there is no checking piece: then the list is not walked.
    bits_t pieces = piece_attackers(board, to_index(king), opp, board_occupied(board));
    // The first list entry is the king and is skipped. pieces only gates the walk and is not
    // reduced, so the list is read to its terminating 0.
    for (const int* s = board.piece_list[opp] + 1; pieces && *s; s++) {
        int code = board.square[*s];
        if (!(attack_flags(king - *s) & code)) continue;
        if (code & SLIDER_FLAGS) {
            int step = line_step(king - *s);
            // Walks from the slider towards the king; stopping at any other cell means the line is
            // blocked.
            int sq = *s + step;
            while (board.square[sq] == EMPTY) sq += step;
            if (sq != king) continue;
            checkers.square[n] = *s;
            // The sign is turned because step leads to the king: a rook 48 above it has step -16
            // and is stored with 16.
            checkers.inc[n++] = -step;
        } else {
            checkers.square[n] = *s;
            checkers.inc[n++] = 0;
        }
    }
    checkers.count = n;
    checkers.square[n] = 0;
    checkers.inc[n] = 0;
}

// Walks both ways from square: the first man towards the king must be the king itself, and the
// first man on the other side an opposing slider that moves along this line. Both walks rely on
// border cells not being EMPTY.
bool piece_is_pinned(const board_rec& board, int square, int colour) {
    int king = king_square(board, colour);
    int step = line_step(king - square);
    if (step == 0) return false;
    int sq = square + step;
    while (board.square[sq] == EMPTY) sq += step;
    if (sq != king) return false;
    sq = square - step;
    while (board.square[sq] == EMPTY) sq -= step;
    int code = board.square[sq];
    return is_colour(code, colour ^ 1) && (code & slider_flags(step)) != 0;
}

int exchange_eval(int move, const board_rec& board) {
    int from = move_from(move), to = move_to(move);
    int me = board.turn, opp = me ^ 1;
    int kind = move_kind(move);
    auto [on_target, captured] = stake_of(move, board);

    // Mostly no man of opp can answer on to, not even one that the move uncovers:
    // then the move simply wins what it takes.
    bits_t after = board_occupied(board) ^ square_bit(move_from_index(move));
    if (kind == MOVE_EN_PASSANT) after ^= square_bit(to_index(to ^ STEP_UP));
    int to64 = move_to_index(move), behind = to - pawn_push[opp];
    if (board.square[behind + 1] != pawn_code[opp] && board.square[behind - 1] != pawn_code[opp] &&
        (king_bits[to64] & board.kind_bits[KIND_KING + opp]) == 0 &&
        piece_attackers(board, to64, opp, after) == 0)
        return captured;

    exchange_side sides[2];
    sides[WHITE].count = sides[BLACK].count = 0;
    exchange_hidden(sides, board, from, to);
    if (kind == MOVE_EN_PASSANT) exchange_hidden(sides, board, to ^ STEP_UP, to);

    exchange_attackers(sides[opp], board, to, opp);
    if (sides[opp].count == 0) return captured;
    exchange_attackers(sides[me], board, to, me);
    exchange_remove(sides[me], from);

    int sq = exchange_take(sides, board, opp, to);
    if (on_target == KING_VALUE) return captured - KING_VALUE;
    int value = piece_value[board.square[sq]];
    if (value == PAWN_VALUE && promotion_row[to]) {
        value = QUEEN_VALUE;
        on_target += QUEEN_VALUE - PAWN_VALUE;
    }
    int lost = on_target - exchange_continue(sides, board, me, to, value);
    return captured - (lost > 0 ? lost : 0);
}

bool exchange_at_least(int move, const board_rec& board, int threshold) {
    int from = move_from(move), to = move_to(move);
    int me = board.turn, opp = me ^ 1;
    int kind = move_kind(move);
    auto [on_target, captured] = stake_of(move, board);
    // The exchange gives at most what the move takes, and at least that less the
    // mover, unless a pawn that takes back on the last rank becomes a queen.
    int margin = captured - threshold;
    if (margin < 0) return false;
    bool promotes = promotion_row[to];
    if (!promotes && on_target <= margin) return true;
    // Mostly a pawn or a knight answers, the cheapest men (and never men that a
    // capture uncovers): when giving up the mover for it already misses the
    // bound, no more of the exchange is needed.
    if (!promotes) {
        int to64 = move_to_index(move);
        const bits_t* kinds = board.kind_bits;
        int need = on_target - margin;
        if (pawn_capture_targets(square_bit(to64), me) & kinds[KIND_PAWN + opp]) {
            if (PAWN_VALUE < need) return false;
        } else if (knight_bits[to64] & kinds[KIND_KNIGHT + opp]) {
            if (KNIGHT_VALUE < need) return false;
        }
    }

    exchange_men sides[2];
    men_clear(sides[WHITE]);
    men_clear(sides[BLACK]);
    men_uncover(sides, board, from, to, true);
    if (kind == MOVE_EN_PASSANT) men_uncover(sides, board, to ^ STEP_UP, to, true);
    men_list(sides[opp], board, to, opp, 0);
    if (!men_left(sides[opp])) return true;
    if (on_target == KING_VALUE) return captured - KING_VALUE >= threshold;
    int type;
    int index = men_take(sides[opp], board, &type);
    men_uncover(sides, board, to_square(index), to, false);
    int value = exchange_type_value[type];
    if (value == PAWN_VALUE && promotes) {
        value = QUEEN_VALUE;
        on_target += QUEEN_VALUE - PAWN_VALUE;
    }
    // Whether side, going on capturing where a man worth standing stands, wins at
    // least need (exchange_continue(side, standing) >= need); the answer is that
    // negated when flipped. It is need <= 0 at once, and no when standing (with a
    // pawn's promotion) is below need; otherwise side wins at least need exactly
    // when the opponent, going on against side's capturer, wins at most standing - need.
    int side = me, standing = value, need = on_target - margin;
    bool flipped = false, own_listed = false;
    for (;;) {
        if (need <= 0) return !flipped;
        if ((promotes ? standing + QUEEN_VALUE - PAWN_VALUE : standing) < need) return flipped;
        if (side == me && !own_listed) {
            men_list(sides[me], board, to, me, square_bit(move_from_index(move)));
            own_listed = true;
        }
        if (!men_left(sides[side])) return flipped;
        index = men_take(sides[side], board, &type);
        if (standing == KING_VALUE) return (KING_VALUE >= need) != flipped;
        men_uncover(sides, board, to_square(index), to, false);
        value = exchange_type_value[type];
        if (value == PAWN_VALUE && promotes) {
            value = QUEEN_VALUE;
            standing += QUEEN_VALUE - PAWN_VALUE;
        }
        need = standing - need + 1;
        standing = value;
        side ^= 1;
        flipped = !flipped;
    }
}

bool capture_not_losing(int move, const board_rec& board) {
    int kind = move_kind(move);
    if (kind == MOVE_EN_PASSANT) return true;
    if (is_under_promotion(move)) return false;
    int victim = board.square[move_to(move)];
    if (victim != EMPTY) {
        if (kind == MOVE_PROMOTION) return true;
        if (piece_value[victim] >= piece_value[board.square[move_from(move)]]) return true;
    }
    return exchange_at_least(move, board, 0);
}
