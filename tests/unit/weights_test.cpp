// Evaluation weights from the options and the piece-square table.
#include "eval/weights.h"

#include "board_support.h"
#include "search/search.h"
#include "shell/uci.h"

namespace {

// Checks how option texts become evaluation weights and how those weights shape the piece-square
// table. Options, weights and table are globals that outlive a test, so the fixture puts all three
// back to defaults before and after each one. The tests then change options with option_put, which
// by itself leaves weights and table as they were, and call read_eval_weights, pst_build or
// refresh_eval_settings to carry the change through.
struct WeightsTest : BoardTest {
    void SetUp() override {
        // The options come first because both following calls derive their results from them.
        options_reset();
        read_eval_weights();
        pst_build();
    }
    void TearDown() override { SetUp(); }
};

int pst(int code, int sq, int phase) { return pst_value(code, sq, phase); }

} // namespace

TEST_F(WeightsTest, WeightScale) {
    struct row {
        int percent, factor;
    } rows[] = {{0, 0}, {1, 3}, {50, 128}, {100, 256}, {400, 1024}, {2, 5}, {-1, -2}, {-100, -255}};
    // The rows fit (percent * 256 + 50) / 100 truncated toward zero: 1 gives 306 / 100 = 3, while
    // -100 gives -25550 / 100 = -255, so negative percentages are not exact mirrors of positive
    // ones.
    for (const row& r : rows) EXPECT_EQ(weight_scale(r.percent), r.factor) << r.percent;
    EXPECT_EQ(apply_weight(-3, 128), -1); // truncates toward zero
    EXPECT_EQ(apply_weight(25, 3), 0);
}

TEST_F(WeightsTest, DefaultTableValues) {
    struct row {
        int code, sq, opening, endgame;
    } rows[] = {
        {W_KNIGHT, E4, 15, 10},  {W_KNIGHT, A8, -135, -40}, {W_KNIGHT, H8, -135, -40},
        {W_KING, G1, 50, -48},   {W_PAWN, D4, 25, 0},       {B_PAWN, D5, -25, 0},
        {W_PAWN, E3, 15, 0},     {W_PAWN, A2, -15, 0},      {W_BISHOP, A1, -18, -18},
        {W_BISHOP, D4, 8, 6},    {W_BISHOP, C1, -16, -9},   {W_BISHOP, B2, 0, -6},
        {W_ROOK, D7, 3, 0},      {W_ROOK, A1, -6, 0},       {W_QUEEN, D1, -5, -8},
        {W_QUEEN, E5, 0, 8},     {B_KING, G8, -50, 48},     {W_KING, E8, -70, -24},
        {B_KNIGHT, A1, 135, 40}, {W_PAWN, D5, 15, 0},
    };
    // Values are from White's view, so a black piece has the negated value of its white twin on
    // the rank-mirrored square: the pawn on D4 gives 25, the one on D5 gives -25.
    for (const row& r : rows) {
        EXPECT_EQ(pst(r.code, r.sq, PHASE_OPENING), r.opening) << r.code << " " << r.sq;
        EXPECT_EQ(pst(r.code, r.sq, PHASE_ENDGAME), r.endgame) << r.code << " " << r.sq;
    }
}

TEST_F(WeightsTest, BlackMirrorsWhiteWithTheSignChanged) {
    for (const char* percent : {"100", "37", "250"}) {
        option_set(OPT_PIECE_SQUARE_ACTIVITY, percent);
        option_set(OPT_KING_SAFETY, percent);
        option_set(OPT_PAWN_STRUCTURE, percent);
        pst_build();
        for (int white = 0; white < KIND_COUNT; white += 2)
            for (int s = 0; s < PLAYING_SQUARES; s++)
                for (int phase = 0; phase < PHASE_COUNT; phase++)
                    ASSERT_EQ(pst_table[white][s][phase] + pst_table[white + 1][s ^ 56][phase], 0)
                        << white << " " << s << " " << percent;
    }
}

