// The opening book over small book files written by the tests themselves.
#include "board/fen.h"
#include "board/move.h"
#include "book/book.h"
#include "core/options.h"
#include "shell/uci.h"

#include "book_file.h"
#include "temp_path.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Drives the opening book through real files: a test writes its records under a temporary path,
// points the BookFile option there, reopens the book and compares counts, lower bounds and picked
// moves with what it wrote. The options, the open stream and the fixture's board are shared state,
// so a newly written file takes effect only once open_book has run. Picked moves are compared as
// coordinate text.
std::string move_string(int move) {
    char text[8];
    move_text(move, text, sizeof text);
    return text;
}

struct BookTest : ::testing::Test {
    std::string path;
    board_rec board;

    static void SetUpTestSuite() { static_tables_build(); }

    void SetUp() override {
        options_reset();
        // The running test's name is part of the path, so tests of this fixture run in parallel do
        // not overwrite each other's book.
        path = temp_path(std::string("book-") +
                         testing::UnitTest::GetInstance()->current_test_info()->name() + ".bin");
        book_setup();
    }
    void TearDown() override {
        // The book is closed before its file is removed, because Windows refuses to delete a file
        // that is still open.
        book_close();
        remove(path.c_str());
        options_reset();
    }

    // A failed ASSERT_TRUE returns from this helper only; the calling test carries on.
    void write_book(const std::vector<book_entry>& entries, int extra_bytes = 0) {
        ASSERT_TRUE(book_file_write(path, entries, extra_bytes));
    }

    void open_book() {
        option_set(OPT_BOOK_FILE, path.c_str());
        book_reopen();
    }

    // Leaves the fixture's board on the given position as well as returning its key, so a later
    // book_pick(board) uses the last position asked for here.
    uint64_t key_of(const char* fen) {
        board_from_fen(board, fen);
        return board.key;
    }
};

const char* const castling_fen = "r3k2r/pppppppp/8/8/8/8/PPPPPPPP/R3K2R w KQkq - 0 1";
const char* const after_e4_fen = "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1";

} // namespace

TEST_F(BookTest, OneRecordForTheStartPosition) {
    write_book({{key_of(startpos_fen), book_move("e2e4"), 7}});
    open_book();
    ASSERT_NE(book_stream, nullptr);
    EXPECT_EQ(book_record_count, 1);
    board_from_fen(board, startpos_fen);
    EXPECT_EQ(move_string(book_pick(board)), "e2e4");
    board_from_fen(board, after_e4_fen);
    EXPECT_EQ(book_pick(board), MOVE_NONE); // not in the book
}

TEST_F(BookTest, LowerBoundAmongSortedKeys) {
    std::vector<book_entry> entries;
    // Sorted, as a binary search needs, with 5 three times to show that the first of equal keys is
    // found. The last key has its top bit set and would sort before 3 if compared as signed.
    for (uint64_t k : {3ULL, 5ULL, 5ULL, 5ULL, 9ULL, 0xFFFFFFFFFFFFFFF0ULL})
        entries.push_back({k, book_move("e2e4"), 1});
    write_book(entries);
    open_book();
    EXPECT_EQ(book_lower_bound(3), 0);
    EXPECT_EQ(book_lower_bound(5), 1);
    EXPECT_EQ(book_lower_bound(9), 4);
    EXPECT_EQ(book_lower_bound(0xFFFFFFFFFFFFFFF0ULL), 5); // unsigned order
    // A missing key gives the record count, not the place where it would be inserted: 4 gives 6,
    // not 1.
    for (uint64_t missing : {0ULL, 4ULL, 10ULL, 0xFFFFFFFFFFFFFFFFULL})
        EXPECT_EQ(book_lower_bound(missing), book_record_count) << missing;
}

