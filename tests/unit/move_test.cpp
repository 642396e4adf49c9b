// Move values and their text, make/unmake of every kind of move, the null move,
// and the round trip over seeded random games.
#include "board/move.h"

#include "board/keys.h"
#include "board_support.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace {

struct MoveTest : BoardTest {};

// The whole record, key history up to its size.
void expect_same_board(const board_rec& a, const board_rec& b, const std::string& where) {
    // Raw bytes are compared so that a field need not be named to be checked. List entries past a
    // terminator count too, so unmake has to put back stale entries it overwrote, not just the
    // visible ones.
    const unsigned char* x = reinterpret_cast<const unsigned char*>(&a);
    const unsigned char* y = reinterpret_cast<const unsigned char*>(&b);
    // The key history is left out of the byte comparison because make_move stores the old key at
    // the end of it. After unmake that slot lies at or above history_size and may keep the key
    // without harm.
    size_t fixed = offsetof(board_rec, key_history);
    // Searching by hand instead of with memcmp gives the offset of the first difference, which
    // leads to the field at fault. Equal records end with first equal to fixed.
    size_t first = 0;
    while (first < fixed && x[first] == y[first]) first++;
    EXPECT_EQ(first, fixed) << where << ": first difference at byte " << first;
    size_t tail = offsetof(board_rec, castle_keep);
    EXPECT_EQ(memcmp(x + tail, y + tail, sizeof a - tail), 0) << where << ": castling tables";
    // The sizes must agree before the loop, which takes its bound from a alone. A failed ASSERT
    // leaves only this helper, so a caller that wants to stop has to test for failure itself.
    ASSERT_EQ(a.history_size, b.history_size) << where;
    for (int i = 0; i < a.history_size; i++)
        ASSERT_EQ(a.key_history[i], b.key_history[i]) << where << " history " << i;
}

// The argument is a copy, so the caller's list keeps its order. Sorting is needed because men of
// one kind may stand in another order after played moves than after a fresh set-up.
std::vector<int> sorted(std::vector<int> v) {
    std::sort(v.begin(), v.end());
    return v;
}

// Every incremental field against a set-up from the cells alone.
void expect_fields_from_scratch(const board_rec& board, const std::string& where) {
    // The static record still holds the values of the previous call, so each field compared below
    // has to be an input copied here or be rebuilt by board_init_list. The clock, the key history,
    // the capture square and the castling tables are not compared.
    static board_rec scratch;
    std::memcpy(scratch.square, board.square, sizeof scratch.square);
    scratch.turn = board.turn;
    scratch.castle_flags = board.castle_flags;
    scratch.en_passant_square = board.en_passant_square;
    scratch.halfmove_clock = 0;
    // This comes after the side, castling flags and en-passant square are in place, because the
    // position key depends on them as well as on the cells.
    board_init_list(scratch);
    EXPECT_TRUE(board_is_ok(board)) << where;
    for (int c = WHITE; c <= BLACK; c++) {
        EXPECT_EQ(board.material[c], scratch.material[c]) << where;
        EXPECT_EQ(board.piece_count[c], scratch.piece_count[c]) << where;
        EXPECT_EQ(board.pawn_count[c], scratch.pawn_count[c]) << where;
        // The king must be the first entry, a rule the sorted comparison below could not notice
        // being broken.
        EXPECT_EQ(board.piece_list[c][0], scratch.piece_list[c][0]) << where;
        EXPECT_EQ(sorted(list_of(board.piece_list[c])), sorted(list_of(scratch.piece_list[c])))
            << where;
        EXPECT_EQ(sorted(list_of(board.pawn_list[c])), sorted(list_of(scratch.pawn_list[c])))
            << where;
        // There are more entries than the eight files, so a bit written to an entry that belongs
        // to no file shows up as well.
        for (int f = 0; f < 16; f++)
            EXPECT_EQ(board.pawn_file_bits[c][f], scratch.pawn_file_bits[c][f]) << where;
    }
    for (int k = 0; k < KIND_COUNT; k++)
        EXPECT_EQ(board.kind_count[k], scratch.kind_count[k]) << where;
    EXPECT_EQ(board.piece_total, scratch.piece_total) << where;
    EXPECT_EQ(board.pst_opening, scratch.pst_opening) << where;
    EXPECT_EQ(board.pst_endgame, scratch.pst_endgame) << where;
    EXPECT_EQ(board.key, scratch.key) << where;
    EXPECT_EQ(board.pawn_key, scratch.pawn_key) << where;
    EXPECT_EQ(board.material_key, scratch.material_key) << where;
}

} // namespace

