// The option table's readers.
#include "core/options.h"

#include "search/pool.h"
#include "shell/uci.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <iterator>
#include <string>

namespace {

struct OptionsTest : ::testing::Test {
    void SetUp() override { options_reset(); }
    void TearDown() override { options_reset(); }
};

} // namespace

// The design's 35 rows (33 declared) first, then the added ones, all declared.
TEST_F(OptionsTest, TableHasTheThirtyFiveRowsOfTheDesignFirst) {
    constexpr int DESIGN_ROWS = 35;
    int declared = 0;
    for (int i = 0; i < DESIGN_ROWS; i++) declared += option_table[i].declared;
    EXPECT_EQ(declared, 33);
    EXPECT_STREQ(option_table[DESIGN_ROWS - 1].name, "Number of Threads");
    EXPECT_FALSE(option_lookup("Ostra Exchange Bonus")->declared);
    EXPECT_FALSE(option_lookup("Ostra History Threshold")->declared);
    const char* added[] = {"UCI_Chess960",      "SyzygyPath",       "SyzygyProbeDepth",
                           "SyzygyProbeLimit",  "Syzygy50MoveRule", "Threads",
                           "Move Overhead",     "Clear Hash",       "UCI_ShowWDL",
                           "UCI_LimitStrength", "UCI_Elo"};
    ASSERT_EQ(OPTION_COUNT, DESIGN_ROWS + static_cast<int>(std::size(added)));
    for (size_t i = 0; i < std::size(added); i++) {
        EXPECT_STREQ(option_table[DESIGN_ROWS + i].name, added[i]);
        EXPECT_TRUE(option_table[DESIGN_ROWS + i].declared);
    }
}

// "<empty>", the default of SyzygyPath, and an empty text both read as empty.
TEST_F(OptionsTest, EmptyTextOrTheEmptyWordIsEmpty) {
    EXPECT_STREQ(option_get("SyzygyPath"), "<empty>");
    EXPECT_TRUE(option_is_empty("SyzygyPath"));
    option_put("SyzygyPath", "");
    EXPECT_TRUE(option_is_empty("SyzygyPath"));
    option_put("SyzygyPath", "/tables");
    EXPECT_FALSE(option_is_empty("SyzygyPath"));
    option_put("SyzygyPath", "<EMPTY>");
    EXPECT_FALSE(option_is_empty("SyzygyPath")) << "a folder's name, as given";
}

TEST_F(OptionsTest, LookupIgnoresAsciiCaseButNeedsTheWholeName) {
    EXPECT_EQ(option_lookup("hash"), &option_table[0]);
    EXPECT_EQ(option_lookup("NUMBER OF THREADS"), &option_table[34]);
    EXPECT_EQ(option_lookup("Has"), nullptr);
    EXPECT_EQ(option_lookup("Hash "), nullptr);
    EXPECT_EQ(option_lookup(""), nullptr);
    EXPECT_FALSE(option_put("Nonsense", "1"));
}

TEST_F(OptionsTest, IntegerReadingLikeTheCConversionWithSaturation) {
    struct row {
        const char* text;
        int value;
    };
    const row rows[] = {
        {"16", 16},
        {"  42", 42},
        {"-7", -7},
        {"+9", 9},
        {"12abc", 12},
        {"abc", 0},
        {"", 0},
        {"- 5", 0},
        {"\t 3", 3},
        {"2147483647", INT_MAX},
        {"2147483648", INT_MAX},
        {"99999999999999999999", INT_MAX},
        {"-2147483648", INT_MIN},
        {"-99999999999999999999", INT_MIN},
    };
    for (const row& r : rows) {
        ASSERT_TRUE(option_put("Hash", r.text));
        EXPECT_EQ(option_int("Hash"), r.value) << '"' << r.text << '"';
    }
    EXPECT_EQ(text_to_int64("9223372036854775807000"), LLONG_MAX);
    EXPECT_EQ(text_to_int64("-12345678901"), -12345678901LL);
}

