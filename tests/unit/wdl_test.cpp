// The win/draw/loss figures: what any fit of the model must give (per mille
// adding up to 1000, symmetric between the sides, monotonic in the value,
// certain for mates and values beyond WON_FLOOR, the material clamped), and the
// material count it is read at.
#include "board_support.h"

#include "board/values.h"
#include "eval/wdl.h"

#include <gtest/gtest.h>

namespace {

using WdlTest = BoardTest;

std::string text(const wdl_rec& w) {
    return std::to_string(w.win) + " " + std::to_string(w.draw) + " " + std::to_string(w.loss);
}

} // namespace

TEST_F(WdlTest, FiguresAddUpAreSymmetricAndGrowWithTheValue) {
    for (int material : {0, 5, 10, 24, 45, 62, 78, 100}) {
        wdl_rec previous = wdl_of(-WON_FLOOR, material);
        for (int value = -WON_FLOOR; value <= WON_FLOOR; value += 5) {
            wdl_rec w = wdl_of(value, material);
            ASSERT_EQ(w.win + w.draw + w.loss, 1000) << value << " at " << material;
            ASSERT_GE(w.win, 0);
            ASSERT_GE(w.draw, 0);
            ASSERT_GE(w.loss, 0);
            ASSERT_GE(w.win, previous.win) << value << " at " << material;
            ASSERT_LE(w.loss, previous.loss) << value << " at " << material;
            wdl_rec mirrored = wdl_of(-value, material);
            ASSERT_EQ(text(mirrored), text({w.loss, w.draw, w.win})) << value;
            previous = w;
        }
        wdl_rec level = wdl_of(0, material);
        EXPECT_EQ(level.win, level.loss);
        EXPECT_GT(level.draw, 0);
        // A clear advantage wins more often than it draws or loses.
        wdl_rec ahead = wdl_of(400, material);
        EXPECT_GT(ahead.win, 500) << material;
        EXPECT_LT(ahead.loss, 20) << material;
    }
}

TEST_F(WdlTest, MatesAndValuesBeyondTheWonFloorAreCertain) {
    const struct {
        int value;
        const char* wdl;
    } rows[] = {
        {MATE_VALUE - 1, "1000 0 0"},    {MATE_VALUE - 40, "1000 0 0"},
        {MATE_FLOOR + 1, "1000 0 0"},    {-(MATE_VALUE - 2), "0 0 1000"},
        {-(MATE_FLOOR + 1), "0 0 1000"}, {WON_FLOOR + 1, "1000 0 0"},
        {-(WON_FLOOR + 1), "0 0 1000"},  {MATE_FLOOR, "1000 0 0"},
    };
    for (const auto& row : rows)
        for (int material : {0, 40, 78})
            EXPECT_EQ(text(wdl_of(row.value, material)), row.wdl) << row.value;
}

TEST_F(WdlTest, MaterialIsClampedToTheFittedRange) {
    for (int value : {-250, -40, 0, 35, 180}) {
        EXPECT_EQ(text(wdl_of(value, 0)), text(wdl_of(value, 10))) << value;
        EXPECT_EQ(text(wdl_of(value, 103)), text(wdl_of(value, 78))) << value;
    }
}

TEST_F(WdlTest, MaterialCountsPawnsOneMinorsThreeRooksFiveQueensNine) {
    const struct {
        const char* fen;
        int material;
    } rows[] = {
        {START_FEN, 78},
        {"4k3/8/8/8/8/8/8/R3K3 w - - 0 1", 5},
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", 0},
        {"1nb1k3/3pp3/8/8/8/8/8/QQ2K3 b - - 0 1", 26},
    };
    for (const auto& row : rows) {
        board_rec board;
        board_from_fen(board, row.fen);
        EXPECT_EQ(wdl_material(board), row.material) << row.fen;
    }
}
