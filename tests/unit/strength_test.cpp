// The settings of a limited strength by Elo and the choice among its lines.
#include "board/values.h"
#include "core/options.h"
#include "search/strength.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace {

// Seeding before each test makes the random choices the same in every run, so the limits on their
// counts cannot fail by chance. The global strength is put back afterwards because strength_load
// overwrites it.
struct StrengthTest : ::testing::Test {
    void SetUp() override {
        options_reset();
        strength_seed(12345);
    }
    void TearDown() override {
        options_reset();
        strength = strength_rec{};
    }
};

line_rec line_of(int move, int value, int depth) {
    line_rec line = {};
    line.move = static_cast<uint16_t>(move);
    line.value = value;
    line.bound = BOUND_EXACT;
    line.depth = depth;
    line.line[0] = line.move;
    return line;
}

// How often each line is chosen in draws draws.
std::map<int, int> choices(const std::vector<line_rec>& lines, const strength_rec& s,
                           int draws = 2000) {
    // Keyed by the index of the line, not by its move. Only chosen lines get an entry, so the size
    // of the map is the number of different lines chosen.
    std::map<int, int> count;
    for (int i = 0; i < draws; i++)
        count[strength_choose(lines.data(), static_cast<int>(lines.size()), s)]++;
    return count;
}

} // namespace

// Compares each step of 50 Elo with the one before. The node budget must grow strictly, while the
// margin may stay equal. The loop stops short of STRENGTH_ELO_MAX because that setting is no
// longer limited.
TEST_F(StrengthTest, LowerEloSearchesLessAndStraysFurther) {
    strength_rec previous = strength_for_elo(STRENGTH_ELO_MIN);
    EXPECT_TRUE(previous.limited);
    EXPECT_GT(previous.node_budget, 0);
    for (int elo = STRENGTH_ELO_MIN + 50; elo < STRENGTH_ELO_MAX; elo += 50) {
        strength_rec s = strength_for_elo(elo);
        EXPECT_TRUE(s.limited) << elo;
        EXPECT_GT(s.node_budget, previous.node_budget) << elo;
        EXPECT_LE(s.margin, previous.margin) << elo;
        EXPECT_GE(s.spread, 1) << elo;
        previous = s;
    }
    // The top of the scale is the full-strength search; an Elo outside the
    // range counts as its nearest end.
    EXPECT_FALSE(strength_for_elo(STRENGTH_ELO_MAX).limited);
    EXPECT_FALSE(strength_for_elo(99999).limited);
    EXPECT_EQ(strength_for_elo(-5).node_budget, strength_for_elo(STRENGTH_ELO_MIN).node_budget);
    EXPECT_EQ(strength_for_elo(-5).elo, STRENGTH_ELO_MIN);
}

TEST_F(StrengthTest, LoadedFromTheTwoOptions) {
    const struct {
        const char* limit;
        const char* elo;
        bool limited;
        int read_elo;
    } rows[] = {
        {"false", "1400", false, 1400},
        {"true", "1400", true, 1400},
        {"TRUE", "1", true, STRENGTH_ELO_MIN},
        {"true", "abc", true, STRENGTH_ELO_MIN},
        {"true", "100000", false, STRENGTH_ELO_MAX},
        {"on", "1600", false, 1600},
    };
    for (const auto& row : rows) {
        option_set(OPT_UCI_LIMIT_STRENGTH, row.limit);
        option_set(OPT_UCI_ELO, row.elo);
        strength_load();
        EXPECT_EQ(strength.limited, row.limited) << row.limit << " " << row.elo;
        EXPECT_EQ(strength.elo, row.read_elo) << row.limit << " " << row.elo;
    }
}

TEST_F(StrengthTest, ChoosesOnlyGoodDistinctLinesOfTheLastDepths) {
    strength_rec s = strength_for_elo(STRENGTH_ELO_MIN);
    // Keeps the value 45 of the fourth line, 5 below the best, within the margin, so that its
    // value cannot be what rules it out.
    ASSERT_GE(s.margin, 40);
    const std::vector<line_rec> lines = {
        line_of(101, 50, 6),                // the best
        line_of(102, 50 - s.spread, 6),     // good
        line_of(103, 50 - s.margin - 1, 6), // too far below
        line_of(101, 45, 5),                // the same move as line 0
        line_of(104, 60, 4),                // better, but two plies shallower
        line_of(0, 0, 0),                   // not searched
    };
    std::map<int, int> count = choices(lines, s);
    // The size is checked before the counts are read, since indexing the map would add a missing
    // line. The better line must lead, and the weaker one still needs more than a tenth of the
    // 2000 draws.
    EXPECT_EQ(count.size(), 2u);
    EXPECT_GT(count[0], count[1]);
    EXPECT_GT(count[1], 200);
    // With a margin of 0 only the best is played.
    strength_rec strict = s;
    // The second line lies at least 1 below the best, as spread is never less than 1 there, so it
    // now falls outside.
    strict.margin = 0;
    EXPECT_EQ(choices(lines, strict), (std::map<int, int>{{0, 2000}}));
}

TEST_F(StrengthTest, AMateSeenIsPlayedAndNothingToChooseGivesLineZero) {
    strength_rec s = strength_for_elo(STRENGTH_ELO_MIN);
    const std::vector<line_rec> mating = {line_of(101, 100, 5), line_of(102, MATE_VALUE - 5, 5),
                                          line_of(103, MATE_VALUE - 9, 5)};
    // The two mates are only 4 points apart, close enough for a random choice between ordinary
    // values, yet the higher one must win every draw.
    EXPECT_EQ(choices(mating, s), (std::map<int, int>{{1, 2000}}));
    const std::vector<line_rec> none = {line_of(0, 0, 0), line_of(0, 0, 0)};
    // With no searched line, or a count of 0, the answer is index 0, which therefore does not
    // prove that a playable line exists.
    EXPECT_EQ(strength_choose(none.data(), 2, s), 0);
    EXPECT_EQ(strength_choose(none.data(), 0, s), 0);
}

TEST_F(StrengthTest, TheSeedRepeatsTheChoices) {
    strength_rec s = strength_for_elo(STRENGTH_ELO_MIN);
    // All four moves differ, have the same depth and lie within 20 points, so the seed has a real
    // choice to decide.
    const std::vector<line_rec> lines = {line_of(101, 30, 6), line_of(102, 20, 6),
                                         line_of(103, 15, 6), line_of(104, 10, 6)};
    // Seeds afresh on each call, so the picks depend on the seed alone and not on earlier draws.
    // With 64 picks, two seeds are very unlikely to agree throughout.
    auto draw = [&](uint64_t seed) {
        strength_seed(seed);
        std::vector<int> picks;
        for (int i = 0; i < 64; i++) picks.push_back(strength_choose(lines.data(), 4, s));
        return picks;
    };
    std::vector<int> first = draw(7);
    EXPECT_EQ(draw(7), first);
    EXPECT_NE(draw(8), first);
}
