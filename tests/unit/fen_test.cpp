// Position set-up from FEN: the derived fields, the silently dropped castling
// rights and en-passant squares, the clock and the key history. The fatal cases
// run through the real binary (tests/protocol/board_protocol_test.cpp).
#include "board/fen.h"

#include "board/keys.h"
#include "board/pst.h"
#include "board_support.h"

#include <cstddef>
#include <cstring>

namespace {

struct FenTest : BoardTest {};

} // namespace

TEST_F(FenTest, StartPositionFields) {
    static board_rec board;
    fen_board(START_FEN, board);
    EXPECT_EQ(list_of(board.piece_list[WHITE]), (std::vector<int>{E1, D1, A1, H1, C1, F1, B1, G1}));
    EXPECT_EQ(list_of(board.piece_list[BLACK]), (std::vector<int>{E8, D8, A8, H8, C8, F8, B8, G8}));
    EXPECT_EQ(list_of(board.pawn_list[WHITE]), (std::vector<int>{A2, B2, C2, D2, E2, F2, G2, H2}));
    EXPECT_EQ(board.list_index[E1], 0);
    EXPECT_EQ(board.list_index[G1], 7);
    EXPECT_EQ(board.list_index[H2], 7);
    EXPECT_EQ(board.list_index[E4], -1);
    EXPECT_EQ(board.list_index[0], -1);
    EXPECT_EQ(board.piece_count[BLACK], 8);
    EXPECT_EQ(board.pawn_count[BLACK], 8);
    EXPECT_EQ(board.piece_total, 32);
    EXPECT_EQ(board.material[WHITE], 8 * 100 + 2 * 325 + 2 * 325 + 2 * 500 + 1000);
    EXPECT_EQ(board.material[BLACK], board.material[WHITE]);
    EXPECT_EQ(board.kind_count[kind_index[B_KNIGHT]], 2);
    EXPECT_EQ(board.pawn_file_bits[WHITE][square_file(E2)], 2); // the owner's second rank
    EXPECT_EQ(board.pawn_file_bits[BLACK][square_file(E7)], 2);
    EXPECT_EQ(board.pawn_file_bits[WHITE][0], 0);
    EXPECT_EQ(board.pst_opening, 0); // the set-up is symmetric
    EXPECT_EQ(board.turn, WHITE);
    EXPECT_EQ(board.castle_flags, 15);
    EXPECT_EQ(board.en_passant_square, 0);
    EXPECT_EQ(board.history_size, 0);
    EXPECT_EQ(board.capture_square, 0);
    EXPECT_EQ(board.last_moved_piece, 0);
    EXPECT_EQ(board.square[0], OFF_BOARD);
    EXPECT_EQ(board.square[E4], EMPTY);
    EXPECT_TRUE(board_is_ok(board));
}

TEST_F(FenTest, ListsOfAnUnevenPosition) {
    static board_rec board;
    // Pawns on several ranks of one file, pieces of every type out of order.
    fen_board("1r2k2n/2P5/1p6/1p2Q3/8/1P2N3/1B4K1/R6R b - - 3 40", board);
    EXPECT_EQ(list_of(board.piece_list[WHITE]), (std::vector<int>{G2, E5, A1, H1, B2, E3}));
    EXPECT_EQ(list_of(board.piece_list[BLACK]), (std::vector<int>{E8, B8, H8}));
    EXPECT_EQ(list_of(board.pawn_list[BLACK]), (std::vector<int>{B5, B6}));
    EXPECT_EQ(board.pawn_file_bits[BLACK][square_file(B5)], (1 << 3) | (1 << 2));
    EXPECT_EQ(board.pawn_file_bits[WHITE][square_file(C7)], 1 << 6);
    EXPECT_EQ(board.material[BLACK], 500 + 325 + 200);
    EXPECT_EQ(board.pst_opening,
              pst_value(W_KING, G2, PHASE_OPENING) + pst_value(W_QUEEN, E5, 0) +
                  pst_value(W_ROOK, A1, 0) + pst_value(W_ROOK, H1, 0) + pst_value(W_BISHOP, B2, 0) +
                  pst_value(W_KNIGHT, E3, 0) + pst_value(W_PAWN, C7, 0) + pst_value(W_PAWN, B3, 0) +
                  pst_value(B_KING, E8, 0) + pst_value(B_ROOK, B8, 0) + pst_value(B_KNIGHT, H8, 0) +
                  pst_value(B_PAWN, B5, 0) + pst_value(B_PAWN, B6, 0));
    EXPECT_TRUE(board_is_ok(board));
}

