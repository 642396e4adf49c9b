// Material records and draw rules, pawn records, and the evaluation driver.
#include "eval_fixture.h"

#include "eval/material.h"
#include "eval/pawns.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

const char* const START = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
const char* const START_BLACK = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1";

using MaterialTest = EvalFixture;
using PawnTest = EvalFixture;
using EvaluateTest = EvalFixture;

struct material_row {
    const char* fen;
    int kind, flags, side_white, side_black, scale_white, scale_black, phase, opening, endgame;
};

} // namespace

TEST_F(MaterialTest, RecordsOfTypicalConfigurations) {
    const material_row rows[] = {
        {START, 0, 0, 8, 8, 16, 16, 0, 0, 0},
        // KRPKR: Black can give its rook for the pawn and still leaves White 2 up.
        {"r3k3/8/8/8/8/8/4P3/R3K3 w - - 0 1", 24, 0, 0, 0, 16, 2, 213, 70, 90},
        {"4k3/8/8/8/8/8/8/1N2K1N1 w - - 0 1", 0, 0, 0, 0, 0, 2, 235, 650, 630},
        // A pawn for the knights to play against; the exchange bonus goes to White.
        {"4k3/4p3/8/8/8/8/8/1N2K1N1 w - - 0 1", 0, 0, 0, 3, 1, 8, 235, 600, 560},
        {"4k2r/8/8/8/8/8/8/R3K3 w - - 0 1", 11, 0, 0, 0, 0, 0, 213, 0, 0},
        {"3qk3/8/8/8/8/8/8/3QK3 w - - 0 1", 8, 0, 0, 0, 0, 0, 171, 0, 0},
        // Rook against knight and two pawns: exchange bonus 20 for the rook.
        {"4k3/4pp2/8/3n4/8/8/8/R3K3 w - - 0 1", 0, 0, 0, 0, 2, 16, 224, 55, 25},
        {"2b1kb2/8/8/8/8/8/8/4K3 w - - 0 1", 0, 0, 0, 0, 2, 16, 235, -700, -700},
        {"2b1kb2/8/8/8/8/8/8/4KN2 w - - 0 1", 0, 0, 0, 0, 0, 8, 224, -375, -385},
        {"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", 6, 1, 1, 0, 16, 2, 256, 70, 90},
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", 1, 1, 0, 0, 2, 2, 256, 0, 0},
        {"4k3/8/8/8/8/8/8/4KB2 w - - 0 1", 2, 1, 0, 0, 0, 2, 245, 325, 315},
        {"4kb2/8/8/8/8/8/8/4KB2 w - - 0 1", 14, 3, 0, 0, 0, 0, 235, 0, 0},
        {"4kn2/8/8/8/8/8/8/4KN2 w - - 0 1", 19, 0, 0, 0, 0, 0, 235, 0, 0},
        {"4k3/8/8/8/8/8/4P3/4KB2 w - - 0 1", 17, 1, 1, 0, 16, 2, 245, 395, 405},
        {"4k3/7p/8/8/8/8/8/4KB2 w - - 0 1", 15, 0, 0, 3, 0, 8, 245, 275, 245},
        // One bishop each, pawn counts 2 and 1: opposite-bishop candidate.
        {"2b1k3/p7/8/8/8/8/PP6/2B1K3 w - - 0 1", 0, 2, 3, 3, 16, 4, 235, 70, 90},
        {"2b1k3/8/8/8/8/8/PPP5/2B1K3 w - - 0 1", 0, 0, 3, 0, 16, 0, 235, 210, 270},
        {"4k3/8/8/8/8/8/4P3/4KN1b w - - 0 1", 0, 0, 4, 0, 4, 0, 235, 70, 90},
        {"4k3/8/8/8/8/8/4P3/r3K3 w - - 0 1", 13, 0, 3, 0, 8, 16, 235, -450, -430},
        {"r3k3/8/8/8/8/8/4P3/R3K2R w - - 0 1", 0, 0, 0, 0, 16, 2, 192, 570, 590},
    };
    for (const material_row& r : rows) {
        material_rec m = material_compute(set(r.fen));
        SCOPED_TRACE(r.fen);
        EXPECT_EQ(m.endgame_kind, r.kind);
        EXPECT_EQ(m.flags, r.flags);
        EXPECT_EQ(m.side_flags[WHITE], r.side_white);
        EXPECT_EQ(m.side_flags[BLACK], r.side_black);
        EXPECT_EQ(m.win_scale[WHITE], r.scale_white);
        EXPECT_EQ(m.win_scale[BLACK], r.scale_black);
        EXPECT_EQ(m.phase, r.phase);
        EXPECT_EQ(m.opening, r.opening);
        EXPECT_EQ(m.endgame, r.endgame);
    }
}

