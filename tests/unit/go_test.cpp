// The "go" line: its keyword rules and the limits and time budget it produces.
#include "board/values.h"
#include "core/options.h"
#include "search/clock.h"
#include "search/pool.h"
#include "search/strength.h"
#include "search/thread.h"
#include "shell/go.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

go_request tokens(std::string line) { return parse_go_tokens(line.data()); }

class GoLimits : public ::testing::Test {
  protected:
    void SetUp() override { options_reset(); }
    void limits(const std::string& line, int turn = WHITE) {
        reset_search_state();
        clock_plan(tokens(line), turn);
    }
};

} // namespace

TEST(GoTokens, KeywordsValuesAndSkippedTokens) {
    go_request r = tokens("go wtime 60000 btime 30500 winc 1000 binc 0 movestogo 12 depth 7 mate 3 "
                          "movetime 250 nodes 123456789012 infinite ponder");
    EXPECT_DOUBLE_EQ(r.wtime, 60.0);
    EXPECT_DOUBLE_EQ(r.btime, 30.5);
    EXPECT_DOUBLE_EQ(r.winc, 1.0);
    EXPECT_DOUBLE_EQ(r.binc, 0.0);
    EXPECT_EQ(r.movestogo, 12);
    EXPECT_EQ(r.depth, 7);
    EXPECT_EQ(r.mate, 3);
    EXPECT_DOUBLE_EQ(r.movetime, 0.25);
    EXPECT_EQ(r.nodes, 123456789012);
    EXPECT_TRUE(r.infinite);
    EXPECT_TRUE(r.ponder);
    EXPECT_EQ(r.perft, -1);

    // "perft" takes a depth (below 0: 0, counted as 1); other words are skipped.
    EXPECT_EQ(tokens("go perft 3").perft, 3);
    EXPECT_EQ(tokens("go perft -2 wtime 100 foo").perft, 0);
    EXPECT_EQ(tokens("go searchmoves e2e4 perft 2").perft, 2);

    // Nothing given: every value "not given".
    r = tokens("go ");
    EXPECT_EQ(r.wtime, -1.0);
    EXPECT_EQ(r.movetime, -1.0);
    EXPECT_EQ(r.depth, -1);
    EXPECT_EQ(r.mate, -1);
    EXPECT_FALSE(r.infinite || r.ponder);

    // Repeated keywords keep the last value; runs of blanks separate like one;
    // unknown tokens, wrong case and the moves after searchmoves are skipped; a
    // value that is no number reads as 0.
    r = tokens("go  depth 3   depth 9 Depth 2 searchmoves e2e4 d2d4 wtime abc INFINITE");
    EXPECT_EQ(r.depth, 9);
    EXPECT_EQ(r.wtime, 0.0);
    EXPECT_FALSE(r.infinite);
}

// The moves after "searchmoves" run to the next keyword; a later "searchmoves"
// adds to them, and tokens too long to be moves are left out.
TEST(GoTokens, SearchmovesAndNodes) {
    const struct {
        const char* line;
        std::vector<std::string> moves;
        int depth;
        int64_t nodes;
    } rows[] = {
        {"go searchmoves e2e4 d2d4", {"e2e4", "d2d4"}, -1, -1},
        {"go searchmoves e7e8q depth 5 nodes 900", {"e7e8q"}, 5, 900},
        {"go depth 2 searchmoves a2a3 searchmoves h2h4 e2e4e2e4 nodes -7", {"a2a3", "h2h4"}, 2, 0},
        {"go searchmoves", {}, -1, -1},
        {"go searchmoves nodes 99999999999", {}, -1, 99999999999},
    };
    for (const auto& row : rows) {
        go_request r = tokens(row.line);
        std::vector<std::string> moves(r.searchmoves, r.searchmoves + r.searchmove_count);
        EXPECT_EQ(moves, row.moves) << row.line;
        EXPECT_EQ(r.depth, row.depth) << row.line;
        EXPECT_EQ(r.nodes, row.nodes) << row.line;
    }
}

TEST(GoTokensDeathTest, KeywordWithoutValueIsFatal) {
    for (const char* line :
         {"go depth", "go wtime 100 btime", "go nodes", "go movetime  ", "go perft"}) {
        EXPECT_EXIT(tokens(line), ::testing::ExitedWithCode(1),
                    "^parse_go\\(\\): missing argument\n$")
            << line;
    }
}