TEST_F(FenTest, ImpossibleCastlingAndEnPassantAreDroppedSilently) {
    static board_rec a, b;
    struct row {
        const char* fen;
        int flags;
        int en_passant;
    } rows[] = {
        {"r3k2r/8/8/8/8/8/8/R3K3 w KQkq - 0 1", 2 | 4 | 8, 0}, // no rook on h1
        {"r3k2r/8/8/8/8/8/8/R4K1R w KQkq - 0 1", 4 | 8, 0},    // king off e1
        {"1r2k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", 1 | 2 | 4, 0},
        {"r3k2r/8/8/8/8/8/8/R3K2R w Kq - 0 1", 1 | 8, 0},
        {"4k3/8/8/8/4P3/8/8/4K3 b - e3 0 1", 0, 0}, // no black pawn beside e4
        {"4k3/8/8/8/3pP3/8/8/4K3 b - e3 0 1", 0, E3},
        {"4k3/8/8/8/4Pp2/8/8/4K3 b - e3 0 1", 0, E3},
        {"4k3/8/8/8/3p4/8/8/4K3 b - e3 0 1", 0, 0},    // no pawn passed e3
        {"4k3/8/8/8/3pP3/4N3/8/4K3 b - e3 0 1", 0, 0}, // e3 occupied
        {"4k3/8/8/8/3pB3/8/8/4K3 b - e3 0 1", 0, 0},   // a bishop, not a pawn
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", 0, D6},
    };
    for (const row& r : rows) {
        fen_board(r.fen, a);
        EXPECT_EQ(a.castle_flags, r.flags) << r.fen;
        EXPECT_EQ(a.en_passant_square, r.en_passant) << r.fen;
        EXPECT_EQ(a.key, compute_key(a)) << r.fen;
    }
    // 1.e4 with the e3 field keys like the same FEN with "-".
    fen_board("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", a);
    fen_board("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1", b);
    EXPECT_EQ(a.key, b.key);
    EXPECT_EQ(a.key, 0x823C9B50FD114196ULL);
}

TEST_F(FenTest, ClockAndKeyHistory) {
    static board_rec board;
    struct row {
        const char* fen;
        int clock;
        int64_t fullmove; // 1 where the FEN has none, or 0
    } rows[] = {
        {"4k3/8/8/8/8/8/8/4K3 w - - 12 40", 12, 40},
        {"4k3/8/8/8/8/8/8/4K3 w - -", 0, 1},      // four fields: no clock
        {"4k3/8/8/8/8/8/8/4K3 w - - x", 0, 1},    // not a digit: no clock
        {"4k3/8/8/8/8/8/8/4K3 w - - 7x 3", 7, 1}, // digits up to the first non-digit
        {"4k3/8/8/8/8/8/8/4K3 w - -  12", 0, 1},  // two blanks: no clock
        {"4k3/8/8/8/8/8/8/4K3 w - - 999999999999999 99999999999", FEN_CLOCK_LIMIT,
         FEN_FULLMOVE_LIMIT}, // capped, never overflows
        {"4k3/8/8/8/8/8/8/4K3 w - - 1000", 1000, 1},
        {"4k3/8/8/8/8/8/8/4K3 w - - 1001 0", FEN_CLOCK_LIMIT, 1},
        {"4k3/8/8/8/8/8/8/4K3 w - - 5 77x", 5, 77},
    };
    for (const row& r : rows) {
        for (uint64_t& key : board.key_history) key = ~0ULL;
        board_from_fen(board, r.fen);
        EXPECT_EQ(board.halfmove_clock, r.clock) << r.fen;
        EXPECT_EQ(board.fullmove_number, r.fullmove) << r.fen;
        EXPECT_EQ(board.history_size, r.clock) << r.fen;
        for (int i = 0; i < r.clock; i++) ASSERT_EQ(board.key_history[i], 0u) << r.fen << " " << i;
    }
}

