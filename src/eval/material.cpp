#include "eval/material.h"

#include "eval/weights.h"

eval_table<material_rec> material_tables[MAX_THREADS];

namespace {

// Material units of the balance, by phase.
constexpr int PAWN_OPENING = 70, PAWN_ENDGAME = 90;
constexpr int MINOR_OPENING = 325, MINOR_ENDGAME = 315;
constexpr int ROOK_UNITS = 500;
constexpr int QUEEN_UNITS = 975;
constexpr int BISHOP_PAIR_OPENING = 50, BISHOP_PAIR_ENDGAME = 70;

// Phase: minors count 1, rooks 2, queens 4; 24 with every piece on the board.
constexpr int PHASE_UNITS = 24;

// Win scales below the full 16.
constexpr int SCALE_NONE = 0;
constexpr int SCALE_KNIGHTS_VS_PAWN = 1;
constexpr int SCALE_NO_PAWN_SMALL_EDGE = 2;
constexpr int SCALE_ONE_PAWN_WEAK = 4;
constexpr int SCALE_HALF = 8;

// Largest difference of pawn counts for the opposite-bishop candidate.
constexpr int OPPOSITE_BISHOP_PAWN_SLACK = 2;

constexpr int NO_TYPE = -1;

// Counts leave out the king, so a bare king has men() == 0. majors() is in rook units and weight()
// in minor units: queen, rook and knight give majors 3 and weight 1 + 2 * 3 = 7.
struct side_count {
    int pawns, knights, bishops, rooks, queens;
    int minors() const { return knights + bishops; }
    int majors() const { return rooks + 2 * queens; }
    int weight() const { return minors() + 2 * majors(); }
    int pieces() const { return minors() + rooks + queens; }
    int men() const { return pawns + pieces(); }
    // Type index of the only man besides the king, or NO_TYPE.
    int only_type() const {
        if (men() != 1) return NO_TYPE;
        return pawns ? PAWN_TYPE : only_piece_type();
    }
    // The men are exactly one piece of the given type and one pawn.
    bool piece_and_pawn(int type) const {
        return men() == 2 && pawns == 1 && only_piece_type() == type;
    }
    // Type index of the only piece (pawns aside), or NO_TYPE.
    int only_piece_type() const {
        // With exactly one piece left, the order of the tests below does not matter, and falling
        // through them all means a queen.
        if (pieces() != 1) return NO_TYPE;
        if (knights) return KNIGHT_TYPE;
        if (bishops) return BISHOP_TYPE;
        if (rooks) return ROOK_TYPE;
        return QUEEN_TYPE;
    }
};

side_count count_side(const board_rec& board, int colour) {
    auto count = [&](int type) { return board.kind_count[2 * type + colour]; }; // 12-kind index
    return {count(PAWN_TYPE), count(KNIGHT_TYPE), count(BISHOP_TYPE), count(ROOK_TYPE),
            count(QUEEN_TYPE)};
}

// One man against one man, by type index (pawn .. queen) of White's and Black's man.
constexpr uint8_t one_against_one[5][5] = {
    {ENDGAME_NONE, ENDGAME_KPKN, ENDGAME_KPKB, ENDGAME_KPKR, ENDGAME_KPKQ},
    {ENDGAME_KNKP, ENDGAME_KNKN, ENDGAME_NONE, ENDGAME_NONE, ENDGAME_NONE},
    {ENDGAME_KBKP, ENDGAME_NONE, ENDGAME_KBKB, ENDGAME_NONE, ENDGAME_NONE},
    {ENDGAME_KRKP, ENDGAME_NONE, ENDGAME_NONE, ENDGAME_KRKR, ENDGAME_NONE},
    {ENDGAME_KQKP, ENDGAME_NONE, ENDGAME_NONE, ENDGAME_NONE, ENDGAME_KQKQ},
};

// A lone rook or queen against a bare king gets no code; it is left to the general evaluation.
uint8_t lone_man_kind(int type, uint8_t pawn, uint8_t knight, uint8_t bishop) {
    if (type == PAWN_TYPE) return pawn;
    if (type == KNIGHT_TYPE) return knight;
    if (type == BISHOP_TYPE) return bishop;
    return ENDGAME_NONE;
}

uint8_t endgame_kind_of(const side_count& w, const side_count& b) {
    int nw = w.men(), nb = b.men();
    if (nw == 0 && nb == 0) return ENDGAME_KK;
    if (nw == 0 && nb == 1)
        return lone_man_kind(b.only_type(), ENDGAME_KKP, ENDGAME_KKN, ENDGAME_KKB);
    if (nw == 1 && nb == 0)
        return lone_man_kind(w.only_type(), ENDGAME_KPK, ENDGAME_KNK, ENDGAME_KBK);
    // Both sides have exactly one man here, so only_type() cannot return NO_TYPE, which as -1
    // would index outside the table.
    if (nw == 1 && nb == 1) return one_against_one[w.only_type()][b.only_type()];
    if (nw == 2 && nb == 0) {
        if (w.piece_and_pawn(BISHOP_TYPE)) return ENDGAME_KBPK;
        if (w.piece_and_pawn(KNIGHT_TYPE)) return ENDGAME_KNPK;
    }
    if (nw == 0 && nb == 2) {
        if (b.piece_and_pawn(BISHOP_TYPE)) return ENDGAME_KKBP;
        if (b.piece_and_pawn(KNIGHT_TYPE)) return ENDGAME_KKNP;
    }
    if (nw == 2 && nb == 1) {
        if (w.piece_and_pawn(ROOK_TYPE) && b.only_type() == ROOK_TYPE) return ENDGAME_KRPKR;
        if (w.piece_and_pawn(BISHOP_TYPE) && b.only_type() == BISHOP_TYPE) return ENDGAME_KBPKB;
    }
    if (nw == 1 && nb == 2) {
        if (b.piece_and_pawn(ROOK_TYPE) && w.only_type() == ROOK_TYPE) return ENDGAME_KRKRP;
        if (b.piece_and_pawn(BISHOP_TYPE) && w.only_type() == BISHOP_TYPE) return ENDGAME_KBKBP;
    }
    return ENDGAME_NONE;
}

// Needs the kind already worked out. A kind that recognize_draw handles must also get
// MATERIAL_MAY_DRAW here, or its case is never reached.
uint8_t flags_of(const side_count& w, const side_count& b, uint8_t kind) {
    uint8_t flags = 0;
    bool no_pawn_rook_queen =
        w.pawns + w.rooks + w.queens == 0 && b.pawns + b.rooks + b.queens == 0;
    if (no_pawn_rook_queen) {
        if (w.minors() + b.minors() <= 1 || kind == ENDGAME_KBKB) flags |= MATERIAL_MAY_DRAW;
    } else if (kind == ENDGAME_KPK || kind == ENDGAME_KKP || kind == ENDGAME_KBPK ||
               kind == ENDGAME_KKBP) {
        flags |= MATERIAL_MAY_DRAW;
    }
    auto lone_bishop = [](const side_count& s) {
        return s.bishops == 1 && s.knights + s.rooks + s.queens == 0;
    };
    int pawn_gap = w.pawns - b.pawns;
    // Counts cannot tell the bishops' square colours, so the flag marks only a candidate. Five
    // pawns against three qualify, five against two do not.
    if (lone_bishop(w) && lone_bishop(b) && pawn_gap <= OPPOSITE_BISHOP_PAWN_SLACK &&
        -pawn_gap <= OPPOSITE_BISHOP_PAWN_SLACK)
        flags |= MATERIAL_OPPOSITE_BISHOPS;
    return flags;
}

uint8_t side_flags_of(const side_count& me, const side_count& opp) {
    uint8_t flags = 0;
    if (me.knights + me.rooks + me.queens == 0 && me.pawns > 0) {
        flags |= SIDE_BISHOPS_PAWNS;
        if (me.bishops <= 1 && opp.pieces() > 0) flags |= SIDE_LONE_BISHOP;
    }
    if (me.piece_and_pawn(KNIGHT_TYPE) && opp.pieces() > 0) flags |= SIDE_KNIGHT_PAWN;
    // The second piece may be another queen; pawns do not count.
    if (opp.queens > 0 && opp.pieces() >= 2) flags |= SIDE_KING_ATTACKED;
    return flags;
}

// Win scale of a side with one pawn against a side that can give up material
// worth weight_left less for it.
int one_pawn_scale(const side_count& me, int weight_left) {
    // A minor and a pawn: once the pawn is gone, the lone minor cannot win.
    if (me.weight() == 1) return SCALE_ONE_PAWN_WEAK;
    if (me.weight() == 2 && me.knights == 2) return SCALE_ONE_PAWN_WEAK;
    // Rook and pawn against rook and knight: weight_left is 3 - 1 = 2, the margin 2 - 2 = 0, so
    // half is kept. Against a lone rook weight_left is 0, the margin 2, and the full scale stays.
    if (me.weight() - weight_left <= 1 && me.majors() <= 2) return SCALE_HALF;
    return WIN_SCALE_FULL;
}

// Judges one side's winning chances from its own point of view, so it is called once per colour.
// The special cases come before the general margin test because that test would give them other
// values.
int win_scale_of(const side_count& me, const side_count& opp) {
    if (me.pawns == 0) {
        if (me.weight() == 1) return SCALE_NONE; // a lone minor cannot mate
        // Two knights cannot force mate on a bare king, but an enemy pawn can spare the defender
        // from stalemate. Without this case, 2 - 0 would pass the margin test and keep the full
        // scale.
        if (me.weight() == 2 && me.knights == 2)
            return opp.weight() == 0 && opp.pawns > 0 ? SCALE_KNIGHTS_VS_PAWN : SCALE_NONE;
        if (me.weight() == 2 && me.bishops == 2 && opp.weight() == 1 && opp.knights == 1)
            return SCALE_HALF;
        // Rook against bishop has margin 2 - 1 = 1 and is damped; queen against rook has 4 - 2 = 2
        // and is not. A bare king also lands here.
        if (me.weight() - opp.weight() <= 1 && me.majors() <= 2) return SCALE_NO_PAWN_SMALL_EDGE;
        return WIN_SCALE_FULL;
    }
    if (me.pawns == 1) {
        // The defender may give up a minor, or failing that a rook, for the pawn.
        if (opp.minors() > 0) return one_pawn_scale(me, opp.weight() - 1);
        // Reached only when the defender has no minor, since a minor is the cheaper piece to give
        // up.
        if (opp.rooks > 0) return one_pawn_scale(me, opp.weight() - 2);
    }
    return WIN_SCALE_FULL;
}

int phase_of(const side_count& w, const side_count& b) {
    int n = PHASE_UNITS - (w.minors() + b.minors()) - 2 * (w.rooks + b.rooks) -
            4 * (w.queens + b.queens);
    // Promotions can push the piece total above 24; without the clamp the phase would turn
    // negative.
    if (n < 0) n = 0;
    // Scales to 0..PHASE_MAX, rounding to nearest. With only the queens gone n is 8, giving (2048
    // + 12) / 24 = 85.
    return (n * PHASE_MAX + PHASE_UNITS / 2) / PHASE_UNITS;
}

int piece_units(const side_count& s) {
    return MINOR_OPENING * s.minors() + ROOK_UNITS * s.rooks + QUEEN_UNITS * s.queens;
}

int16_t saturate16(int v) {
    if (v > INT16_MAX) return INT16_MAX;
    if (v < INT16_MIN) return INT16_MIN;
    return static_cast<int16_t>(v);
}

void balance_of(const side_count& w, const side_count& b, material_rec& rec) {
    int d_pawns = w.pawns - b.pawns, d_minors = w.minors() - b.minors();
    int d_rooks = w.rooks - b.rooks, d_queens = w.queens - b.queens;
    int opening = PAWN_OPENING * d_pawns + MINOR_OPENING * d_minors + ROOK_UNITS * d_rooks +
                  QUEEN_UNITS * d_queens;
    int endgame = PAWN_ENDGAME * d_pawns + MINOR_ENDGAME * d_minors + ROOK_UNITS * d_rooks +
                  QUEEN_UNITS * d_queens;
    // The side that gave pawns for a piece keeps a little extra.
    int vw = piece_units(w), vb = piece_units(b);
    // Rook and four pawns against bishop and five: 500 > 325 and fewer pawns, so White's opening
    // sum 500 - 325 - 70 = 105 grows by exchange_bonus. Opening piece values decide who qualifies
    // for both phases.
    if (vw > vb && w.pawns < b.pawns) {
        opening += exchange_bonus;
        endgame += exchange_bonus;
    } else if (vb > vw && b.pawns < w.pawns) {
        opening -= exchange_bonus;
        endgame -= exchange_bonus;
    }
    // Two bishops count as a pair whatever squares they stand on.
    if (w.bishops >= 2) {
        opening += BISHOP_PAIR_OPENING;
        endgame += BISHOP_PAIR_ENDGAME;
    }
    if (b.bishops >= 2) {
        opening -= BISHOP_PAIR_OPENING;
        endgame -= BISHOP_PAIR_ENDGAME;
    }
    // Extreme weights on odd material could leave 16 bits; keep the sign.
    rec.opening = saturate16(apply_weight(opening, material_weight));
    // A plain narrowing cast could wrap a huge advantage into a loss.
    rec.endgame = saturate16(apply_weight(endgame, material_weight));
}

// Valid only when the strong side has exactly one pawn, which the endgame code guarantees. The
// same flip goes on all three squares, and turn ^ strong is 0 when the pawn's owner is to move.
bool kpk_draw_for(const board_rec& board, int strong) {
    int pawn = board.pawn_list[strong][0];
    int flip = pawn_ending_flip(pawn, strong);
    return kpk_is_draw(pawn ^ flip, king_square(board, strong) ^ flip,
                       king_square(board, strong ^ 1) ^ flip, board.turn ^ strong);
}

bool kbpk_draw_for(const board_rec& board, int strong) {
    int pawn = board.pawn_list[strong][0];
    int flip = pawn_ending_flip(pawn, strong);
    // The king is in the piece list too; with one bishop as the only other piece, slot 1 is the
    // bishop.
    return kbpk_is_draw(pawn ^ flip, board.piece_list[strong][1] ^ flip,
                        king_square(board, strong ^ 1) ^ flip);
}

} // namespace