TEST_F(GoLimits, WorkedBudgetTable) {
    struct {
        const char* line;
        bool ponder_option;
        double target, max;
    } rows[] = {
        {"go wtime 60000", false, 1.8667, 28.0},
        {"go wtime 60000", true, 2.3333, 28.0},
        {"go wtime 60000 winc 1000", false, 2.8333, 42.5},
        {"go wtime 10000 movestogo 5", false, 1.7, 4.25},
        {"go wtime 300000 winc 5000 movestogo 40", false, 14.3, 214.5},
        {"go wtime 100000 movestogo 1", false, 94.0, 94.0},
        {"go wtime 1000 winc 2000", false, 0.45, 0.45}, // a short clock (below)
        {"go movetime 2000", false, 10.0, 2.0},
        {"go wtime 10000 movestogo 0", false, 8.5 / 30, 4.25},
    };
    for (const auto& row : rows) {
        option_set(OPT_PONDER, row.ponder_option ? "true" : "false");
        limits(row.line);
        EXPECT_TRUE(search_limits.time_limited) << row.line;
        EXPECT_NEAR(search_limits.target_time, row.target, 0.00005) << row.line;
        EXPECT_NEAR(search_limits.max_time, row.max, 0.00005) << row.line;
        EXPECT_FALSE(search_limits.depth_capped) << row.line;
        EXPECT_FALSE(search_limits.unbounded) << row.line;
    }
}

// Under 2 s on the clock the reserve is half the clock, at least 50 ms; from
// 2 s up it is the second of the table above, to the millisecond (the two
// agree at 2 s).
TEST_F(GoLimits, ShortClocksReserveHalfTheClock) {
    struct {
        const char* line;
        double target, max;
    } rows[] = {
        {"go wtime 1000", 0.015, 0.225},           {"go wtime 1000 winc 10", 0.74 / 30, 0.37},
        {"go wtime 1999", 0.89955 / 30, 0.449775}, {"go wtime 2000", 0.03, 0.45},
        {"go wtime 2500", 1.375 / 30, 0.6875},     {"go wtime 100", 0.0015, 0.0225},
        {"go wtime 60", 0.007 / 30, 0.0035}, // the 50 ms floor
        {"go wtime 50 winc 10", 0.0, 0.0},   // nothing above the floor to plan
        {"go wtime 1000 movestogo 1", 0.45, 0.45},
    };
    for (const auto& row : rows) {
        limits(row.line);
        EXPECT_TRUE(search_limits.time_limited) << row.line;
        EXPECT_NEAR(search_limits.target_time, row.target, 0.00005) << row.line;
        EXPECT_NEAR(search_limits.max_time, row.max, 0.00005) << row.line;
    }
}

// "Move Overhead" comes off the own clock and off the fixed move time (or
// "Search Time" in its place) before anything is planned, never below 0.
TEST_F(GoLimits, MoveOverheadComesOffTheTime) {
    struct {
        const char* overhead;
        const char* search_time;
        const char* line;
        int turn;
        double target, max;
    } rows[] = {
        {"100", "0", "go wtime 60100", WHITE, 1.8667, 28.0},
        {"100", "0", "go wtime 1000 btime 60100", BLACK, 1.8667, 28.0},
        {"100", "0", "go movetime 2100", WHITE, 10.0, 2.0},
        {"500", "3", "go wtime 60000 movetime 100", WHITE, 12.5, 2.5},
        {"5000", "0", "go wtime 3000 winc 100", WHITE, 0.0, 0.0},
        {"5000", "0", "go movetime 1000", WHITE, 0.0, 0.0},
        {"99999", "0", "go wtime 65000", WHITE, 1.8667, 28.0}, // read as 5000
        {"-50", "0", "go wtime 60000", WHITE, 1.8667, 28.0},   // read as 0
        {"0", "0", "go wtime 60000", WHITE, 1.8667, 28.0},
    };
    for (const auto& row : rows) {
        option_set(OPT_MOVE_OVERHEAD, row.overhead);
        option_set(OPT_SEARCH_TIME, row.search_time);
        limits(row.line, row.turn);
        EXPECT_TRUE(search_limits.time_limited) << row.overhead << ": " << row.line;
        EXPECT_NEAR(search_limits.target_time, row.target, 0.00005)
            << row.overhead << ": " << row.line;
        EXPECT_NEAR(search_limits.max_time, row.max, 0.00005) << row.overhead << ": " << row.line;
    }
}

