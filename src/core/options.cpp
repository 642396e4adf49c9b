#include "core/options.h"

#include "core/services.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>

option_settings options;

namespace {

// The decimal text of a figure, made by the compiler, so that a default the
// code also uses is written once.
template <int N> struct figure_text {
    // Twelve bytes fit the longest int: "-2147483648" is 11 characters plus a terminator. The zero
    // fill supplies that terminator, since the constructor writes none.
    char text[12] = {};
    constexpr figure_text() {
        char digits[12] = {};
        int size = 0, at = 0;
        // Widened before the negation, because the opposite of INT_MIN does not fit an int.
        long long n = N < 0 ? -static_cast<long long>(N) : N;
        do {
            // Digits come out lowest first, so the last loop copies them back in reverse: 16 is
            // held as '6', '1' and written as "16". Testing n after the step lets 0 still yield
            // one digit.
            digits[size++] = static_cast<char>('0' + n % 10);
            n /= 10;
        } while (n != 0);
        if (N < 0) text[at++] = '-';
        while (size > 0) text[at++] = digits[--size];
    }
};
template <int N> constexpr figure_text<N> figure{};

static_assert(figure<-2048>.text[0] == '-' && figure<-2048>.text[4] == '8' &&
              figure<-2048>.text[5] == '\0');

constexpr const char* null_move_choices[] = {"Always", "Fail High", "Never", nullptr};
constexpr const char* verify_choices[] = {"Always", "Endgame", "Never", nullptr};
static_assert(NULL_MOVE_FAIL_HIGH == 1 && NULL_MOVE_NEVER == 2 && VERIFY_ENDGAME == 1 &&
              VERIFY_NEVER == 2);

// The current values, as given; none before options_reset.
char* option_values[OPTION_COUNT];

} // namespace

