// Position keys: the book key table, full keys of published positions, and how
// the three keys respond to side, castling rights, en passant and material.
#include "board/keys.h"

#include "board_support.h"

namespace {

struct KeysTest : BoardTest {};

uint64_t key_of(const char* fen) {
    static board_rec board;
    return fen_board(fen, board).key;
}

} // namespace

TEST_F(KeysTest, TableMatchesThePublishedValues) {
    EXPECT_EQ(random_key[0], 0x9D39247E33776D41ULL);
    EXPECT_EQ(random_key[1], 0x2AF7398005AAA5C7ULL);
    EXPECT_EQ(random_key[2], 0x44DB015024623547ULL);
    EXPECT_EQ(random_key[3], 0x9C15F73E62A76AE2ULL);
    EXPECT_EQ(random_key[768], 0x31D71DCE64B2C310ULL);
    EXPECT_EQ(random_key[772], 0x70CC73D90BC26E24ULL);
    EXPECT_EQ(random_key[780], 0xF8D626AAAF278509ULL);
    EXPECT_EQ(castle_key[0], 0u);
    EXPECT_EQ(castle_key[15],
              random_key[768] ^ random_key[769] ^ random_key[770] ^ random_key[771]);
    EXPECT_EQ(castle_key[CASTLE_BLACK_SHORT], random_key[770]);
}

TEST_F(KeysTest, PublishedKeyVectors) {
    std::vector<std::string> lines = data_lines("keys.epd");
    ASSERT_GE(lines.size(), 9u);
    for (const std::string& line : lines) {
        size_t cut = line.find(';');
        std::string fen = line.substr(0, cut);
        uint64_t expected = std::stoull(line.substr(cut + 1), nullptr, 16);
        EXPECT_EQ(key_of(fen.c_str()), expected) << fen;
    }
}

TEST_F(KeysTest, SideCastlingAndEnPassantParts) {
    const char* white = "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1";
    const char* black = "r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1";
    EXPECT_EQ(key_of(white) ^ key_of(black), random_key[KEY_WHITE_TO_MOVE]);
    EXPECT_EQ(key_of(white) ^ key_of("r3k2r/8/8/8/8/8/8/R3K2R w Qkq - 0 1"),
              random_key[KEY_CASTLE_BASE]);
    EXPECT_EQ(key_of(white) ^ key_of("r3k2r/8/8/8/8/8/8/R3K2R w KQk - 0 1"),
              random_key[KEY_CASTLE_BASE + 3]);
    // The en-passant part enters only when a capture there is possible.
    const char* possible = "4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1";
    EXPECT_EQ(key_of(possible) ^ key_of("4k3/8/8/3pP3/8/8/8/4K3 w - - 0 1"),
              random_key[KEY_EN_PASSANT_BASE + 3]);
    EXPECT_EQ(key_of("4k3/8/8/3p3P/8/8/8/4K3 w - d6 0 1"),
              key_of("4k3/8/8/3p3P/8/8/8/4K3 w - - 0 1"));
}

TEST_F(KeysTest, PawnAndMaterialKeysCoverOnlyTheirPart) {
    static board_rec a, b;
    fen_board("4k3/pp6/8/8/8/8/6PP/RN2K3 w Q - 0 1", a);
    fen_board("1n2k3/pp6/8/8/8/8/6PP/R3K3 b - - 7 9",
              b); // same pawns, knight moved to the other side
    EXPECT_EQ(a.pawn_key, b.pawn_key);
    EXPECT_NE(a.material_key, b.material_key);
    fen_board("4k3/pp6/8/8/8/8/6PP/1N2KR2 b - - 0 1", b); // same men, other squares
    EXPECT_EQ(a.material_key, b.material_key);
    EXPECT_EQ(a.pawn_key, b.pawn_key);
    EXPECT_NE(a.key, b.key);
    // Count positions: two white knights use entries 16*2 + 0 and 16*2 + 1.
    fen_board("4k3/8/8/8/8/8/8/NN2K3 w - - 0 1", a);
    EXPECT_EQ(a.material_key, material_entry(2, 0) ^ material_entry(2, 1) ^ material_entry(10, 0) ^
                                  material_entry(11, 0));
    EXPECT_EQ(a.pawn_key, 0u);
}