// An overdrawn clock is a clock: the engine answers after its first iteration,
// as with 0, instead of searching without a time rule.
TEST_F(GoLimits, NegativeTimesCountAsZero) {
    const struct {
        const char* line;
        double target, max;
    } rows[] = {
        {"go wtime -100 btime -100 winc 1000 binc 1000", 0.0, 0.0},
        {"go wtime -2147483648", 0.0, 0.0},
        {"go wtime 0", 0.0, 0.0},
        {"go movetime -5", 0.0, 0.0},
        {"go wtime 60000 winc -500", 1.8667, 28.0}, // a negative increment is none
    };
    for (const auto& row : rows) {
        limits(row.line);
        EXPECT_TRUE(search_limits.time_limited) << row.line;
        EXPECT_NEAR(search_limits.target_time, row.target, 0.00005) << row.line;
        EXPECT_NEAR(search_limits.max_time, row.max, 0.00005) << row.line;
    }
}

TEST_F(GoLimits, OwnClockOnlyAndSearchTimeOverride) {
    limits("go wtime 60000 btime 60000", BLACK);
    EXPECT_NEAR(search_limits.target_time, 1.8667, 0.00005);
    limits("go wtime 60000", BLACK);
    EXPECT_FALSE(search_limits.time_limited);
    limits("go btime 60000 infinite", BLACK);
    EXPECT_TRUE(search_limits.time_limited);
    EXPECT_TRUE(search_limits.unbounded);

    option_set(OPT_SEARCH_TIME, "3");
    limits("go wtime 60000 movetime 100");
    EXPECT_DOUBLE_EQ(search_limits.max_time, 3.0);
    EXPECT_DOUBLE_EQ(search_limits.target_time, 15.0);
}

TEST_F(GoLimits, DepthAndMateCaps) {
    struct {
        const char* line;
        const char* search_depth_option;
        bool capped;
        int cap;
    } rows[] = {
        {"go depth 6", "0", true, 6},
        {"go depth 0", "0", true, 0},
        {"go mate 3", "0", true, 5},
        {"go mate 3 depth 2", "0", true, 2},
        {"go mate 0", "0", true, -1},
        {"go depth -5", "0", true, 0}, // negative: 0, not "not given"
        {"go mate -1", "0", true, -1},
        {"go mate -2147483648 depth -1", "0", true, 0},
        {"go infinite", "0", false, 0},
        {"go nodes 1000", "0", false, 0},
        {"go depth 9", "4", true, 4},
        {"go wtime 5000", "7", true, 7},
        // beyond the last iteration: no overflow, as good as no cap
        {"go mate 2147483647", "0", true, 2 * MAX_DEPTH - 1},
    };
    for (const auto& row : rows) {
        option_set(OPT_SEARCH_DEPTH, row.search_depth_option);
        limits(row.line);
        EXPECT_EQ(search_limits.depth_capped, row.capped) << row.line;
        EXPECT_EQ(search_limits.depth_cap, row.cap) << row.line;
    }
}

TEST_F(GoLimits, ResetClearsThePreviousSearch) {
    option_set(OPT_THREADS, "3");
    ASSERT_TRUE(search_threads_make(3));
    for (int t = 0; t < 3; t++) {
        search_threads[t]->slot.stop = true;
        search_threads[t]->slot.node_count.set(77);
        search_threads[t]->lines[0].depth = 5;
    }
    clock_flags.easy_move = true;
    clock_flags.previous_value = 40;
    limits("go depth 3 ponder");
    EXPECT_TRUE(search_limits.unbounded);
    EXPECT_FALSE(clock_flags.easy_move);
    EXPECT_EQ(clock_flags.previous_value, 0);
    for (int t = 0; t < 3; t++) {
        EXPECT_FALSE(search_threads[t]->slot.stop.load());
        EXPECT_EQ(search_threads[t]->slot.node_count.get(), 0);
        EXPECT_EQ(search_threads[t]->slot.poll_countdown,
                  t == 0 ? POLL_INTERVAL : HELPER_POLL_INTERVAL);
        EXPECT_EQ(search_threads[t]->lines[0].depth, 0);
    }
}