// The writer gives back what the reader took, the fields the reader drops
// (castling without its men, an en-passant square no pawn can take on) left
// out; Chess960 rights in X-FEN, a file letter only for an inner rook.
TEST_F(FenTest, WriterGivesBackThePosition) {
    static board_rec board, again;
    struct row {
        const char* fen;
        bool chess960;
        const char* written; // nullptr: the FEN itself
    } rows[] = {
        {START_FEN, false, nullptr},
        {KIWIPETE_FEN, false, nullptr},
        {"rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3", false, nullptr},
        {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", false,
         "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1"},
        {"4k3/8/8/8/8/8/8/4K2R w KQkq - 99 180", false, "4k3/8/8/8/8/8/8/4K2R w K - 99 180"},
        {"8/8/8/8/8/8/8/K1k5 b - -", false, "8/8/8/8/8/8/8/K1k5 b - - 0 1"},
        {"bqnbrkrn/pppppppp/8/8/8/8/PPPPPPPP/BQNBRKRN w GEge - 0 1", true,
         "bqnbrkrn/pppppppp/8/8/8/8/PPPPPPPP/BQNBRKRN w KQkq - 0 1"},
        {"4k3/8/8/8/8/8/8/R3KR1R w FA - 0 1", true, "4k3/8/8/8/8/8/8/R3KR1R w FQ - 0 1"},
        {"1r4kr/8/8/8/8/8/8/RK3R1R w AFb - 0 1", true, "1r4kr/8/8/8/8/8/8/RK3R1R w FQq - 0 1"},
        {"rr2k3/8/8/8/8/8/8/4K3 b b - 0 1", true, nullptr},
    };
    for (const row& r : rows) {
        board_from_fen(board, r.fen, r.chess960);
        char text[FEN_TEXT_SIZE];
        board_to_fen(board, text);
        EXPECT_STREQ(text, r.written != nullptr ? r.written : r.fen);
        board_from_fen(again, text, r.chess960);
        EXPECT_EQ(again.key, board.key) << text;
        EXPECT_EQ(again.castle_flags, board.castle_flags) << text;
        EXPECT_EQ(memcmp(again.castle_rook, board.castle_rook, sizeof board.castle_rook), 0)
            << text;
    }
}

TEST_F(FenTest, TrimmingKeepsTheReachableHistory) {
    static board_rec board;
    fen_board(START_FEN, board);
    board.history_size = HISTORY_TRIM_AT - 1;
    for (int i = 0; i < HISTORY_TRIM_AT; i++) board.key_history[i] = i + 1;
    board_trim_history(board);
    EXPECT_EQ(board.history_size, HISTORY_TRIM_AT - 1); // below the bound: untouched
    board.history_size = HISTORY_TRIM_AT;
    board_trim_history(board);
    ASSERT_EQ(board.history_size, HISTORY_KEEP);
    for (int k = 1; k <= HISTORY_KEEP; k++)
        EXPECT_EQ(board.key_history[HISTORY_KEEP - k],
                  static_cast<uint64_t>(HISTORY_TRIM_AT - k + 1));
}

TEST_F(FenTest, RefreshFollowsARebuiltTable) {
    static board_rec board;
    fen_board("4k3/8/8/8/4N3/8/8/4K3 w - - 0 1", board);
    EXPECT_EQ(board.pst_opening, 15); // the kings' values cancel out
    option_set(OPT_PIECE_SQUARE_ACTIVITY, "200");
    pst_build();
    EXPECT_FALSE(board_is_ok(board)); // the sums no longer match the table ...
    board_refresh_pst(board);
    EXPECT_TRUE(board_is_ok(board)); // ... until they are recomputed
    EXPECT_EQ(board.pst_opening, 30);
    option_set(OPT_PIECE_SQUARE_ACTIVITY, "100");
    pst_build();
}

// Set-up writes every byte of the record but the key history above the clock,
// whatever the record held before: stale list entries past a terminator would
// otherwise survive into the new position.
TEST_F(FenTest, SetUpDoesNotDependOnWhatTheRecordHeld) {
    static board_rec fresh, dirty;
    constexpr size_t tail = offsetof(board_rec, castle_keep);
    for (bool chess960 : {false, true})
        for (const char* fen : {START_FEN, KIWIPETE_FEN, "4k3/8/8/8/8/8/8/4K3 w - - 0 1"}) {
            fresh = board_rec{};
            board_from_fen(fresh, fen, chess960);
            memset(&dirty, 0x5A, sizeof dirty);
            board_from_fen(dirty, fen, chess960);
            EXPECT_EQ(memcmp(&fresh, &dirty, offsetof(board_rec, key_history)), 0) << fen;
            EXPECT_EQ(memcmp(reinterpret_cast<char*>(&fresh) + tail,
                             reinterpret_cast<char*>(&dirty) + tail, sizeof fresh - tail),
                      0)
                << fen;
        }
}