// Columns: identifier, name, declared, type, default, min, max, choices, typed
// field (int or bool), effect of a "setoption", and for a string whether a bare
// "value" empties it.
// clang-format off
constexpr option_rec option_table[] = {
    {OPT_HASH,                    "Hash",                     true,  OPTION_SIZE,   figure<HASH_DEFAULT_MB>.text, HASH_MIN_MB, HASH_MAX_MB, nullptr, &options.hash_mb, nullptr, RESIZES_TABLE},
    {OPT_SEARCH_TIME,             "Search Time",              true,  OPTION_SPIN,   "0",               0, 3600, nullptr, &options.search_time, nullptr, ACTS_WHEN_READ},
    {OPT_SEARCH_DEPTH,            "Search Depth",             true,  OPTION_SPIN,   "0",               0, 20,   nullptr, &options.search_depth, nullptr, ACTS_WHEN_READ},
    {OPT_PONDER,                  "Ponder",                   true,  OPTION_CHECK,  "false",           0, 0,    nullptr, nullptr, &options.ponder, ACTS_WHEN_READ},
    {OPT_OWN_BOOK,                "OwnBook",                  true,  OPTION_CHECK,  "true",            0, 0,    nullptr, nullptr, &options.own_book, ACTS_WHEN_READ},
    {OPT_BOOK_FILE,               "BookFile",                 true,  OPTION_STRING, "performance.bin", 0, 0,    nullptr, nullptr, nullptr, ACTS_WHEN_READ, true},
    {OPT_BITBASES_PATH,           "Bitbases Path",            true,  OPTION_STRING, "c:/egbb/",        0, 0,    nullptr, nullptr, nullptr, RELOADS_BITBASES},
    {OPT_BITBASES_CACHE_SIZE,     "Bitbases Cache Size",      true,  OPTION_SPIN,   "16",              16, 1024, nullptr, &options.bitbases_cache_mb, nullptr, RELOADS_BITBASES},
    {OPT_MULTIPV,                 "MultiPV",                  true,  OPTION_SPIN,   "1",               1, MAX_PV_LINES, nullptr, &options.multipv, nullptr, ACTS_WHEN_READ},
    {OPT_NULL_MOVE_PRUNING,       "NullMove Pruning",         true,  OPTION_COMBO,  "Always",          0, 0,    null_move_choices, &options.null_move_pruning, nullptr, ACTS_WHEN_READ},
    {OPT_NULL_MOVE_REDUCTION,     "NullMove Reduction",       true,  OPTION_SPIN,   "3",               1, 4,    nullptr, &options.null_move_reduction, nullptr, ACTS_WHEN_READ},
    {OPT_VERIFICATION_SEARCH,     "Verification Search",      true,  OPTION_COMBO,  "Always",          0, 0,    verify_choices, &options.verification_search, nullptr, ACTS_WHEN_READ},
    {OPT_VERIFICATION_REDUCTION,  "Verification Reduction",   true,  OPTION_SPIN,   "5",               1, 6,    nullptr, &options.verification_reduction, nullptr, ACTS_WHEN_READ},
    {OPT_HISTORY_PRUNING,         "History Pruning",          true,  OPTION_CHECK,  "true",            0, 0,    nullptr, nullptr, &options.history_pruning, ACTS_WHEN_READ},
    {OPT_HISTORY_THRESHOLD,       "History Threshold",        true,  OPTION_SPIN,   "70",              0, 100,  nullptr, &options.history_threshold, nullptr, ACTS_WHEN_READ},
    {OPT_FUTILITY_PRUNING,        "Futility Pruning",         true,  OPTION_CHECK,  "true",            0, 0,    nullptr, nullptr, &options.futility_pruning, ACTS_WHEN_READ},
    {OPT_FUTILITY_MARGIN,         "Futility Margin",          true,  OPTION_SPIN,   "100",             0, 500,  nullptr, &options.futility_margin, nullptr, ACTS_WHEN_READ},
    {OPT_EXTENDED_FUTILITY_MARGIN, "Extended Futility Margin", true, OPTION_SPIN,   "200",             0, 900,  nullptr, &options.extended_futility_margin, nullptr, ACTS_WHEN_READ},
    {OPT_DELTA_PRUNING,           "Delta Pruning",            true,  OPTION_CHECK,  "true",            0, 0,    nullptr, nullptr, &options.delta_pruning, ACTS_WHEN_READ},
    {OPT_DELTA_MARGIN,            "Delta Margin",             true,  OPTION_SPIN,   "50",              0, 500,  nullptr, &options.delta_margin, nullptr, ACTS_WHEN_READ},
    {OPT_QUIESCENCE_CHECK_PLIES,  "Quiescence Check Plies",   true,  OPTION_SPIN,   "1",               0, 2,    nullptr, &options.quiescence_check_plies, nullptr, ACTS_WHEN_READ},
    {OPT_MATERIAL,                "Material",                 true,  OPTION_SPIN,   "100",             0, 400,  nullptr, &options.material, nullptr, ACTS_WHEN_READ},
    {OPT_PIECE_ACTIVITY,          "Piece Activity",           true,  OPTION_SPIN,   "100",             0, 400,  nullptr, &options.piece_activity, nullptr, ACTS_WHEN_READ},
    {OPT_PIECE_SQUARE_ACTIVITY,   "Piece Square Activity",    true,  OPTION_SPIN,   "100",             0, 400,  nullptr, &options.piece_square_activity, nullptr, ACTS_WHEN_READ},
    {OPT_KING_SAFETY,             "King Safety",              true,  OPTION_SPIN,   "100",             0, 400,  nullptr, &options.king_safety, nullptr, ACTS_WHEN_READ},
    {OPT_PAWN_STRUCTURE,          "Pawn Structure",           true,  OPTION_SPIN,   "100",             0, 400,  nullptr, &options.pawn_structure, nullptr, ACTS_WHEN_READ},
    {OPT_PASSED_PAWNS,            "Passed Pawns",             true,  OPTION_SPIN,   "100",             0, 400,  nullptr, &options.passed_pawns, nullptr, ACTS_WHEN_READ},
    {OPT_OSTRA_LAZY_EVAL,         "Ostra Lazy Eval",          true,  OPTION_CHECK,  "true",            0, 0,    nullptr, nullptr, &options.lazy_eval, ACTS_WHEN_READ},
    {OPT_OSTRA_LAZY_EVAL_MARGIN,  "Ostra Lazy Eval Margin",   true,  OPTION_SPIN,   figure<LAZY_EVAL_MARGIN_DEFAULT>.text, 0, 900, nullptr, &options.lazy_eval_margin, nullptr, ACTS_WHEN_READ},
    {OPT_OSTRA_EXCHANGE_BONUS,    "Ostra Exchange Bonus",     false, OPTION_SPIN,   figure<EXCHANGE_BONUS_DEFAULT>.text, 0, 100, nullptr, &options.exchange_bonus, nullptr, ACTS_WHEN_READ},
    {OPT_OSTRA_KING_SAFETY,       "Ostra King Safety",        true,  OPTION_CHECK,  "false",           0, 0,    nullptr, nullptr, &options.king_safety_variant, ACTS_WHEN_READ},
    {OPT_OSTRA_KING_SAFETY_MARGIN, "Ostra King Safety Margin", true, OPTION_SPIN,   "1700", 500, 3000, nullptr, nullptr, nullptr, ACTS_WHEN_READ},
    {OPT_OSTRA_EXTENDED_HISTORY_PRUNING, "Ostra Extended History Pruning", true, OPTION_CHECK, "false", 0, 0, nullptr, nullptr, nullptr, ACTS_WHEN_READ},
    {OPT_OSTRA_HISTORY_THRESHOLD, "Ostra History Threshold",  false, OPTION_SPIN,   "40",              0, 100,  nullptr, nullptr, nullptr, ACTS_WHEN_READ},
    {OPT_NUMBER_OF_THREADS,       "Number of Threads",        true,  OPTION_SPIN,   figure<THREADS_DEFAULT>.text, 1, NUMBER_OF_THREADS_MAX, nullptr, &options.threads, nullptr, MAKES_THREADS},
    {OPT_UCI_CHESS960,            "UCI_Chess960",             true,  OPTION_CHECK,  "false",           0, 0,    nullptr, nullptr, &options.chess960, ACTS_WHEN_READ},
    {OPT_SYZYGY_PATH,             "SyzygyPath",               true,  OPTION_STRING, OPTION_EMPTY_TEXT, 0, 0,    nullptr, nullptr, nullptr, RELOADS_BITBASES, true},
    {OPT_SYZYGY_PROBE_DEPTH,      "SyzygyProbeDepth",         true,  OPTION_SPIN,   "1",               1, 100,  nullptr, &options.syzygy_probe_depth, nullptr, ACTS_WHEN_READ},
    {OPT_SYZYGY_PROBE_LIMIT,      "SyzygyProbeLimit",         true,  OPTION_SPIN,   figure<SYZYGY_PROBE_LIMIT_MAX>.text, 0, SYZYGY_PROBE_LIMIT_MAX, nullptr, &options.syzygy_probe_limit, nullptr, ACTS_WHEN_READ},
    {OPT_SYZYGY_50_MOVE_RULE,     "Syzygy50MoveRule",         true,  OPTION_CHECK,  "true",            0, 0,    nullptr, nullptr, &options.syzygy_50_move_rule, ACTS_WHEN_READ},
    {OPT_THREADS,                 "Threads",                  true,  OPTION_SPIN,   figure<THREADS_DEFAULT>.text, 1, MAX_THREADS, nullptr, &options.threads, nullptr, MAKES_THREADS},
    {OPT_MOVE_OVERHEAD,           "Move Overhead",            true,  OPTION_SPIN,   "0",               0, MOVE_OVERHEAD_MAX_MS, nullptr, &options.move_overhead_ms, nullptr, ACTS_WHEN_READ},
    {OPT_CLEAR_HASH,              "Clear Hash",               true,  OPTION_BUTTON, "",                0, 0,    nullptr, nullptr, nullptr, CLEARS_TABLE},
    {OPT_UCI_SHOW_WDL,            "UCI_ShowWDL",              true,  OPTION_CHECK,  "false",           0, 0,    nullptr, nullptr, &options.show_wdl, ACTS_WHEN_READ},
    {OPT_UCI_LIMIT_STRENGTH,      "UCI_LimitStrength",        true,  OPTION_CHECK,  "false",           0, 0,    nullptr, nullptr, &options.limit_strength, ACTS_WHEN_READ},
    {OPT_UCI_ELO,                 "UCI_Elo",                  true,  OPTION_SPIN,   figure<STRENGTH_ELO_DEFAULT>.text, STRENGTH_ELO_MIN, STRENGTH_ELO_MAX, nullptr, &options.elo, nullptr, ACTS_WHEN_READ},
};
// clang-format on