TEST_F(MaterialTest, EndgameKindsOfEveryCode) {
    struct row {
        const char* fen;
        int kind;
    };
    const row rows[] = {
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", 1},
        {"4k3/8/8/8/8/8/8/4KB2 w - - 0 1", 2},
        {"4kb2/8/8/8/8/8/8/4K3 w - - 0 1", 3},
        {"4k3/8/8/8/8/8/8/4KN2 w - - 0 1", 4},
        {"4kn2/8/8/8/8/8/8/4K3 w - - 0 1", 5},
        {"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", 6},
        {"4k3/4p3/8/8/8/8/8/4K3 w - - 0 1", 7},
        {"3qk3/8/8/8/8/8/8/3QK3 w - - 0 1", 8},
        {"4k3/4p3/8/8/8/8/8/3QK3 w - - 0 1", 9},
        {"3qk3/8/8/8/8/8/4P3/4K3 w - - 0 1", 10},
        {"4k2r/8/8/8/8/8/8/R3K3 w - - 0 1", 11},
        {"4k3/4p3/8/8/8/8/8/R3K3 w - - 0 1", 12},
        {"r3k3/8/8/8/8/8/4P3/4K3 w - - 0 1", 13},
        {"4kb2/8/8/8/8/8/8/4KB2 w - - 0 1", 14},
        {"4k3/4p3/8/8/8/8/8/4KB2 w - - 0 1", 15},
        {"4kb2/8/8/8/8/8/4P3/4K3 w - - 0 1", 16},
        {"4k3/8/8/8/8/8/4P3/4KB2 w - - 0 1", 17},
        {"4kb2/4p3/8/8/8/8/8/4K3 w - - 0 1", 18},
        {"4kn2/8/8/8/8/8/8/4KN2 w - - 0 1", 19},
        {"4k3/4p3/8/8/8/8/8/4KN2 w - - 0 1", 20},
        {"4kn2/8/8/8/8/8/4P3/4K3 w - - 0 1", 21},
        {"4k3/8/8/8/8/8/4P3/4KN2 w - - 0 1", 22},
        {"4kn2/4p3/8/8/8/8/8/4K3 w - - 0 1", 23},
        {"r3k3/8/8/8/8/8/4P3/R3K3 w - - 0 1", 24},
        {"r3k3/4p3/8/8/8/8/8/R3K3 w - - 0 1", 25},
        {"4kb2/8/8/8/8/8/4P3/4KB2 w - - 0 1", 26},
        {"4kb2/4p3/8/8/8/8/8/4KB2 w - - 0 1", 27},
        // Not in the list: two men that are not one of the pairs, or a third man.
        {"4kb2/8/8/8/8/8/8/4KN2 w - - 0 1", 0},
        {"4k3/4pp2/8/8/8/8/8/4K3 w - - 0 1", 0},
        {"4k3/8/8/8/8/8/4P3/R3K3 w - - 0 1", 0},
        {"4kb2/8/8/8/8/8/4P3/4KN2 w - - 0 1", 0},
        {"4k3/4pp2/8/8/8/8/8/R3K3 w - - 0 1", 0},
    };
    for (const row& r : rows) EXPECT_EQ(material_compute(set(r.fen)).endgame_kind, r.kind) << r.fen;
}

TEST_F(MaterialTest, WeightsScaleTheStoredValuesTruncatingTowardZero) {
    struct row {
        const char* material;
        const char* exchange;
        const char* fen;
        int opening, endgame;
    };
    const row rows[] = {
        {"50", "20", "4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", 35, 45},
        {"50", "20", "4k3/4p3/8/8/8/8/8/4K3 w - - 0 1", -35, -45},
        // Factor 3: -70 * 3 / 256 is -0.8, stored as 0 (not -1).
        {"1", "20", "4k3/4p3/8/8/8/8/8/4K3 w - - 0 1", 0, -1},
        {"0", "20", START, 0, 0},
        {"400", "20", "4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", 280, 360},
        {"100", "0", "4k3/4pp2/8/3n4/8/8/8/R3K3 w - - 0 1", 35, 5},
        {"100", "20", "r3k3/8/8/8/3N4/8/5PP1/4K3 w - - 0 1", -55, -25},
        // Ten queens at 400%: saturated at the 16-bit limit instead of wrapping.
        {"400", "20", "kb6/pp6/8/8/8/QQQQ4/QQQQ4/QQ2K3 w - - 0 1", INT16_MAX, INT16_MAX},
    };
    for (const row& r : rows) {
        set_option(OPT_MATERIAL, r.material);
        set_option(OPT_OSTRA_EXCHANGE_BONUS, r.exchange);
        material_rec m = material_compute(set(r.fen));
        EXPECT_EQ(m.opening, r.opening) << r.material << " " << r.fen;
        EXPECT_EQ(m.endgame, r.endgame) << r.material << " " << r.fen;
    }
}

