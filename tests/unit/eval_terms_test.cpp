// Piece activity, king safety, passed pawns and patterns, special endgame
// scaling, and the colour symmetry of the whole evaluation.
#include "eval_fixture.h"
#include "fen_writer.h"
#include "test_data.h"

#include "board/movegen.h"
#include "eval/endgame.h"
#include "eval/king_safety.h"
#include "eval/passed.h"
#include "eval/pieces.h"

#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

using TermTest = EvalFixture;

struct term_row {
    const char* fen;
    int opening, endgame; // White's point of view, default weight
};

enum class term { pieces, king_safety, passed_pawns, patterns };

struct pair_value {
    int opening, endgame;
};

pair_value term_of(term t, const char* fen) {
    board_rec& b = EvalFixture::set(fen);
    material_rec m = material_compute(b);
    pawn_rec p = pawn_compute(b);
    int op = 0, eg = 0;
    switch (t) {
    case term::pieces:
        score_pieces(b, m, p, op, eg);
        break;
    case term::king_safety:
        score_king_safety(b, m, op, 0);
        break;
    case term::passed_pawns:
        score_passed_pawns(b, p, op, eg);
        break;
    case term::patterns:
        score_patterns(b, op, eg);
        break;
    }
    return {op, eg};
}

// v * factor / 256 for a percentage, truncating toward zero.
int weighted(int v, int percent) { return v * ((percent * 256 + 50) / 100) / 256; }

// The rows with the term's weight at percent (the rows hold the values at 100).
void check_term(term t, const std::vector<term_row>& rows, int percent = 100) {
    for (const term_row& r : rows) {
        pair_value v = term_of(t, r.fen);
        EXPECT_EQ(v.opening, weighted(r.opening, percent)) << r.fen << " at " << percent;
        EXPECT_EQ(v.endgame, weighted(r.endgame, percent)) << r.fen << " at " << percent;
    }
}

// The rows at the default weight, then at 0, 50 and 200 percent of option.
void check_weighted_term(term t, option_id option, const std::vector<term_row>& rows) {
    for (int percent : {100, 0, 50, 200}) {
        EvalFixture::set_option(option, std::to_string(percent).c_str());
        check_term(t, rows, percent);
    }
}

} // namespace

TEST_F(TermTest, PieceActivity) {
    check_weighted_term(
        term::pieces, OPT_PIECE_ACTIVITY,
        {
            {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 0, 0},
            {"4k3/8/8/8/8/8/PPPPPPPP/4K3 w - - 0 1", 0, 0},
            // Knight e5 defended by d4: mobility 4 (16/16), outpost 10, invasion 1 * 2.
            {"4k3/8/8/4N3/3P4/8/8/4K3 w - - 0 1", 28, 16},
            // Two defenders count the outpost twice.
            {"4k3/8/8/4N3/3P1P2/8/8/4K3 w - - 0 1", 38, 16},
            {"4k3/8/8/8/8/8/8/N3K3 w - - 0 1", -8, -8}, // corner knight: mobility -2
            // Rook d1 on an empty file and rank: mobility 7, open file 10/10.
            {"4k3/8/8/8/8/8/4K3/3R4 w - - 0 1", 24, 38},
            // Rook behind its own pawn: -10/-10 and no king-file bonus.
            {"4k3/8/8/8/8/8/4P3/Q3R1K1 w - - 0 1", -17, -23},
            // Open file with the enemy king on it (White has queen and rook): +20.
            {"4k3/8/8/8/8/8/3P4/Q3R1K1 b - - 0 1", 37, 25},
            {"3k4/8/8/8/8/8/3P4/Q3R1K1 w - - 0 1", 28, 26},   // king on the next file
            {"4k3/4p3/8/8/8/8/3P4/Q3R1K1 w - - 0 1", 25, 11}, // half-open file
            // Seventh rank with the enemy king on the eighth; invasion 2 * 2.
            {"4k3/R7/8/8/8/8/8/4K3 w - - 0 1", 48, 78},
            {"4k3/Q7/8/8/8/8/8/4K3 w - - 0 1", 23, 25},
            // Knight, rook and queen in the enemy half: 7 * 8 = 56 more.
            {"7k/8/R2Q4/4N3/8/8/8/6K1 w - - 0 1", 90, 38},
            // Black's bishop b7 on the long diagonal: 5 * (9 - 6).
            {"4k3/1b6/8/8/8/8/8/4K3 w - - 0 1", -15, -15},
        });
}