bool material_tables_allocate(int threads) {
    return eval_tables_allocate(material_tables, threads, MATERIAL_TABLE_SIZE);
}

material_rec material_probe(const board_rec& board, int thread) {
    return eval_table_probe<material_rec, material_compute>(material_tables[thread], board,
                                                            board.material_key);
}

material_rec material_compute(const board_rec& board) {
    side_count w = count_side(board, WHITE), b = count_side(board, BLACK);
    material_rec rec{};
    // Comes first because flags_of reads the kind.
    rec.endgame_kind = endgame_kind_of(w, b);
    rec.flags = flags_of(w, b, rec.endgame_kind);
    rec.side_flags[WHITE] = side_flags_of(w, b);
    rec.side_flags[BLACK] = side_flags_of(b, w);
    rec.win_scale[WHITE] = static_cast<uint8_t>(win_scale_of(w, b));
    rec.win_scale[BLACK] = static_cast<uint8_t>(win_scale_of(b, w));
    // win_scale_of would leave 2 sixteenths for these level endings; they are overridden to
    // nothing.
    if (rec.endgame_kind == ENDGAME_KRKR || rec.endgame_kind == ENDGAME_KQKQ)
        rec.win_scale[WHITE] = rec.win_scale[BLACK] = SCALE_NONE;
    rec.phase = static_cast<int16_t>(phase_of(w, b));
    balance_of(w, b, rec);
    return rec;
}