// The kind of a move depends on the position as well as the text: e1g1 is castling only with the
// king and right in place, and e5d6 is en passant only with d6 as the en-passant square. Each row
// is read into a move and written back to the same text.
TEST_F(MoveTest, EncodingAndText) {
    static board_rec board;
    struct row {
        const char* fen;
        const char* text;
        int kind;
    } rows[] = {
        {START_FEN, "e2e4", MOVE_NORMAL},
        {START_FEN, "g1f3", MOVE_NORMAL},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1g1", MOVE_CASTLE},
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "e8c8", MOVE_CASTLE},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1f1", MOVE_NORMAL},
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6", MOVE_EN_PASSANT},
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5e6", MOVE_NORMAL},
        {"4k3/1P6/8/8/8/8/8/4K3 w - - 0 1", "b7b8q",
         MOVE_PROMOTION | (PROMOTE_QUEEN << PROMOTE_SHIFT)},
        {"4k3/1P6/8/8/8/8/8/4K3 w - - 0 1", "b7b8n",
         MOVE_PROMOTION | (PROMOTE_KNIGHT << PROMOTE_SHIFT)},
        {"4k3/8/8/8/8/8/6p1/4K3 b - - 0 1", "g2g1r",
         MOVE_PROMOTION | (PROMOTE_ROOK << PROMOTE_SHIFT)},
        {"4k3/8/8/8/8/8/6p1/4K3 b - - 0 1", "g2g1b",
         MOVE_PROMOTION | (PROMOTE_BISHOP << PROMOTE_SHIFT)},
    };
    for (const row& r : rows) {
        fen_board(r.fen, board);
        int length = 0;
        int move = move_from_text(board, r.text, &length);
        EXPECT_EQ(length, static_cast<int>(strlen(r.text))) << r.text;
        // With the square bits masked off, what remains is the kind together with the promotion
        // piece, so a promotion to the wrong piece fails here too.
        EXPECT_EQ(move & ~MOVE_SQUARES_MASK, r.kind) << r.text;
        EXPECT_EQ(text_of(move), r.text);
    }
    // Inside a move, squares count from a1 = 0 along the ranks: e2 is 8 * 1 + 4 = 12 and e4 is 8 *
    // 3 + 4 = 28. The from-square sits six bits up, which gives 12 * 64 + 28 = 796. move_from and
    // move_to turn these numbers back into board squares.
    EXPECT_EQ(make_move_value(E2, E4), (12 << 6) | 28);
    EXPECT_EQ(move_from(make_move_value(E2, E4)), E2);
    EXPECT_EQ(move_to(make_move_value(E2, E4)), E4);
    // No board is passed, so the colour of the new piece has to follow from the squares: b8 gives
    // a white queen, g1 a black knight.
    EXPECT_EQ(promote_code(make_promotion(B7, B8, PROMOTE_QUEEN)), W_QUEEN);
    EXPECT_EQ(promote_code(make_promotion(G2, G1, PROMOTE_KNIGHT)), B_KNIGHT);
    EXPECT_EQ(text_of(MOVE_NULL), "null");
    // Five bytes would just hold "e2e4" and its terminator, yet the call must refuse them and
    // leave the buffer as it was. Callers need to allow for the longer promotion text.
    char small[5] = "xxxx";
    EXPECT_FALSE(move_text(make_move_value(E2, E4), small, sizeof small));
    EXPECT_STREQ(small, "xxxx");
}

