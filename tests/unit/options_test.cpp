// The option table: lookup by name, the setter, and the typed fields it parses.
#include "core/options.h"

#include "shell/uci.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

namespace {

// The option table is shared state that the tests overwrite through option_put, so the fixture
// restores the defaults on both sides of each test. Without the reset in TearDown, a value such as
// the last "abc" of the spin test would leak into whatever runs next in the same process.
struct OptionsTest : ::testing::Test {
    void SetUp() override { options_reset(); }
    void TearDown() override { options_reset(); }
};

} // namespace

// Two options are set but never announced; every other row is listed.
TEST_F(OptionsTest, OnlyTheTwoHiddenRowsAreUndeclared) {
    int declared = 0;
    for (const option_rec& row : option_table) declared += row.declared;
    EXPECT_EQ(declared, OPTION_COUNT - 2);
    EXPECT_FALSE(option_table[OPT_OSTRA_EXCHANGE_BONUS].declared);
    EXPECT_FALSE(option_table[OPT_OSTRA_HISTORY_THRESHOLD].declared);
}

// "<empty>", the default of SyzygyPath, and an empty text both read as empty.
TEST_F(OptionsTest, EmptyTextOrTheEmptyWordIsEmpty) {
    EXPECT_STREQ(option_text(OPT_SYZYGY_PATH), "<empty>");
    EXPECT_TRUE(option_is_empty(OPT_SYZYGY_PATH));
    option_set(OPT_SYZYGY_PATH, "");
    EXPECT_TRUE(option_is_empty(OPT_SYZYGY_PATH));
    option_set(OPT_SYZYGY_PATH, "/tables");
    EXPECT_FALSE(option_is_empty(OPT_SYZYGY_PATH));
    option_set(OPT_SYZYGY_PATH, "<EMPTY>");
    EXPECT_FALSE(option_is_empty(OPT_SYZYGY_PATH)) << "a folder's name, as given";
}

TEST_F(OptionsTest, LookupIgnoresAsciiCaseButNeedsTheWholeName) {
    EXPECT_EQ(option_lookup("hash"), &option_table[OPT_HASH]);
    EXPECT_EQ(option_lookup("NUMBER OF THREADS"), &option_table[OPT_NUMBER_OF_THREADS]);
    EXPECT_EQ(option_lookup("Has"), nullptr);
    EXPECT_EQ(option_lookup("Hash "), nullptr);
    EXPECT_EQ(option_lookup(""), nullptr);
    EXPECT_EQ(option_lookup("Nonsense"), nullptr);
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
    for (const row& r : rows) EXPECT_EQ(text_to_int(r.text), r.value) << '"' << r.text << '"';
    EXPECT_EQ(text_to_int64("9223372036854775807000"), LLONG_MAX);
    EXPECT_EQ(text_to_int64("-12345678901"), -12345678901LL);
}

// Every spin option's field holds the nearest bound of its announced range when
// the value given lies outside it, and the value itself inside it; the text
// stays as given.
TEST_F(OptionsTest, SpinFieldsAreClampedToTheAnnouncedRange) {
    int spins = 0;
    for (const option_rec& row : option_table) {
        if (row.type != OPTION_SPIN || row.number == nullptr) continue;
        const int low = row.min, high = row.max;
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
            option_set(row.id, c.text.c_str());
            EXPECT_EQ(*row.number, c.value) << row.name << " = " << c.text;
        }
        EXPECT_STREQ(option_text(row.id), "abc");
    }
    EXPECT_EQ(spins, 25);
    // The per-thread records and the report hold every value the fields take.
    EXPECT_EQ(option_table[OPT_NUMBER_OF_THREADS].max, NUMBER_OF_THREADS_MAX);
    EXPECT_EQ(option_table[OPT_THREADS].max, MAX_THREADS);
    EXPECT_EQ(option_table[OPT_MULTIPV].max, MAX_PV_LINES);
}

// "Hash" below its minimum sizes the table by the default, not the minimum,
// and says so to the setter of the table; above its maximum it is the maximum.
TEST_F(OptionsTest, HashBelowItsMinimumTakesTheDefault) {
    const struct {
        const char* text;
        int mb;
        bool below;
    } cases[] = {
        {"16", 16, false},
        {"4", 4, false},
        {"3", HASH_DEFAULT_MB, true},
        {"0", HASH_DEFAULT_MB, true},
        {"-5", HASH_DEFAULT_MB, true},
        {"abc", HASH_DEFAULT_MB, true},
        {"65536", 65536, false},
        {"65537", HASH_MAX_MB, false},
        {"2000000000", HASH_MAX_MB, false},
    };
    for (const auto& c : cases) {
        option_set(OPT_HASH, c.text);
        EXPECT_EQ(options.hash_mb, c.mb) << c.text;
        EXPECT_EQ(option_below_min(OPT_HASH), c.below) << c.text;
        EXPECT_STREQ(option_text(OPT_HASH), c.text);
    }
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
        EXPECT_EQ(options.threads, r.count) << r.line;
        EXPECT_STREQ(option_text(OPT_NUMBER_OF_THREADS), r.number_of_threads) << r.line;
        EXPECT_STREQ(option_text(OPT_THREADS), r.threads) << r.line;
    }
}

TEST_F(OptionsTest, CheckFieldsFollowTheBooleanRule) {
    const char* true_texts[] = {"true", "TRUE", "True", "yes", "YES", "1"};
    const char* false_texts[] = {"false", "no", "0", "on", "", "1 ", " true", "truex"};
    for (const char* t : true_texts) {
        option_set(OPT_PONDER, t);
        EXPECT_TRUE(options.ponder) << t;
    }
    for (const char* t : false_texts) {
        option_set(OPT_PONDER, t);
        EXPECT_FALSE(options.ponder) << t;
    }
}

// A combo's field is the index of the choice named in any case; other text is
// no choice.
TEST_F(OptionsTest, ComboFieldsNameTheirChoice) {
    const struct {
        const char* text;
        int choice;
    } cases[] = {
        {"Always", NULL_MOVE_ALWAYS}, {"fail high", NULL_MOVE_FAIL_HIGH},
        {"NEVER", NULL_MOVE_NEVER},   {"Fail", OPTION_NO_CHOICE},
        {"", OPTION_NO_CHOICE},
    };
    for (const auto& c : cases) {
        option_set(OPT_NULL_MOVE_PRUNING, c.text);
        EXPECT_EQ(options.null_move_pruning, c.choice) << c.text;
    }
    option_set(OPT_VERIFICATION_SEARCH, "endgame");
    EXPECT_EQ(options.verification_search, VERIFY_ENDGAME);
}

TEST_F(OptionsTest, ResetRestoresDefaultsAndTheirFields) {
    option_set(OPT_MULTIPV, "5");
    option_set(OPT_OWN_BOOK, "false");
    options_reset();
    for (const option_rec& row : option_table)
        EXPECT_STREQ(option_text(row.id), row.default_text) << row.name;
    EXPECT_EQ(options.multipv, 1);
    EXPECT_TRUE(options.own_book);
    EXPECT_EQ(options.hash_mb, HASH_DEFAULT_MB);
    EXPECT_EQ(options.threads, 2);
}