bool recognize_draw(const board_rec& board, int thread) {
    material_rec m = material_probe(board, thread);
    if (!(m.flags & MATERIAL_MAY_DRAW)) return false;
    switch (m.endgame_kind) {
    case ENDGAME_KK:
    case ENDGAME_KBK:
    case ENDGAME_KKB:
    case ENDGAME_KNK:
    case ENDGAME_KKN:
        return true;
    case ENDGAME_KPK:
        return kpk_draw_for(board, WHITE);
    case ENDGAME_KKP:
        return kpk_draw_for(board, BLACK);
    // Bishops on squares of one colour cannot force mate; on opposite colours the position is not
    // claimed as a draw.
    case ENDGAME_KBKB:
        return square_colour(board.piece_list[WHITE][1]) ==
               square_colour(board.piece_list[BLACK][1]);
    case ENDGAME_KBPK:
        return kbpk_draw_for(board, WHITE);
    case ENDGAME_KKBP:
        return kbpk_draw_for(board, BLACK);
    default:
        return false;
    }
}

namespace {

bool beside(int a, int b) { return a == b - 1 || a == b + 1; }
bool diagonally_behind(int king, int pawn) {
    return king == pawn - STEP_UP + 1 || king == pawn - STEP_UP - 1;
}

// What is left when no placement rule applies: only rook pawns draw, when the
// defender reaches the corner or is boxed in front of the attacker's king.
bool kpk_general(int pawn, int strong, int weak) {
    if (square_file(pawn) != FILE_A) return false;
    if (square_distance(weak, A8) <= 1) return true;
    // A pawn on the second row can step two squares, so it counts as standing on the third:
    // against a pawn on a2 with its king on the a-file, a defender on c4 draws but one on c3 is
    // not recognised.
    int pawn_row = square_row(pawn) == ROW_SECOND ? ROW_THIRD : square_row(pawn);
    return square_file(strong) == FILE_A && square_file(weak) == FILE_C &&
           square_row(weak) > pawn_row;
}

} // namespace