// Chess960 castling is written and read as the king taking its own rook; a
// king's two-square step is then a king move, and in standard chess the king
// onto its rook is no castling.
TEST_F(MoveTest, Chess960CastlingText) {
    static board_rec board;
    struct row {
        const char* fen;
        bool chess960;
        const char* text;
        int kind;
    } rows[] = {
        {"4k3/8/8/8/8/8/8/R3K2R w HA - 0 1", true, "e1h1", MOVE_CASTLE},
        {"4k3/8/8/8/8/8/8/R3K2R w HA - 0 1", true, "e1a1", MOVE_CASTLE},
        {"4k3/8/8/8/8/8/8/R3K2R w HA - 0 1", true, "e1g1", MOVE_NORMAL},
        {"4k3/8/8/8/8/8/8/R3K2R w KQ - 0 1", false, "e1h1", MOVE_NORMAL},
        {"4k3/8/8/8/8/8/8/R3K2R w KQ - 0 1", false, "e1g1", MOVE_CASTLE},
        {"4k3/8/8/8/8/8/8/R5KR w HA - 0 1", true, "g1h1", MOVE_CASTLE},
        {"4k3/8/8/8/8/8/8/5KR1 w G - 0 1", true, "f1g1", MOVE_CASTLE},
        {"rk5r/8/8/8/8/8/8/4K3 b ah - 0 1", true, "b8a8", MOVE_CASTLE},
        {"rk5r/8/8/8/8/8/8/4K3 b ah - 0 1", true, "b8c8", MOVE_NORMAL},
    };
    for (const row& r : rows) {
        fen_board(r.fen, board, r.chess960);
        // The length pointer may be null when the caller has no use for it. The mode comes from
        // the board, which fen_board set up with the row's chess960 flag.
        int move = move_from_text(board, r.text, nullptr);
        EXPECT_EQ(move_kind(move), r.kind) << r.fen << " " << r.text;
        // The text is made from the move alone, so the move itself must hold the rook's square as
        // its target in Chess960 and the king's destination in standard chess.
        EXPECT_EQ(text_of(move), r.text) << r.fen;
    }
}