// Chess960 castling fields: X-FEN letters name the outermost rook on a side of
// the king, Shredder-FEN letters the rook on a file, in any order and mixed; a
// letter whose king or rook is not on the first rank sets nothing.
TEST_F(FenTest, Chess960CastlingFields) {
    static board_rec board;
    struct row {
        const char* fen;
        int flags;
        std::vector<int> rooks; // by right bit, NO_SQUARE where unset
    } rows[] = {
        {"bqnbrkrn/pppppppp/8/8/8/8/PPPPPPPP/BQNBRKRN w KQkq - 0 1", 15, {G1, E1, G8, E8}},
        {"bqnbrkrn/pppppppp/8/8/8/8/PPPPPPPP/BQNBRKRN w GEge - 0 1", 15, {G1, E1, G8, E8}},
        {"bqnbrkrn/pppppppp/8/8/8/8/PPPPPPPP/BQNBRKRN w eKgQ - 0 1", 15, {G1, E1, G8, E8}},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w HAha - 0 1", 15, {H1, A1, H8, A8}},
        // the outermost rook: h1 rather than f1; "F" names the inner one
        {"4k3/8/8/8/8/8/8/R3KR1R w KQ - 0 1", 3, {H1, A1, 0, 0}},
        {"4k3/8/8/8/8/8/8/R3KR1R w FA - 0 1", 3, {F1, A1, 0, 0}},
        // double Chess960: each side's rights from its own first rank
        {"nrbbkrqn/pppppppp/8/8/8/8/PPPPPPPP/RKRNBBQN w KQkq - 0 1", 15, {C1, A1, F8, B8}},
        // dropped: no rook on that side or file, king off its first rank, a
        // rook of the other colour, a letter for the file of the king itself
        {"4k3/8/8/8/8/8/8/4K2R w KQ - 0 1", 1, {H1, 0, 0, 0}},
        {"4k3/8/8/8/8/8/8/4K2R w HB - 0 1", 1, {H1, 0, 0, 0}},
        {"8/8/8/8/8/4k3/8/r3K2R w KQkq - 0 1", 1, {H1, 0, 0, 0}},
        {"r3k3/8/8/8/8/8/8/4K2R w Ee - 0 1", 0, {0, 0, 0, 0}},
        // a dropped letter and a set one may name the same side
        {"4k3/8/8/8/8/8/8/4K2R w BKQ - 0 1", 1, {H1, 0, 0, 0}},
    };
    for (const row& r : rows) {
        fen_board(r.fen, board, true);
        EXPECT_EQ(board.castle_flags, r.flags) << r.fen;
        for (int b = 0; b < CASTLE_RIGHTS; b++)
            EXPECT_EQ(board.castle_rook[b], r.rooks[b]) << r.fen << " right " << b;
        EXPECT_TRUE(board_is_ok(board)) << r.fen;
    }
}

// The masks: the start-up table in standard chess; in Chess960 a move from or
// to the king's or a castling rook's square ends just the rights that need it.
TEST_F(FenTest, Chess960CastlingMasks) {
    static board_rec board;
    fen_board(START_FEN, board);
    EXPECT_EQ(board.chess960, 0);
    for (int sq = 0; sq < BOARD_CELLS; sq++) ASSERT_EQ(board.castle_keep[sq], castle_keep[sq]);
    fen_board("1r4kr/8/8/8/8/8/8/RK3R1R w AFb - 0 1", board, true);
    EXPECT_EQ(board.chess960, 1);
    EXPECT_EQ(board.castle_flags, CASTLE_WHITE_SHORT | CASTLE_WHITE_LONG | CASTLE_BLACK_LONG);
    EXPECT_EQ(board.castle_keep[B1], 15 & ~3);
    EXPECT_EQ(board.castle_keep[A1], 15 & ~2);
    EXPECT_EQ(board.castle_keep[F1], 15 & ~1);
    EXPECT_EQ(board.castle_keep[H1], 15); // not the castling rook
    EXPECT_EQ(board.castle_keep[G8], 15 & ~8);
    EXPECT_EQ(board.castle_keep[B8], 15 & ~8);
    EXPECT_EQ(board.castle_keep[H8], 15);
    EXPECT_EQ(board.castle_keep[E1], 15);
}

// The same position keys in both modes: the four castling entries stand for the
// same rights, so a Chess960 start that is the standard start has its key.
TEST_F(FenTest, Chess960Keys) {
    static board_rec a, b;
    fen_board(START_FEN, a);
    fen_board("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w HAha - 0 1", b, true);
    EXPECT_EQ(b.key, 0x463B96181691FC9CULL);
    EXPECT_EQ(a.key, b.key);
    fen_board("1r4kr/8/8/8/8/8/8/1R4KR w BHbh - 0 1", a, true);
    fen_board("1r4kr/8/8/8/8/8/8/1R4KR w BHb - 0 1", b, true);
    EXPECT_EQ(a.key ^ b.key, castle_key[CASTLE_BLACK_SHORT]);
}