// Tests the defender's placement first, then the attacking king's, and falls back to the rook-pawn
// rules. False means no rule recognised a draw, not that the position is won.
bool kpk_is_draw(int pawn, int strong, int weak, int side) {
    int row = square_row(pawn);
    if (weak == pawn + STEP_UP) {
        if (row <= ROW_SIXTH) return true;
        // Pawn d7, kings c6 and d8: the strong side to move must stalemate or drop the pawn, while
        // the defender to move has to play Ke7 and Kc7 wins. So the result turns on the side to
        // move, and rook pawns still need the general test because there the defender is
        // stalemated instead.
        bool behind = diagonally_behind(strong, pawn);
        if (side == WHITE) return behind || kpk_general(pawn, strong, weak);
        return !behind || kpk_general(pawn, strong, weak);
    }
    if (weak == pawn + 2 * STEP_UP) {
        if (row <= ROW_FIFTH) return true;
        // Only a pawn on the sixth gets this far. With kings c6 and d8 and a pawn on d6, the
        // strong side to move wins by d7; the defender to move holds.
        if (side == BLACK) return true;
        return !beside(strong, pawn) || kpk_general(pawn, strong, weak);
    }
    if (beside(strong, pawn)) {
        // The kings face each other with one square between and the strong side must give way, so
        // the defender keeps the opposition.
        if (weak == strong + 2 * STEP_UP && side == WHITE) return true;
        return kpk_general(pawn, strong, weak);
    }
    if (strong >= pawn + STEP_UP - 1 && strong <= pawn + STEP_UP + 1) {
        // The attacking king is on one of the three squares ahead of its pawn. Opposition saves
        // the defender only up to the fourth row; from the fifth, a king in front wins whoever
        // moves.
        if (row <= ROW_FOURTH && weak == strong + 2 * STEP_UP && side == WHITE) return true;
        return kpk_general(pawn, strong, weak);
    }
    return kpk_general(pawn, strong, weak);
}

// The bishop must not control the promotion corner: a1 and a8 differ in colour, so a bishop
// matching a1 can never cover a8. Mirroring an h-pawn flips the bishop's square colour as well, so
// the test still holds.
bool kbpk_is_draw(int pawn, int bishop, int weak) {
    return square_file(pawn) == FILE_A && square_distance(weak, A8) <= 1 &&
           square_colour(bishop) == square_colour(A1);
}