// Every spin option but "Hash" reads as the nearest bound of its announced
// range when its value lies outside it, and as itself inside it.
TEST_F(OptionsTest, SpinOptionsReadWithinTheirAnnouncedRanges) {
    int spins = 0;
    for (const option_rec& row : option_table) {
        int low = 0, high = 0;
        if (strcmp(row.type_name, "spin") != 0) continue;
        ASSERT_TRUE(option_range(row, &low, &high)) << row.name;
        ASSERT_LT(low, high) << row.name;
        spins++;
        const struct {
            std::string text;
            int value;
        } cases[] = {
            {"99999999999", high},
            {"-99999999999", low},
            {std::to_string(high + 1), high},
            {std::to_string(low - 1), low},
            {std::to_string(low), low},
            {std::to_string(high), high},
            {std::to_string(low + 1), low + 1},
            {"abc", low > 0 ? low : 0},
        };
        for (const auto& c : cases) {
            option_put(row.name, c.text.c_str());
            EXPECT_EQ(option_spin(row.name), c.value) << row.name << " = " << c.text;
        }
        EXPECT_STREQ(option_get(row.name), "abc"); // the stored text is untouched
    }
    EXPECT_EQ(spins, 28);
    int low = 0, high = 0;
    option_range(*option_lookup("Number of Threads"), &low, &high);
    EXPECT_EQ(high, NUMBER_OF_THREADS_MAX);
    option_range(*option_lookup("Threads"), &low, &high);
    EXPECT_EQ(high, MAX_THREADS); // the per-thread arrays hold every value read
    option_range(*option_lookup("MultiPV"), &low, &high);
    EXPECT_EQ(high, MAX_PV_LINES);
    EXPECT_FALSE(option_range(*option_lookup("Ponder"), &low, &high));
}

// The thread count is the one set last through either name, each read in its
// own range; each name keeps the text set through it.
TEST_F(OptionsTest, ThreadCountIsTheLastSetThroughEitherName) {
    struct row {
        const char* line;
        int count;
        const char *number_of_threads, *threads; // the texts shown
    } rows[] = {
        {"setoption name Threads value 64", 64, "2", "64"},
        {"setoption name Number of Threads value 64", NUMBER_OF_THREADS_MAX, "64", "64"},
        {"setoption name threads value 5000", MAX_THREADS, "64", "5000"},
        {"setoption name Number of Threads value 3", 3, "3", "5000"},
        {"setoption name Threads value 0", 1, "3", "0"},
        {"setoption name NUMBER OF THREADS value x", 1, "x", "0"},
        {"setoption name Threads value 1024", 1024, "x", "1024"},
    };
    for (const row& r : rows) {
        std::string line = r.line;
        setoption_command(line.data());
        EXPECT_EQ(threads_asked, r.count) << r.line;
        EXPECT_STREQ(option_get("Number of Threads"), r.number_of_threads) << r.line;
        EXPECT_STREQ(option_get("Threads"), r.threads) << r.line;
    }
    threads_asked = THREADS_DEFAULT;
}

TEST_F(OptionsTest, BooleanRule) {
    const char* true_texts[] = {"true", "TRUE", "True", "yes", "YES", "1"};
    const char* false_texts[] = {"false", "no", "0", "on", "", "1 ", " true", "truex"};
    for (const char* t : true_texts) {
        option_put("Ponder", t);
        EXPECT_TRUE(option_is_true("Ponder")) << t;
    }
    for (const char* t : false_texts) {
        option_put("Ponder", t);
        EXPECT_FALSE(option_is_true("Ponder")) << t;
    }
}

TEST_F(OptionsTest, ResetRestoresDefaults) {
    option_put("MultiPV", "5");
    options_reset();
    for (const option_rec& row : option_table) EXPECT_STREQ(row.value, row.default_text);
}

TEST_F(OptionsTest, UnknownNameInOptionGetIsFatal) {
    EXPECT_EXIT(option_get("No Such Option"), ::testing::ExitedWithCode(1),
                "option_get\\(\\): unknown option \"No Such Option\"");
}