TEST_F(BookTest, WeightsChooseInProportion) {
    uint64_t key = key_of(startpos_fen);
    write_book({{key, book_move("d2d4"), 1}, {key, book_move("e2e4"), 3}});
    open_book();
    srand(12345);
    int e4 = 0, d4 = 0;
    for (int i = 0; i < 4000; i++) {
        // The board is still on the start position from key_of above.
        std::string m = move_string(book_pick(board));
        e4 += m == "e2e4";
        d4 += m == "d2d4";
    }
    EXPECT_EQ(e4 + d4, 4000);
    // Weights 3 and 1 predict about 3000 and 1000 picks. The tolerance admits ratios from 2.6 to
    // 3.4, roughly 2889 to 3090 picks of e2e4.
    EXPECT_NEAR(static_cast<double>(e4) / d4, 3.0, 0.4);
}

TEST_F(BookTest, MovesThatNeverMatch) {
    uint64_t start = key_of(startpos_fen);
    uint64_t castle = key_of(castling_fen);
    // Each reason for refusal has a position of its own, so no valid record of the same key can
    // hide it.
    write_book({
        {start, book_move("e2e4"), 0}, // weight 0: never chosen
        {start, book_move("d2d4"), 0},
        {castle, static_cast<uint16_t>(book_move("e1h1")), 5}, // king takes rook: no match
        {key_of(after_e4_fen), static_cast<uint16_t>(book_move("e7e5") | 0x4000),
         5}, // upper bits set
    });
    open_book();
    board_from_fen(board, startpos_fen);
    EXPECT_EQ(book_pick(board), MOVE_NONE);
    board_from_fen(board, castling_fen);
    EXPECT_EQ(book_pick(board), MOVE_NONE);
    board_from_fen(board, after_e4_fen);
    EXPECT_EQ(book_pick(board), MOVE_NONE);
}

TEST_F(BookTest, CastlingInTheKingsTwoSquareForm) {
    write_book({{key_of(castling_fen), book_move("e1g1"), 5}});
    open_book();
    board_from_fen(board, castling_fen);
    int move = book_pick(board);
    EXPECT_EQ(move_string(move), "e1g1");
    // The text alone would not tell castling from a plain king move between the same squares.
    EXPECT_EQ(move_kind(move), MOVE_CASTLE);
}

TEST_F(BookTest, FileSizes) {
    write_book({{1, 1, 1}, {2, 2, 2}}, 8); // 40 bytes: two whole records, the rest ignored
    open_book();
    EXPECT_EQ(book_record_count, 2);
    book_rec r;
    // Indices count from 0, so entry 1 is the second record.
    read_entry(r, 1);
    EXPECT_EQ(r.key, 2u);
    EXPECT_EQ(r.move, 2);
    EXPECT_EQ(r.weight, 2);

    for (int bytes : {0, 10}) { // empty, and shorter than one record
        write_book({}, bytes);
        open_book();
        // An empty file is still an open book with no records, unlike the null stream of a missing
        // file.
        ASSERT_NE(book_stream, nullptr);
        EXPECT_EQ(book_record_count, 0);
        board_from_fen(board, startpos_fen);
        EXPECT_EQ(book_pick(board), MOVE_NONE);
    }
}

TEST_F(BookTest, NoBookWhenOffOrMissing) {
    write_book({{key_of(startpos_fen), book_move("e2e4"), 7}});
    option_set(OPT_OWN_BOOK, "false");
    open_book();
    EXPECT_EQ(book_stream, nullptr);
    board_from_fen(board, startpos_fen);
    EXPECT_EQ(book_pick(board), MOVE_NONE);

    option_set(OPT_OWN_BOOK, "true");
    option_set(OPT_BOOK_FILE, (path + ".missing").c_str());
    book_reopen();
    EXPECT_EQ(book_stream, nullptr);
    EXPECT_EQ(book_pick(board), MOVE_NONE);

    open_book(); // and back again: reopening picks the file up
    EXPECT_EQ(move_string(book_pick(board)), "e2e4");
}

TEST_F(BookTest, RandomBelowRange) {
    srand(1);
    // A bound of 0 leaves no number to draw and is answered with 0.
    EXPECT_EQ(random_below(0), 0);
    for (int i = 0; i < 1000; i++) {
        int64_t r = random_below(7);
        EXPECT_GE(r, 0);
        EXPECT_LT(r, 7);
    }
}