// Thread 0 polls more often only when a move's whole budget is under a second,
// or under a node limit.
TEST_F(GoLimits, ShortBudgetPollsOften) {
    const struct {
        const char* go;
        int interval;
    } cases[] = {
        {"go wtime 900 btime 900 winc 10 binc 10", SHORT_BUDGET_POLL_INTERVAL},
        {"go movetime 300", SHORT_BUDGET_POLL_INTERVAL},
        {"go wtime 3000 btime 3000", SHORT_BUDGET_POLL_INTERVAL}, // max_time 0.925 s
        {"go wtime 60000 btime 60000", POLL_INTERVAL},
        {"go movetime 1000", POLL_INTERVAL},
        {"go infinite", POLL_INTERVAL},
        {"go nodes 50000", SHORT_BUDGET_POLL_INTERVAL}, // a node limit is checked as often
        {"go nodes 2000", SHORT_BUDGET_POLL_INTERVAL},  // however small
    };
    for (const auto& c : cases) {
        limits(c.go);
        EXPECT_EQ(search_limits.poll_interval, c.interval) << c.go;
    }
    // A limited strength's small node budget is polled about ten times, and
    // ends the search at the lower of the budget and "go nodes".
    option_set(OPT_UCI_LIMIT_STRENGTH, "true");
    option_set(OPT_UCI_ELO, "1350");
    const int64_t budget = strength_for_elo(1350).node_budget;
    ASSERT_LT(budget, NODE_LIMIT_POLLS * SHORT_BUDGET_POLL_INTERVAL);
    const struct {
        const char* go;
        int64_t limit;
        int interval;
    } limited[] = {
        {"go wtime 60000 btime 60000", budget, static_cast<int>(budget / NODE_LIMIT_POLLS) + 1},
        {"go nodes 1000000", budget, static_cast<int>(budget / NODE_LIMIT_POLLS) + 1},
        {"go nodes 500", 500, SHORT_BUDGET_POLL_INTERVAL},
    };
    for (const auto& c : limited) {
        limits(c.go);
        EXPECT_TRUE(search_limits.node_limited) << c.go;
        EXPECT_EQ(search_limits.node_limit, c.limit) << c.go;
        EXPECT_EQ(search_limits.poll_interval, c.interval) << c.go;
    }
    strength = strength_rec{}; // the next tests search at full strength
}

// A limited strength's node budget ends its ponder search too, so the move
// played after "ponderhit" comes from a search of the level's size (it ran on
// to depth 12 and 3 million nodes after a second of pondering at 1350).
// "infinite" is analysis and runs until "stop"; without the limit a ponder
// search is held as ever.
TEST_F(GoLimits, ALimitedStrengthPonderSearchEndsAtItsBudget) {
    const int64_t budget = strength_for_elo(1350).node_budget;
    const struct {
        bool limited;
        const char* go;
        bool ends_at_budget, ends_after_ponderhit;
    } rows[] = {
        {true, "go ponder wtime 60000 btime 60000", true, true},
        {true, "go wtime 60000 btime 60000", true, true},
        {true, "go infinite", false, true},
        {true, "go ponder infinite", false, true},
        {false, "go ponder nodes 2000", false, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.go);
        option_set(OPT_UCI_LIMIT_STRENGTH, row.limited ? "true" : "false");
        option_set(OPT_UCI_ELO, "1350");
        limits(row.go);
        search_thread& t = *search_threads[0];
        t.slot.stop_allowed = true;
        t.slot.node_count.set(budget - 1);
        EXPECT_FALSE(clock_poll_ends(t));
        t.slot.node_count.set(budget);
        EXPECT_EQ(clock_poll_ends(t), row.ends_at_budget);
        EXPECT_EQ(clock_iteration_ends(t, 3), row.ends_at_budget);
        clock_ponderhit();
        EXPECT_EQ(clock_poll_ends(t), row.ends_after_ponderhit);
    }
    strength = strength_rec{}; // the next tests search at full strength
}