// Chess960 castling puts king and rook on their files whether either already
// stands there or the two swap; both keep their list places, and unmake
// restores the record.
TEST_F(MoveTest, Chess960CastlingMakeAndUnmake) {
    // The rows include overlaps where a careless order of writes would erase a man. With f1g1 the
    // king goes to g1 and the rook to f1, so clearing a from-square after placing the other man
    // would lose one. With e1f1 the rook stays on f1 while the king passes to g1.
    static board_rec board, before, after;
    struct row {
        const char* fen;
        const char* text;
        const char* after;
    } rows[] = {
        {"4k3/8/8/8/8/8/8/R3K2R w HA - 0 1", "e1h1", "4k3/8/8/8/8/8/8/R4RK1 b - - 1 1"},
        {"4k3/8/8/8/8/8/8/R3K2R w HA - 0 1", "e1a1", "4k3/8/8/8/8/8/8/2KR3R b - - 1 1"},
        {"4k3/8/8/8/8/8/8/R5KR w HA - 0 1", "g1h1", "4k3/8/8/8/8/8/8/R4RK1 b - - 1 1"},
        {"4k3/8/8/8/8/8/8/4KR2 w F - 0 1", "e1f1", "4k3/8/8/8/8/8/8/5RK1 b - - 1 1"},
        {"4k3/8/8/8/8/8/8/5KR1 w G - 0 1", "f1g1", "4k3/8/8/8/8/8/8/5RK1 b - - 1 1"},
        {"4k3/8/8/8/8/8/8/2RK4 w C - 0 1", "d1c1", "4k3/8/8/8/8/8/8/2KR4 b - - 1 1"},
        {"rk5r/8/8/8/8/8/8/4K3 b ah - 0 1", "b8a8", "2kr3r/8/8/8/8/8/8/4K3 w - - 1 2"},
    };
    for (const row& r : rows) {
        fen_board(r.fen, board, true);
        before = board;
        int move = text_move(board, r.text);
        // The side and the rook's list place are read before the move, since make_move changes the
        // turn and empties or refills the rook's square. In Chess960 castling, move_to gives the
        // square of the rook, not the king's destination.
        int me = board.turn;
        int rook_index = board.list_index[move_to(move)];
        undo_rec undo;
        make_move(board, move, undo);
        // The expected position comes from FEN rather than from make_move, so the two ways of
        // reaching it check each other.
        fen_board(r.after, after, true);
        EXPECT_EQ(memcmp(board.square, after.square, sizeof board.square), 0) << r.text;
        EXPECT_EQ(board.castle_flags, after.castle_flags) << r.text;
        EXPECT_EQ(board.key, after.key) << r.text;
        EXPECT_EQ(board.pst_opening, after.pst_opening) << r.text;
        EXPECT_EQ(board.piece_list[me][0], king_square(after, me)) << r.text;
        EXPECT_TRUE(is_slider(board.square[board.piece_list[me][rook_index]])) << r.text;
        expect_fields_from_scratch(board, r.text);
        unmake_move(board, move, undo);
        expect_same_board(board, before, r.text);
    }
}

TEST_F(MoveTest, TextThatDoesNotParse) {
    static board_rec board;
    fen_board("4k3/1P6/8/8/8/8/8/4K3 w - - 0 1", board);
    // The texts cover capitals, an unknown promotion letter, missing characters, files and ranks
    // just off the board, and characters stuck to the end of a good move.
    for (const char* text :
         {"b7b8Q", "B7B8", "b7b8x", "b7b", "", "i7i8", "b0b8", "b7b9", "b7b8qq", "b7-b8", "b7b8q5"})
        EXPECT_EQ(move_from_text(board, text, nullptr), MOVE_NONE) << text;
    // A blank ends the move, so the rest of the line is left for the caller, who can step on by
    // length. Here that is 5, for "b7b8q".
    int length = 0;
    EXPECT_NE(move_from_text(board, "b7b8q e1e2", &length), MOVE_NONE);
    EXPECT_EQ(length, 5);
    // Parsing alone does not look at the men: an empty from-square still parses.
    EXPECT_EQ(move_from_text(board, "a1a2", nullptr), make_move_value(A1, A2));
}