TEST_F(MaterialTest, RecognizedDraws) {
    struct row {
        const char* fen;
        bool draw;
    };
    const row rows[] = {
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", true},
        {"4k3/8/8/8/8/8/8/4KN2 b - - 0 1", true},
        {"4kb2/8/8/8/8/8/8/4K3 w - - 0 1", true},
        {"4k3/8/8/8/8/8/8/4KR2 w - - 0 1", false},
        {"4kn2/8/8/8/8/8/8/4KN2 w - - 0 1", false},
        {"4kb2/8/8/8/8/8/8/2B1K3 w - - 0 1", true},   // both bishops on dark squares
        {"2b1k3/8/8/8/8/8/8/2B1K3 w - - 0 1", false}, // opposite colours
        // KPK: defender in front of a pawn on the fifth rank, whoever moves.
        {"8/8/4k3/4P3/4K3/8/8/8 w - - 0 1", true},
        {"8/8/4k3/4P3/4K3/8/8/8 b - - 0 1", true},
        // Pawn on the seventh, defender in front, attacker diagonally behind: only
        // the attacker to move cannot win.
        {"4k3/4P3/3K4/8/8/8/8/8 w - - 0 1", true},
        {"4k3/4P3/3K4/8/8/8/8/8 b - - 0 1", false},
        // Attacker directly behind: the defender to move is stalemated.
        {"4k3/4P3/4K3/8/8/8/8/8 w - - 0 1", false},
        {"4k3/4P3/4K3/8/8/8/8/8 b - - 0 1", true},
        // The same for Black's pawn.
        {"8/8/8/8/8/3k4/4p3/4K3 b - - 0 1", true},
        {"8/8/8/8/8/3k4/4p3/4K3 w - - 0 1", false},
        {"8/8/4k3/8/4P3/8/8/4K3 w - - 0 1", true}, // defender two squares in front
        {"8/8/8/3k4/8/3KP3/8/8 w - - 0 1", true},  // attacker beside, opposition
        {"8/8/8/3k4/8/3KP3/8/8 b - - 0 1", false},
        {"8/8/8/3k4/8/3K4/4P3/8 w - - 0 1", true}, // attacker in front, opposition
        {"8/8/8/3k4/8/3K4/4P3/8 b - - 0 1", false},
        {"8/8/8/8/8/8/4P3/4K2k w - - 0 1", false},
        // Rook pawns: the corner, and the defender boxing in the attacker's king.
        {"k7/8/8/8/8/8/P7/K7 w - - 0 1", true},
        {"7k/8/8/8/8/8/7P/7K w - - 0 1", true},
        {"8/8/2k5/8/K7/P7/8/8 w - - 0 1", true},
        {"8/8/8/8/K1k5/8/P7/8 w - - 0 1", true},
        {"8/8/8/8/K7/2k5/P7/8 w - - 0 1", false}, // a2 counts as a3: c3 is not above
        // KBPK: rook pawn with the bishop that does not control the corner.
        {"7k/8/8/8/8/8/7P/5B1K w - - 0 1", true},
        {"7k/8/8/8/8/8/7P/4B2K w - - 0 1", false},
        {"8/8/8/8/4k3/8/7P/5B1K w - - 0 1", false},
        {"4k3/8/8/8/5b2/7p/8/7K w - - 0 1", true},
        {"4k3/8/8/8/4b3/7p/8/7K w - - 0 1", false},
    };
    for (const row& r : rows) EXPECT_EQ(recognize_draw(set(r.fen), 0), r.draw) << r.fen;
}