TEST_F(WeightsTest, EachOptionScalesItsRows) {
    option_set(OPT_PIECE_SQUARE_ACTIVITY, "50");
    pst_build();
    EXPECT_EQ(pst_weight, 128);
    EXPECT_EQ(pst(W_KNIGHT, A8, PHASE_OPENING), -67); // -135 * 128 / 256, toward zero
    EXPECT_EQ(pst(W_KNIGHT, E4, PHASE_ENDGAME), 5);
    EXPECT_EQ(pst(W_BISHOP, A1, PHASE_OPENING), -9);
    EXPECT_EQ(pst(W_QUEEN, D1, PHASE_ENDGAME), -4);
    EXPECT_EQ(pst(W_KING, G1, PHASE_ENDGAME), -24);
    EXPECT_EQ(pst(W_KING, G1, PHASE_OPENING), 50); // "King Safety" governs the king's opening
    EXPECT_EQ(pst(W_PAWN, D4, PHASE_OPENING), 25); // "Pawn Structure" governs the pawns

    options_reset();
    option_set(OPT_PAWN_STRUCTURE, "1");
    option_set(OPT_KING_SAFETY, "200");
    pst_build();
    EXPECT_EQ(pst(W_PAWN, D4, PHASE_OPENING), 0); // 25 * 3 / 256
    EXPECT_EQ(pst(W_KING, G1, PHASE_OPENING), 100);
    EXPECT_EQ(pst(W_KING, G1, PHASE_ENDGAME), -48);
    EXPECT_EQ(pst(W_KNIGHT, E4, PHASE_OPENING), 15);
}

TEST_F(WeightsTest, ReadersFollowTheOptions) {
    option_set(OPT_MATERIAL, "0");
    option_set(OPT_OSTRA_EXCHANGE_BONUS, "35");
    option_set(OPT_PAWN_STRUCTURE, "400");
    option_set(OPT_PIECE_ACTIVITY, "50");
    option_set(OPT_KING_SAFETY, "1");
    option_set(OPT_PASSED_PAWNS, "abc"); // not a number: 0
    option_set(OPT_OSTRA_LAZY_EVAL, "no");
    option_set(OPT_OSTRA_LAZY_EVAL_MARGIN, "321");
    option_set(OPT_OSTRA_KING_SAFETY, "YES");
    option_set(OPT_PIECE_SQUARE_ACTIVITY, "99999999999"); // far out of range: clamped, no overflow
    read_eval_weights();
    EXPECT_EQ(material_weight, 0);
    EXPECT_EQ(exchange_bonus, 35);
    EXPECT_EQ(pawn_structure_weight, 1024);
    EXPECT_EQ(piece_activity_weight, 128);
    EXPECT_EQ(king_safety_weight, 3);
    EXPECT_EQ(passed_pawn_weight, 0);
    EXPECT_FALSE(lazy_eval);
    EXPECT_EQ(lazy_eval_margin, 321);
    EXPECT_TRUE(shelter_variant);
    EXPECT_EQ(pst_weight, weight_scale(400)); // the top of its range
}

// After any accepted "setoption" the command loop rereads every weight and
// rebuilds the table, whatever the option; the global board's sums follow.
TEST_F(WeightsTest, SetoptionRefreshRebuildsTheTable) {
    board_from_fen(global_board, "4k3/8/8/8/4N3/8/8/4K3 w - - 0 1");
    option_set(OPT_PIECE_SQUARE_ACTIVITY, "200");
    option_set(OPT_MATERIAL, "400");
    option_set(OPT_HASH, "32");
    refresh_eval_settings();
    EXPECT_EQ(material_weight, 1024);
    EXPECT_EQ(pst(W_KNIGHT, E4, PHASE_OPENING), 30);
    EXPECT_EQ(global_board.pst_opening, 30);
    EXPECT_TRUE(board_is_ok(global_board));
    pst_table[0][0][0] = 1234; // a stray value goes when an unrelated option is set
    option_set(OPT_MULTIPV, "3");
    refresh_eval_settings();
    EXPECT_EQ(pst_table[0][0][0], -15);
}