TEST_F(TermTest, KingSafety) {
    check_weighted_term(
        term::king_safety, OPT_KING_SAFETY,
        {
            {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 0, 0},
            // Three unmoved shelter pawns still cost 11.
            {"r2qk3/8/8/8/8/8/5PPP/6K1 w - - 0 1", -11, 0},
            {"r2qk3/8/8/8/8/6P1/5P1P/6K1 w - - 0 1", -22, 0},
            // The same pawns with the king on f1: the e-file is open (36).
            {"r2qk3/8/8/8/8/8/5PPP/5K2 w - - 0 1", -36, 0},
            // Both castling rights: the better wing (11) averaged with e1 (108).
            {"r2qk3/8/8/8/8/8/PPP2PPP/R3K2R w KQ - 0 1", -59, 0},
            {"r2qk3/8/8/8/8/8/PPP2PPP/R3K2R w - - 0 1", -108, 0},
            // A pawn storming g4 counts inside the cover and again on top: 11 + 20 + 20.
            {"r2qk3/8/8/8/6p1/8/5PPP/6K1 w - - 0 1", -51, 0},
            // Two rooks bearing on the king: 4 * 20 * 128 / 256 = 40 more.
            {"2q1krr1/8/8/8/8/8/5PPP/6K1 w - - 0 1", -51, 0},
            // A queen alone does not make the king's safety count.
            {"3qk3/8/8/8/8/8/5PPP/6K1 w - - 0 1", 0, 0},
            {"6k1/5ppp/8/8/8/8/8/R2QK3 w - - 0 1", 11, 0},
        });
}

TEST_F(TermTest, CastledFormationsNeedNoShelter) {
    set_option(OPT_OSTRA_KING_SAFETY, "true");
    const std::vector<term_row> rows = {
        {"r2qk3/8/8/8/8/8/5PPP/6K1 w - - 0 1", 0, 0},
        {"r2qk3/8/8/8/8/6P1/5P1P/6K1 w - - 0 1", 0, 0},
        {"r2qk3/8/8/8/8/7P/6P1/7K w - - 0 1", 0, 0},
        // Not a formation: the shelter counts as without the option.
        {"r2qk3/8/8/8/8/8/5P1P/6K1 w - - 0 1", -(2 * 36 + 0 + 0), 0},
        // The storm on the king's files is not part of the shelter.
        {"r2qk3/8/8/8/6p1/8/5PPP/6K1 w - - 0 1", -20, 0},
        {"6k1/6pp/8/8/8/8/8/R2QK3 w - - 0 1", 0, 0},
    };
    check_term(term::king_safety, rows);
}

TEST_F(TermTest, PassedPawns) {
    check_weighted_term(
        term::passed_pawns, OPT_PASSED_PAWNS,
        {
            {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 0, 0},
            // Fourth rank, free stop, kings 3 and 2 squares from it.
            {"8/5k2/8/8/3P4/8/3K4/7n w - - 0 1", 16, 41},
            {"8/5k2/8/8/8/3P4/3K4/7n w - - 0 1", 10, 20}, // third rank: no rank bonus
            // Against a bare king: out of reach with White to move (2 < 3) ...
            {"8/8/3P4/6k1/8/8/8/K7 w - - 0 1", 46, 591},
            // ... but not with Black to move; the stop square is still free.
            {"8/8/3P4/6k1/8/8/8/K7 b - - 0 1", 46, 146},
            // The king beside the promotion square escorts the pawn ...
            {"1K6/P7/2k5/8/8/8/8/8 b - - 0 1", 70, 975},
            // ... but not from the corner in front of a rook pawn.
            {"K7/P7/2k5/8/8/8/8/8 b - - 0 1", 70, 180},
            // A stop square the enemy controls makes a passer blocked (120).
            {"8/5k2/1n6/8/3P4/8/3K4/8 w - - 0 1", 16, 35},
            // Only the front pawn of a file is scored.
            {"4k3/8/8/3P4/3P4/8/8/4K3 w - - 0 1", 28, 79},
        });
}