TEST_F(MoveTest, MakeSetsEveryField) {
    static board_rec board, other;
    // One undo record serves the whole test, and each make_move fills it anew, so only the latest
    // move can be taken back with it.
    undo_rec undo;

    fen_board(START_FEN, board);
    uint64_t start_key = board.key;
    make_move(board, text_move(board, "e2e4"), undo);
    EXPECT_EQ(board.en_passant_square, 0); // no black pawn beside e4
    // FenTest expects the same number when this position is set up from FEN, so the updated key
    // and the computed one must agree.
    EXPECT_EQ(board.key, 0x823C9B50FD114196ULL);
    EXPECT_EQ(board.last_moved_piece, W_PAWN);
    EXPECT_EQ(board.history_size, 1);
    EXPECT_EQ(board.key_history[0], start_key);
    EXPECT_EQ(board.turn, BLACK);
    make_move(board, text_move(board, "g8f6"), undo);
    EXPECT_EQ(board.halfmove_clock, 1);
    EXPECT_EQ(board.capture_square, 0);

    fen_board("4k3/8/8/8/3p4/8/4P3/4K3 w - - 0 1", board);
    make_move(board, text_move(board, "e2e4"), undo);
    // The black pawn on d4 could take on e3, so this time the square is stored and enters the key.
    EXPECT_EQ(board.en_passant_square, E3);
    EXPECT_EQ(board.key, fen_board("4k3/8/8/8/3pP3/8/8/4K3 b - e3 0 1", other).key);

    fen_board("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 4 1", board);
    make_move(board, text_move(board, "h1h8"), undo); // leaves h1 and takes on h8
    // Of the flags 15, leaving h1 removes 1 and taking on h8 removes 4, so 10 = 2 + 8 remains: one
    // move can end a right of each side.
    EXPECT_EQ(board.castle_flags, CASTLE_WHITE_LONG | CASTLE_BLACK_LONG);
    EXPECT_EQ(board.capture_square, H8);
    EXPECT_EQ(board.halfmove_clock, 0);
    EXPECT_EQ(board.material[BLACK], 500);
    EXPECT_EQ(list_of(board.piece_list[BLACK]), (std::vector<int>{E8, A8}));
    // This restores the clock of 4 that the capture had set to 0. The king move that follows then
    // gives 5, and 1 would show that unmake had not restored it.
    unmake_move(board, text_move(board, "h1h8"), undo);
    make_move(board, text_move(board, "e1d1"), undo);
    EXPECT_EQ(board.castle_flags, CASTLE_BLACK_SHORT | CASTLE_BLACK_LONG);
    EXPECT_EQ(board.halfmove_clock, 5);

    fen_board("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", board);
    make_move(board, text_move(board, "e1g1"), undo);
    EXPECT_EQ(board.square[F1], W_ROOK);
    EXPECT_EQ(board.square[H1], EMPTY);
    EXPECT_EQ(board.square[G1], W_KING);
    EXPECT_EQ(list_of(board.piece_list[WHITE]),
              (std::vector<int>{G1, A1, F1})); // the rook keeps its place
    EXPECT_EQ(board.castle_flags, CASTLE_BLACK_SHORT | CASTLE_BLACK_LONG);
    make_move(board, text_move(board, "e8c8"), undo);
    EXPECT_EQ(list_of(board.piece_list[BLACK]), (std::vector<int>{C8, D8, H8}));

    fen_board("4k3/8/8/3pP3/8/8/8/4K3 w - d6 5 1", board);
    make_move(board, text_move(board, "e5d6"), undo);
    EXPECT_EQ(board.square[D5], EMPTY);
    // The capture square is where the taken pawn stood, d5, and not the target d6. The undo record
    // keeps it so that unmake can put the pawn back there.
    EXPECT_EQ(board.capture_square, D5);
    EXPECT_EQ(board.halfmove_clock, 0);
    EXPECT_EQ(board.pawn_count[BLACK], 0);
    EXPECT_TRUE(undo.is_capture);
    EXPECT_EQ(undo.capture_square, D5);
}

TEST_F(MoveTest, PromotionsEnterThePieceListByCode) {
    // The list stays ordered king, queens, rooks, bishops, knights. It starts as e1, a1, h1, c2,
    // d1; a new queen on b8 goes in at index 3 and moves c2 and d1 one place back.
    static board_rec board;
    struct row {
        const char* move;
        std::vector<int> list;
    } rows[] = {
        {"b7b8q", {E1, A1, H1, B8, C2, D1}}, // behind the king and the queens
        {"b7b8r", {E1, A1, H1, B8, C2, D1}}, // no rook yet: before the bishop
        {"b7b8b", {E1, A1, H1, C2, B8, D1}}, // behind the bishop
        {"b7b8n", {E1, A1, H1, C2, D1, B8}}, // at the end
        {"b7c8q", {E1, A1, H1, C8, C2, D1}},
    };
    for (const row& r : rows) {
        fen_board("2r1k3/1P6/8/8/8/8/2B5/Q2NK2Q w - - 0 1", board);
        undo_rec undo;
        int move = text_move(board, r.move);
        make_move(board, move, undo);
        EXPECT_EQ(list_of(board.piece_list[WHITE]), r.list) << r.move;
        EXPECT_EQ(board.capture_square, move_to(move)) << r.move; // also without a capture
        EXPECT_EQ(board.pawn_count[WHITE], 0);
        // The moved piece is recorded as the pawn that made the move, not as the piece it became.
        EXPECT_EQ(board.last_moved_piece, W_PAWN);
    }
}