namespace {

constexpr bool rows_in_identifier_order() {
    for (int i = 0; i < OPTION_COUNT; i++)
        if (option_table[i].id != i) return false;
    return true;
}
static_assert(std::size(option_table) == OPTION_COUNT && rows_in_identifier_order(),
              "one row per identifier, in the order of option_id");

constexpr bool names_fit() {
    for (const option_rec& row : option_table)
        if (std::char_traits<char>::length(row.name) >= OPTION_NAME_SIZE) return false;
    return true;
}
static_assert(names_fit(), "every name fits OPTION_NAME_SIZE");

// ASCII only and independent of the locale, unlike tolower.
char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool is_blank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Leading blanks, optional sign, digits; saturates at the given bounds.
long long parse_decimal(const char* text, long long low, long long high) {
    while (is_blank(*text)) text++;
    bool negative = false;
    // Takes at most one sign, so "+-5" stops before any digit and yields 0.
    if (*text == '+' || *text == '-') negative = *text++ == '-';
    long long n = 0;
    for (; *text >= '0' && *text <= '9'; text++) {
        int digit = *text - '0';
        if (!negative) {
            // The test comes before the multiplication, so the sum cannot overflow. With high
            // 2147483647 and n 214748364, digit 7 gives the limit 214748364 and is accepted, while
            // digit 8 gives 214748363 and saturates. Once n equals high, further digits leave it
            // there.
            n = (n > (high - digit) / 10) ? high : n * 10 + digit;
        } else {
            // Negative numbers are built downwards, because the lowest value has no positive
            // counterpart in its type: LLONG_MIN could not be reached by negating at the end.
            n = (n < (low + digit) / 10) ? low : n * 10 - digit;
        }
    }
    // Whatever follows the digits is ignored, so "12abc" reads as 12; option_range relies on this
    // to read a number in the middle of its text.
    return n;
}

int clamp_to(int n, int low, int high) { return n < low ? low : (n > high ? high : n); }

int choice_index(const option_rec& row, const char* text) {
    for (int i = 0; row.choices[i] != nullptr; i++)
        if (text_equals_nocase(row.choices[i], text)) return i;
    return OPTION_NO_CHOICE;
}

void parse_field(const option_rec& row, const char* text) {
    if (row.number == nullptr && row.flag == nullptr) return;
    switch (row.type) {
    case OPTION_SPIN:
        *row.number = clamp_to(text_to_int(text), row.min, row.max);
        break;
    case OPTION_SIZE: {
        int n = text_to_int(text);
        *row.number = n < row.min ? text_to_int(row.default_text) : (n > row.max ? row.max : n);
        break;
    }
    case OPTION_CHECK:
        *row.flag = text_is_true(text);
        break;
    case OPTION_COMBO:
        *row.number = choice_index(row, text);
        break;
    case OPTION_STRING:
    case OPTION_BUTTON:
        break;
    }
}

void store_text(option_id id, const char* text) {
    size_t length = strlen(text);
    char* copy = static_cast<char*>(my_malloc(length + 1));
    memcpy(copy, text, length + 1);
    free(option_values[id]);
    option_values[id] = copy;
}

const char* type_word(option_type type) {
    switch (type) {
    case OPTION_SPIN:
    case OPTION_SIZE:
        return "spin";
    case OPTION_CHECK:
        return "check";
    case OPTION_STRING:
        return "string";
    case OPTION_COMBO:
        return "combo";
    case OPTION_BUTTON:
        return "button";
    }
    return "";
}

// What follows the value in the option's line: its range or its choices.
void extra_text(const option_rec& row, char* text, size_t size) {
    text[0] = '\0';
    if (row.type == OPTION_SPIN || row.type == OPTION_SIZE) {
        snprintf(text, size, " min %d max %d", row.min, row.max);
    } else if (row.type == OPTION_COMBO) {
        size_t at = 0;
        for (int i = 0; row.choices[i] != nullptr && at < size; i++)
            at += static_cast<size_t>(snprintf(text + at, size - at, " var %s", row.choices[i]));
    }
}

} // namespace