TEST_F(TermTest, Patterns) {
    const std::vector<term_row> rows = {
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 0, 0},
        {"4k3/B7/1p6/8/8/8/8/4K3 w - - 0 1", -100, -100},
        {"1B2k3/B1p5/1p6/8/8/8/8/4K3 w - - 0 1", -100, -100}, // one test, counted once
        {"4k3/7B/6p1/8/8/8/8/4K3 w - - 0 1", -100, -100},
        {"4k1B1/5p2/8/8/8/8/8/4K3 w - - 0 1", -100, -100},
        {"4k3/8/8/8/8/1P6/b7/4K3 w - - 0 1", 100, 100},
        {"4k3/8/8/8/8/8/2P5/1b2K3 w - - 0 1", 100, 100},
        {"4k3/8/8/8/8/6P1/7b/4K3 w - - 0 1", 100, 100},
        {"4k3/8/8/8/8/8/5P2/4K1b1 w - - 0 1", 100, 100},
        {"4k3/8/B7/1p6/8/8/8/4K3 w - - 0 1", -50, -50},
        {"4k3/8/7B/6p1/8/8/8/4K3 w - - 0 1", -50, -50},
        {"4k3/8/8/8/1P6/b7/8/4K3 w - - 0 1", 50, 50},
        {"4k3/8/8/8/6P1/7b/8/4K3 w - - 0 1", 50, 50},
        {"4k3/8/8/8/8/3N4/3P4/2B1K3 w - - 0 1", -50, 0},
        {"4k3/8/8/8/8/4p3/4P3/4KB2 w - - 0 1", -50, 0},
        {"2b1k3/3p4/3P4/8/8/8/8/4K3 w - - 0 1", 50, 0},
        {"4kb2/4p3/4N3/8/8/8/8/4K3 w - - 0 1", 50, 0},
        {"4k3/8/8/8/8/8/R7/2K5 w - - 0 1", -50, 0},
        {"4k3/8/8/8/8/8/8/RK6 w - - 0 1", -50, 0},
        {"4k3/8/8/8/8/8/8/6KR w - - 0 1", -50, 0},
        {"4k3/8/8/8/8/8/7R/5K2 w - - 0 1", -50, 0},
        {"1k6/r7/8/8/8/8/8/4K3 w - - 0 1", 50, 0},
        {"5kr1/8/8/8/8/8/8/4K3 w - - 0 1", 50, 0},
        // Near misses: the d-pawn not blocked, the king on e1.
        {"4k3/8/8/8/8/8/3P4/2B1K3 w - - 0 1", 0, 0},
        {"4k3/8/8/8/8/8/8/4K2R w - - 0 1", 0, 0},
    };
    check_term(term::patterns, rows);
}