TEST_F(MoveTest, NullMove) {
    static board_rec board, before;
    // A clock of 7 gives a history of seven entries, so the null move stores the old key at index
    // 7 and the size becomes 8.
    fen_board("4k3/8/8/3pP3/8/8/8/4K3 w - d6 7 1", board);
    before = board;
    undo_rec undo;
    make_null_move(board, undo);
    // Two parts change: the side to move, and the en-passant part for d6, which was in the key
    // because the pawn on e5 could take there.
    EXPECT_EQ(board.key, before.key ^ side_key() ^ en_passant_key(D6));
    EXPECT_EQ(board.turn, BLACK);
    EXPECT_EQ(board.en_passant_square, 0);
    EXPECT_EQ(board.halfmove_clock, 0);
    EXPECT_EQ(board.history_size, 8);
    EXPECT_EQ(board.key_history[7], before.key);
    EXPECT_EQ(board.key, compute_key(board));
    unmake_null_move(board, undo);
    expect_same_board(board, before, "null move");
}

// Random legal games from several positions: every legal move of every position
// on the way is made (fields against a fresh set-up) and unmade (the record as
// before), then one of them is played; now and then a null move too.
TEST_F(MoveTest, RoundTripOverRandomGames) {
    static board_rec board, before;
    constexpr int GAMES_PER_START = 3, PLIES = 100;
    // The count guards against a test that passes because the games ended early or no moves were
    // generated.
    int made = 0;
    for (size_t start = 0; start < game_starts().size(); start++)
        for (int game = 0; game < GAMES_PER_START; game++) {
            // Each game has its own fixed seed, for example 2001 for start 2 and game 1, so a
            // failure can be repeated. The generator's raw output is used, which the standard
            // fixes for mt19937.
            std::mt19937 random(static_cast<unsigned>(1000 * start + game));
            fen_board(game_starts()[start].fen, board, game_starts()[start].chess960);
            for (int ply = 0; ply < PLIES; ply++) {
                move_list list;
                generate_legal(list, board);
                // Mate or stalemate ends the game here, which also keeps the remainder by
                // list.size below from dividing by zero.
                if (list.size == 0) break;
                before = board;
                for (int i = 0; i < list.size; i++) {
                    std::string where = std::string(game_starts()[start].fen) + " ply " +
                                        std::to_string(ply) + " " + text_of(list.move[i]);
                    undo_rec undo;
                    make_move(board, list.move[i], undo);
                    expect_fields_from_scratch(board, where);
                    unmake_move(board, list.move[i], undo);
                    expect_same_board(board, before, where);
                    // Stopping at the first bad move keeps the message useful, since a damaged
                    // board would make the later comparisons fail as well.
                    if (HasFailure()) return;
                    made++;
                }
                attack_rec checkers;
                find_checkers(board, checkers);
                // Passing while in check would leave the king open to capture, so the null move is
                // tried only without checkers, on plies 3, 10, 17 and so on.
                if (checkers.count == 0 && ply % 7 == 3) {
                    undo_rec undo;
                    make_null_move(board, undo);
                    expect_fields_from_scratch(board, "null");
                    unmake_null_move(board, undo);
                    expect_same_board(board, before, "null");
                }
                undo_rec undo;
                // The list still fits the board because each trial move was unmade. This move is
                // kept, so its undo record is dropped.
                make_move(board, list.move[random() % list.size], undo);
            }
        }
    EXPECT_GT(made, 20000);
}
