#include "eval/weights.h"

#include "core/options.h"

#include <initializer_list>

int material_weight = WEIGHT_ONE;
int pawn_structure_weight = WEIGHT_ONE;
int pst_weight = WEIGHT_ONE;
int piece_activity_weight = WEIGHT_ONE;
int king_safety_weight = WEIGHT_ONE;
int passed_pawn_weight = WEIGHT_ONE;
int exchange_bonus = EXCHANGE_BONUS_DEFAULT;
bool lazy_eval = true;
int lazy_eval_margin = LAZY_EVAL_MARGIN_DEFAULT;
bool shelter_variant = false;

namespace {

// clang-format off
constexpr int p_file[8] = {-3, -1, 0, 1, 1, 0, -1, -3};
constexpr int n_line[8] = {-4, -2, 0, 1, 1, 0, -2, -4};
// Added to the knight's opening score on top of n_line, which serves both file and rank; it shifts
// the best squares forward.
constexpr int n_rank[8] = {-2, -1, 0, 1, 2, 3, 2, 1};
constexpr int b_line[8] = {-3, -1, 0, 1, 1, 0, -1, -3};
constexpr int r_file[8] = {-2, -1, 0, 1, 1, 0, -1, -2};
constexpr int q_line[8] = {-3, -1, 0, 1, 1, 0, -1, -3};
constexpr int k_line[8] = {-3, -1, 0, 1, 1, 0, -1, -3};
// Opening only: the corners and wings beat the centre, and k_rank makes each step forward from the
// first rank cost more. In the endgame k_line reverses this and draws the king to the centre.
constexpr int k_file[8] = {3, 4, 2, 0, 0, 2, 4, 3};
constexpr int k_rank[8] = {1, 0, -2, -3, -4, -5, -6, -7};
// clang-format on

constexpr int MIRROR_RANKS = 56; // 64-index XOR that mirrors a square across the middle

// White's rows before weighting, with int precision.
struct raw_rows {
    // Indexed by piece type, without colour, then White's 64-index and phase.
    int value[KIND_COUNT / 2][PLAYING_SQUARES][PHASE_COUNT];
};

// The endgame entries stay 0. In the opening D4 gets 5 * 1 + 20 = 25, D3 gets 15 and A4 gets -15.
void raw_pawn(raw_rows& rows) {
    for (int s = 0; s < PLAYING_SQUARES; s++)
        rows.value[PAWN_TYPE][s][PHASE_OPENING] = 5 * p_file[s & 7];
    for (int sq : {D3, E3, D5, E5}) rows.value[PAWN_TYPE][to_index(sq)][PHASE_OPENING] += 10;
    for (int sq : {D4, E4}) rows.value[PAWN_TYPE][to_index(sq)][PHASE_OPENING] += 20;
}

// Rook endgame entries are not written and rely on the caller's zeroed rows.
void raw_pieces(raw_rows& rows) {
    for (int s = 0; s < PLAYING_SQUARES; s++) {
        int f = s & 7, r = s >> 3;
        auto& n = rows.value[KNIGHT_TYPE][s];
        n[PHASE_OPENING] = 5 * n_line[f] + 5 * n_line[r] + 5 * n_rank[r];
        n[PHASE_ENDGAME] = 5 * n_line[f] + 5 * n_line[r];
        auto& b = rows.value[BISHOP_TYPE][s];
        b[PHASE_OPENING] = 2 * b_line[f] + 2 * b_line[r];
        b[PHASE_ENDGAME] = 3 * b_line[f] + 3 * b_line[r];
        if (r == 0) b[PHASE_OPENING] -= 10;
        // The two long diagonals. A1 is also on the first rank, so it comes to -6 - 6 - 10 + 4 =
        // -18.
        if (f == r || f + r == 7) b[PHASE_OPENING] += 4;
        rows.value[ROOK_TYPE][s][PHASE_OPENING] = 3 * r_file[f];
        auto& q = rows.value[QUEEN_TYPE][s];
        q[PHASE_OPENING] = r == 0 ? -5 : 0;
        q[PHASE_ENDGAME] = 4 * q_line[f] + 4 * q_line[r];
        auto& k = rows.value[KING_TYPE][s];
        // G1 gets 10 * 4 + 10 * 1 = 50 and E1 only 10, which favours a castled king.
        k[PHASE_OPENING] = 10 * k_file[f] + 10 * k_rank[r];
        k[PHASE_ENDGAME] = 12 * k_line[f] + 12 * k_line[r];
    }
    // Has to follow the loop, which assigns these entries. A knight in the far corner has just two
    // exits; A8 drops from -35 to -135.
    rows.value[KNIGHT_TYPE][to_index(A8)][PHASE_OPENING] -= 100;
    rows.value[KNIGHT_TYPE][to_index(H8)][PHASE_OPENING] -= 100;
}

} // namespace

// The added 50 rounds to nearest for percentages from 0 up: 35 gives (8960 + 50) / 100 = 90. The
// product is formed in long long so that it cannot overflow an int.
int weight_scale(int percent) {
    return static_cast<int>((static_cast<long long>(percent) * WEIGHT_ONE + 50) / 100);
}

void weights_read_pawn_structure() { pawn_structure_weight = weight_scale(options.pawn_structure); }

void weights_read_material() {
    material_weight = weight_scale(options.material);
    exchange_bonus = options.exchange_bonus;
}

void weights_read_remaining() {
    piece_activity_weight = weight_scale(options.piece_activity);
    king_safety_weight = weight_scale(options.king_safety);
    passed_pawn_weight = weight_scale(options.passed_pawns);
    lazy_eval = options.lazy_eval;
    lazy_eval_margin = options.lazy_eval_margin;
    shelter_variant = options.king_safety_variant;
}

void read_eval_weights() {
    weights_read_pawn_structure();
    weights_read_material();
    pst_weight = weight_scale(options.piece_square_activity);
    weights_read_remaining();
}

void weights_load() {
    weights_read_pawn_structure();
    weights_read_material();
    pst_build();
    weights_read_remaining();
}

void pst_build() {
    pst_weight = weight_scale(options.piece_square_activity);
    int pawn_weight = weight_scale(options.pawn_structure);
    int king_opening_weight = weight_scale(options.king_safety);

    raw_rows rows = {};
    raw_pawn(rows);
    raw_pieces(rows);
    for (int type = PAWN_TYPE; type <= KING_TYPE; type++)
        for (int s = 0; s < PLAYING_SQUARES; s++)
            for (int phase = 0; phase < PHASE_COUNT; phase++) {
                int weight = type == PAWN_TYPE                             ? pawn_weight
                             : type == KING_TYPE && phase == PHASE_OPENING ? king_opening_weight
                                                                           : pst_weight;
                int white = apply_weight(rows.value[type][s][phase], weight);
                // Values beyond 16 bits only come from absurd weights; they wrap.
                pst_table[2 * type][s][phase] = static_cast<int16_t>(white);
                pst_table[2 * type + 1][s ^ MIRROR_RANKS][phase] = static_cast<int16_t>(-white);
            }
}