namespace {

struct pawn_row {
    const char* fen;
    int opening, endgame, flags_white, flags_black, passed_white, passed_black, lone_white,
        lone_black;
};

void expect_pawn_record(const pawn_rec& p, const pawn_row& r) {
    SCOPED_TRACE(r.fen);
    EXPECT_EQ(p.opening, r.opening);
    EXPECT_EQ(p.endgame, r.endgame);
    EXPECT_EQ(p.pawn_flags[WHITE], r.flags_white);
    EXPECT_EQ(p.pawn_flags[BLACK], r.flags_black);
    EXPECT_EQ(p.passed_files[WHITE], r.passed_white);
    EXPECT_EQ(p.passed_files[BLACK], r.passed_black);
    EXPECT_EQ(p.lone_file_square[WHITE], r.lone_white);
    EXPECT_EQ(p.lone_file_square[BLACK], r.lone_black);
}

// a2 isolated behind a3; a3 doubled, isolated, open and passed; h7 isolated,
// open and passed.
const pawn_row rook_pawns = {"4k3/7p/8/8/8/P7/P7/4K3 w - - 0 1", -20, -40, 1, 1, 1, 128, 100, 91};

} // namespace

TEST_F(PawnTest, RecordsOfPawnStructures) {
    const pawn_row rows[] = {
        {START, 0, 0, 1, 1, 0, 0, 0, 0},
        rook_pawns,
        {"4k3/p7/p7/8/8/8/7P/4K3 w - - 0 1", 20, 40, 1, 1, 128, 1, 91, 100},
        // e4 is a candidate (10/20); d5 and f5 are isolated behind White pawns.
        {"4k3/8/8/3p1p2/4P3/3P1P2/8/4K3 w - - 0 1", 30, 60, 0, 0, 0, 0, 0, 0},
        // c2 backward and open (d4 guards c3); d4 isolated and closed.
        {"4k3/8/8/8/3p4/3P4/2P5/4K3 w - - 0 1", -6, 10, 1, 0, 0, 0, 0, 0},
        // a2 backward: b4 is two ranks ahead and b5 guards a4; b5 isolated.
        {"4k3/8/8/1p6/1P6/8/P7/4K3 w - - 0 1", -6, 10, 1, 0, 0, 0, 0, 0},
        // a2 with b3 beside and ahead: not backward; both passed.
        {"4k3/8/8/8/8/1P6/P7/4K3 w - - 0 1", 0, 0, 1, 0, 3, 0, 0, 0},
        // Two pawns on one file: the front one is noted, unless an enemy pawn on a
        // neighbour file stands above the rear one.
        {"4k3/8/8/8/1P6/1P6/8/4K3 w - - 0 1", -40, -60, 0, 0, 2, 0, 117, 0},
        {"4k3/8/2p5/8/1P6/1P6/8/4K3 w - - 0 1", -20, -40, 0, 0, 0, 0, 0, 0},
    };
    for (const pawn_row& r : rows) expect_pawn_record(pawn_compute(set(r.fen)), r);
}

TEST_F(PawnTest, WeightZeroKeepsEverythingButTheScore) {
    set_option(OPT_PAWN_STRUCTURE, "0");
    pawn_row zero = rook_pawns;
    zero.opening = zero.endgame = 0;
    expect_pawn_record(pawn_compute(set(rook_pawns.fen)), zero);
}

TEST_F(EvaluateTest, ProbesOfTwoThreadsAgreeAndStayInTheirOwnTables) {
    ASSERT_NE(material_tables[0].entries, material_tables[1].entries);
    ASSERT_NE(pawn_tables[0].entries, pawn_tables[1].entries);
    set(START);
    material_rec m0 = material_probe(board, 0);
    pawn_rec p0 = pawn_probe(board, 0);
    auto all_zero = [](const void* memory, size_t size) {
        const unsigned char* bytes = static_cast<const unsigned char*>(memory);
        for (size_t i = 0; i < size; i++)
            if (bytes[i] != 0) return false;
        return true;
    };
    EXPECT_TRUE(all_zero(material_tables[1].entries, MATERIAL_TABLE_SIZE * sizeof(material_rec)));
    EXPECT_TRUE(all_zero(pawn_tables[1].entries, PAWN_TABLE_SIZE * sizeof(pawn_rec)));

    material_rec m1 = material_probe(board, 1);
    pawn_rec p1 = pawn_probe(board, 1);
    EXPECT_EQ(memcmp(&m0, &m1, sizeof m0), 0);
    EXPECT_EQ(memcmp(&p0, &p1, sizeof p0), 0);
    EXPECT_EQ(m0.key_check, static_cast<uint32_t>(board.material_key >> 32));
    EXPECT_EQ(p0.key_check, static_cast<uint32_t>(board.pawn_key >> 32));

    // A hit returns the stored record, also when the weights have changed since.
    option_set(OPT_MATERIAL, "50");
    weights_read_material(); // the tables stay as they are
    EXPECT_EQ(memcmp(&m0, &material_tables[0].entries[board.material_key & material_tables[0].mask],
                     sizeof m0),
              0);
    material_rec again = material_probe(board, 0);
    EXPECT_EQ(memcmp(&m0, &again, sizeof m0), 0);
}