bool text_equals_nocase(const char* a, const char* b) {
    for (; *a && *b; a++, b++)
        if (lower(*a) != lower(*b)) return false;
    // The loop ends at the first terminator, so this holds only when both texts end together:
    // "Hash" against "Hash2" compares 0 with '2'.
    return *a == *b;
}

int text_to_int(const char* text) {
    return static_cast<int>(parse_decimal(text, INT_MIN, INT_MAX));
}

long long text_to_int64(const char* text) { return parse_decimal(text, LLONG_MIN, LLONG_MAX); }

bool text_is_true(const char* text) {
    return text_equals_nocase(text, "true") || text_equals_nocase(text, "yes") ||
           strcmp(text, "1") == 0;
}

void options_reset() {
    for (const option_rec& row : option_table) option_set(row.id, row.default_text);
}

void option_set(option_id id, const char* text) {
    const option_rec& row = option_table[id];
    store_text(id, text);
    parse_field(row, text);
}

const option_rec* option_lookup(const char* name) {
    for (const option_rec& row : option_table)
        if (text_equals_nocase(row.name, name)) return &row;
    return nullptr;
}

const char* option_text(option_id id) { return option_values[id]; }

bool option_below_min(option_id id) {
    return text_to_int(option_values[id]) < option_table[id].min;
}

bool option_is_empty(option_id id) {
    const char* value = option_values[id];
    return value[0] == '\0' || strcmp(value, OPTION_EMPTY_TEXT) == 0;
}

void options_announce() {
    for (const option_rec& row : option_table) {
        if (!row.declared) continue;
        if (row.type == OPTION_BUTTON) {
            send_line("option name %s type button", row.name);
            continue;
        }
        // A row announced empty by its default says so again when it is set empty.
        const char* value = option_values[row.id];
        if (strcmp(row.default_text, OPTION_EMPTY_TEXT) == 0 && value[0] == '\0')
            value = OPTION_EMPTY_TEXT;
        char extra[96];
        extra_text(row, extra, sizeof extra);
        send_line("option name %s type %s default %s%s", row.name, type_word(row.type), value,
                  extra);
    }
}