TEST_F(TermTest, SpecialEndgamesLowerTheWinScales) {
    struct row {
        const char* fen;
        int white, black; // the scales the evaluation applies
    };
    const row rows[] = {
        // a-pawns and a bishop that does not control a8, defender next to a8.
        {"1k5n/8/8/8/P7/P7/8/2B1K3 w - - 0 1", 0, 0},
        {"1k5n/8/8/8/P7/P7/8/3BK3 w - - 0 1", 16, 0},
        // The king in front of the pawn as well: the later rule (1) does not undo the 0.
        {"k6n/8/8/8/P7/8/8/2B1K3 w - - 0 1", 0, 0},
        // Lone pawn with the enemy king in front, bishop not of that square's colour.
        {"4k3/8/8/8/4P3/8/8/2B1K2n w - - 0 1", 1, 0},
        {"4k3/8/8/8/4P3/8/8/3BK2n w - - 0 1", 4, 0},
        // Knight and pawn against king and bishop, king two squares in front.
        {"8/4k3/8/4P3/8/8/8/1N2K2b w - - 0 1", 1, 0},
        {"4k3/4P3/8/8/8/8/8/1N2K2b w - - 0 1", 4, 0},
        // Knight and rook pawn on the seventh, defender next to the corner.
        {"1k6/P7/8/8/8/8/8/4K1N1 b - - 0 1", 1, 1},
        {"6k1/7P/8/8/8/8/8/1N2K3 b - - 0 1", 1, 1},
        {"1k6/8/P7/8/8/8/8/4K1N1 w - - 0 1", 16, 2},
        // The knight stops Black's pawn on d1; White's 0 is not raised.
        {"4k3/8/8/8/8/8/3p4/3NK3 w - - 0 1", 0, 1},
        // Queen against a7 with the king on b7, defender 4 from a8.
        {"8/PK6/8/8/4k3/8/8/7q w - - 0 1", 1, 1},
        {"8/PK6/8/8/4k3/8/8/7q b - - 0 1", 16, 16},
        {"2K5/2P5/8/8/8/7k/8/q7 w - - 0 1", 1, 1},
        {"2K5/2P5/8/8/8/7k/8/q7 b - - 0 1", 16, 16},
        {"8/1PK5/8/8/8/8/8/k6q w - - 0 1", 16, 16},
        // Rook against a pawn the king escorts, defending king far away.
        {"7k/8/2PK4/8/8/8/8/7r w - - 0 1", 1, 1},
        {"3k4/8/2PK4/8/8/8/8/7r w - - 0 1", 8, 16},
        // Rook and pawn against rook, defending king in front of the pawn.
        {"7r/8/4k3/8/4P3/8/8/R3K3 w - - 0 1", 1, 1},
        {"7r/8/8/8/4P3/8/8/R3K2k w - - 0 1", 16, 2},
        // Bishop and pawn against the bishop of the other colour that sees e6.
        {"7k/8/8/8/4P3/7b/8/2B1K3 w - - 0 1", 1, 0},
        {"8/8/8/5k2/4P3/7b/8/2B1K3 b - - 0 1", 4, 0}, // its own king blocks it
        {"7k/4b3/8/8/4P3/8/8/2B1K3 w - - 0 1", 4, 0}, // bishops of one colour
    };
    for (const row& r : rows) {
        eval_trace trace;
        evaluate_traced(set(r.fen), 0, trace);
        EXPECT_EQ(trace.win_scale[WHITE], r.white) << r.fen;
        EXPECT_EQ(trace.win_scale[BLACK], r.black) << r.fen;
    }
}

namespace {

std::vector<std::string> opening_fens(size_t count) {
    std::vector<std::string> fens;
    std::ifstream file(test_data_file("symmetry_starts.epd"));
    std::string line;
    while (fens.size() < count && std::getline(file, line))
        if (!line.empty()) fens.push_back(line);
    return fens;
}

} // namespace

TEST_F(TermTest, EvaluationIsColourSymmetric) {
    std::vector<std::string> starts = opening_fens(40);
    ASSERT_EQ(starts.size(), 40u);
    starts.push_back("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    std::mt19937 random(20240611);
    static board_rec game;
    static board_rec mirror;
    int positions = 0;
    for (const std::string& start : starts) {
        board_from_fen(game, start.c_str());
        // Random play, captures first more often than not, drifts towards the
        // endgames where the special rules apply.
        for (int ply = 0; ply < 160; ply++) {
            std::string fen = board_fen(game, true);
            board_from_fen(mirror, fen.c_str());
            int v = evaluate(game, -WIDE, WIDE, 0);
            int w = evaluate(mirror, -WIDE, WIDE, 1);
            ASSERT_EQ(v, w) << "mirror " << fen;
            positions++;
            move_list moves;
            generate_legal(moves, game);
            if (moves.size == 0) break;
            std::vector<int> captures;
            for (int i = 0; i < moves.size; i++)
                if (game.square[move_to(moves.move[i])] != EMPTY) captures.push_back(i);
            int pick = !captures.empty() && random() % 4 != 0
                           ? captures[random() % captures.size()]
                           : static_cast<int>(random() % moves.size);
            undo_rec undo;
            make_move(game, moves.move[pick], undo);
            if (game.halfmove_clock >= 100) break;
        }
    }
    EXPECT_GT(positions, 5000);
}