TEST_F(EvaluateTest, StartPositionIsTheTempoForEitherSide) {
    EXPECT_EQ(eval_of(START), 20);
    EXPECT_EQ(eval_of(START_BLACK), 20);
}

TEST_F(EvaluateTest, BothScalesZeroIsExactlyADraw) {
    for (const char* fen : {"4k2r/8/8/8/8/8/8/R3K3 w - - 0 1", "4k2r/8/8/8/8/8/8/R3K3 b - - 0 1",
                            "7r/8/8/8/8/3k4/R7/7K w - - 0 1", "3qk3/8/8/8/8/8/8/3QK3 w - - 0 1",
                            "q3k3/8/8/8/8/8/8/4K2Q b - - 0 1"})
        EXPECT_EQ(eval_of(fen), 0) << fen;
}

TEST_F(EvaluateTest, WinScaleTruncatesTowardZeroForTheSideAhead) {
    struct row {
        int v, white, black, scaled;
    };
    const row rows[] = {{-37, 16, 8, -18}, {37, 8, 16, 18}, {-37, 0, 16, -37},
                        {37, 16, 0, 37},   {15, 1, 16, 0},  {0, 0, 0, 0}};
    for (const row& r : rows) {
        const int scale[2] = {r.white, r.black};
        EXPECT_EQ(apply_win_scale(r.v, scale), r.scaled) << r.v << " " << r.white << " " << r.black;
    }
}

TEST_F(EvaluateTest, OppositeBishopsHalveOnlyFullScales) {
    eval_trace trace;
    evaluate_traced(set("2b1k3/p7/8/8/8/8/PP6/2B1K3 w - - 0 1"), 0, trace);
    EXPECT_EQ(trace.win_scale[WHITE], 8);
    EXPECT_EQ(trace.win_scale[BLACK], 4);
    evaluate_traced(set("4kb2/p7/8/8/8/8/PP6/2B1K3 w - - 0 1"), 0, trace);
    EXPECT_EQ(trace.win_scale[WHITE], 16);
    EXPECT_EQ(trace.win_scale[BLACK], 4);
}

TEST_F(EvaluateTest, ValuesAreClampedBelowTheMateRange) {
    set_option(OPT_MATERIAL, "400");
    EXPECT_EQ(eval_of("kb6/pp6/8/8/8/QQQQ4/QQQQ4/QQ2K3 w - - 0 1"), EVAL_LIMIT);
    EXPECT_EQ(eval_of("kb6/pp6/8/8/8/QQQQ4/QQQQ4/QQ2K3 b - - 0 1"), -EVAL_LIMIT);
    EXPECT_EQ(eval_of("qqqq2k1/qqqq4/qq6/8/8/8/PP6/KB6 b - - 0 1"), EVAL_LIMIT);
}

namespace {

// Rook, bishop and two knights against bishop and three knights, no pawns: both
// win scales are 2, so the unscaled lazy value differs from the full one.
const char* const LAZY_FEN = "1nb1k1n1/8/5n2/8/8/8/8/RNB1K1N1 w - - 0 1";
const char* const LAZY_FEN_BLACK = "1nb1k1n1/8/5n2/8/8/8/8/RNB1K1N1 b - - 0 1";

// The value the lazy test looks at: the blend before the expensive terms.
int lazy_value(board_rec& b) {
    eval_trace trace;
    evaluate_traced(b, 0, trace);
    int opening = 0, endgame = 0;
    for (int t = TERM_MATERIAL; t <= TERM_PATTERNS; t++) {
        opening += trace.opening[t];
        endgame += trace.endgame[t];
    }
    int v = blend(opening, endgame, trace.material.phase);
    return b.turn == WHITE ? v : -v;
}

} // namespace

TEST_F(EvaluateTest, LazyExitExactlyAtTheMarginOutsideTheWindow) {
    const int margin = 200;
    for (const char* fen : {LAZY_FEN, LAZY_FEN_BLACK}) {
        board_rec& b = set(fen);
        int lazy = lazy_value(b);
        int full = evaluate(b, -WIDE, WIDE, 0);
        ASSERT_NE(lazy, full) << fen;
        EXPECT_EQ(evaluate(b, -WIDE, lazy - margin, 0), lazy) << fen;
        EXPECT_EQ(evaluate(b, -WIDE, lazy - margin + 1, 0), full) << fen;
        EXPECT_EQ(evaluate(b, lazy + margin, WIDE, 0), lazy) << fen;
        EXPECT_EQ(evaluate(b, lazy + margin - 1, WIDE, 0), full) << fen;
    }
    set_option(OPT_OSTRA_LAZY_EVAL_MARGIN, "0");
    board_rec& b = set(LAZY_FEN);
    int lazy = lazy_value(b);
    EXPECT_EQ(evaluate(b, lazy - 1, lazy, 0), lazy);
}

TEST_F(EvaluateTest, NoLazyExitWhenSwitchedOffOrWithFewPieces) {
    set_option(OPT_OSTRA_LAZY_EVAL, "false");
    board_rec& b = set(LAZY_FEN);
    int full = evaluate(b, -WIDE, WIDE, 0);
    EXPECT_EQ(evaluate(b, -WIDE, -WIDE + 1, 0), full);
    EXPECT_EQ(evaluate(b, WIDE - 1, WIDE, 0), full);

    set_option(OPT_OSTRA_LAZY_EVAL, "true");
    // Black has only two pieces besides its king; both win scales are 2.
    board_rec& few = set("rn2k3/8/8/8/8/8/8/RN2K1N1 w - - 0 1");
    full = evaluate(few, -WIDE, WIDE, 0);
    ASSERT_NE(lazy_value(few), full);
    EXPECT_EQ(evaluate(few, -WIDE, -WIDE + 1, 0), full);
    EXPECT_EQ(evaluate(few, WIDE - 1, WIDE, 0), full);
}

TEST_F(EvaluateTest, TraceAddsUpToTheFullValue) {
    for (const char* fen : {START, LAZY_FEN_BLACK, "4k3/7p/8/8/8/P7/P7/4K3 w - - 0 1",
                            "r3k3/8/8/8/8/8/4P3/R3K3 b - - 0 1"}) {
        board_rec& b = set(fen);
        eval_trace trace;
        int traced = evaluate_traced(b, 0, trace);
        EXPECT_EQ(traced, evaluate(b, -WIDE, WIDE, 0)) << fen;
        int opening = 0, endgame = 0;
        for (int t = 0; t < TERM_COUNT; t++) {
            opening += trace.opening[t];
            endgame += trace.endgame[t];
        }
        int v = apply_win_scale(blend(opening, endgame, trace.material.phase), trace.win_scale);
        EXPECT_EQ(b.turn == WHITE ? v : -v, traced) << fen;
    }
}

// The cache answers what evaluate answers for every window, in any order of
// calls: a lazy result stored first and a full one asked for later, and the
// other way round; after a clear, values follow changed weights.
TEST_F(EvaluateTest, CachedEvaluationAnswersAsEvaluateDoes) {
    const int margin = 200;
    for (const char* fen : {LAZY_FEN, LAZY_FEN_BLACK, START, "4k2r/8/8/8/8/8/8/R3K3 w - - 0 1"}) {
        for (bool lazy_first : {true, false}) {
            eval_cache_clear(0);
            board_rec& b = set(fen);
            int lazy = lazy_value(b);
            struct window {
                int alpha, beta;
            };
            const window wide = {-WIDE, WIDE}, below = {-WIDE, lazy - margin},
                         above = {lazy + margin, WIDE},
                         near = {lazy - margin + 1, lazy + margin - 1};
            std::vector<window> order = {below, wide, above, near, below};
            if (!lazy_first) order = {wide, below, near, above};
            for (const window& w : order)
                EXPECT_EQ(evaluate_cached(b, w.alpha, w.beta, 0), evaluate(b, w.alpha, w.beta, 0))
                    << fen << " " << w.alpha << " " << w.beta;
        }
    }
    board_rec& b = set(LAZY_FEN);
    eval_cache_clear(0);
    int before = evaluate_cached(b, -WIDE, WIDE, 0);
    set_option(OPT_PIECE_ACTIVITY, "300");
    eval_cache_clear(0);
    set(LAZY_FEN);
    int after = evaluate_cached(b, -WIDE, WIDE, 0);
    EXPECT_NE(after, before);
    EXPECT_EQ(after, evaluate(b, -WIDE, WIDE, 0));
}
