#include "core/options.h"

#include "core/services.h"

#include <climits>
#include <cstdlib>
#include <cstring>

namespace {

// The decimal text of a figure, and the range text "min LOW max HIGH", made by
// the compiler, so that the table announces the constants the code uses.
template <int N> struct figure_text {
    char text[12] = {};
    constexpr figure_text() {
        char digits[12] = {};
        int size = 0, at = 0;
        long long n = N < 0 ? -static_cast<long long>(N) : N;
        do {
            digits[size++] = static_cast<char>('0' + n % 10);
            n /= 10;
        } while (n != 0);
        if (N < 0) text[at++] = '-';
        while (size > 0) text[at++] = digits[--size];
    }
};
template <int LOW, int HIGH> struct range_text {
    char text[32] = {};
    constexpr range_text() {
        const figure_text<LOW> low;
        const figure_text<HIGH> high;
        const char* parts[4] = {"min ", low.text, " max ", high.text};
        int at = 0;
        for (const char* part : parts)
            for (; *part != '\0'; part++) text[at++] = *part;
    }
};
template <int N> constexpr figure_text<N> figure{};
template <int LOW, int HIGH> constexpr range_text<LOW, HIGH> range{};

static_assert(figure<-2048>.text[0] == '-' && figure<-2048>.text[4] == '8' &&
              figure<-2048>.text[5] == '\0');

} // namespace

// clang-format off
option_rec option_table[OPTION_COUNT] = {
    {"Hash",                           true,  figure<HASH_DEFAULT_MB>.text, "spin", range<HASH_MIN_MB, HASH_MAX_MB>.text, nullptr},
    {"Search Time",                    true,  "0",               "spin",   "min 0 max 3600", nullptr},
    {"Search Depth",                   true,  "0",               "spin",   "min 0 max 20", nullptr},
    {"Ponder",                         true,  "false",           "check",  "", nullptr},
    {"OwnBook",                        true,  "true",            "check",  "", nullptr},
    {"BookFile",                       true,  "performance.bin", "string", "", nullptr},
    {"Bitbases Path",                  true,  "c:/egbb/",        "string", "", nullptr},
    {"Bitbases Cache Size",            true,  "16",              "spin",   "min 16 max 1024", nullptr},
    {"MultiPV",                        true,  "1",               "spin",   range<1, MAX_PV_LINES>.text, nullptr},
    {"NullMove Pruning",               true,  "Always",          "combo",  "var Always var Fail High var Never", nullptr},
    {"NullMove Reduction",             true,  "3",               "spin",   "min 1 max 4", nullptr},
    {"Verification Search",            true,  "Always",          "combo",  "var Always var Endgame var Never", nullptr},
    {"Verification Reduction",         true,  "5",               "spin",   "min 1 max 6", nullptr},
    {"History Pruning",                true,  "true",            "check",  "", nullptr},
    {"History Threshold",              true,  "70",              "spin",   "min 0 max 100", nullptr},
    {"Futility Pruning",               true,  "true",            "check",  "", nullptr},
    {"Futility Margin",                true,  "100",             "spin",   "min 0 max 500", nullptr},
    {"Extended Futility Margin",       true,  "200",             "spin",   "min 0 max 900", nullptr},
    {"Delta Pruning",                  true,  "true",            "check",  "", nullptr},
    {"Delta Margin",                   true,  "50",              "spin",   "min 0 max 500", nullptr},
    {"Quiescence Check Plies",         true,  "1",               "spin",   "min 0 max 2", nullptr},
    {"Material",                       true,  "100",             "spin",   "min 0 max 400", nullptr},
    {"Piece Activity",                 true,  "100",             "spin",   "min 0 max 400", nullptr},
    {"Piece Square Activity",          true,  "100",             "spin",   "min 0 max 400", nullptr},
    {"King Safety",                    true,  "100",             "spin",   "min 0 max 400", nullptr},
    {"Pawn Structure",                 true,  "100",             "spin",   "min 0 max 400", nullptr},
    {"Passed Pawns",                   true,  "100",             "spin",   "min 0 max 400", nullptr},
    {"Ostra Lazy Eval",                true,  "true",            "check",  "", nullptr},
    {"Ostra Lazy Eval Margin",         true,  figure<LAZY_EVAL_MARGIN_DEFAULT>.text, "spin", "min 0 max 900", nullptr},
    {"Ostra Exchange Bonus",           false, figure<EXCHANGE_BONUS_DEFAULT>.text, "spin", "min 0 max 100", nullptr},
    {"Ostra King Safety",              true,  "false",           "check",  "", nullptr},
    {"Ostra King Safety Margin",       true,  figure<KING_SAFETY_MARGIN_DEFAULT>.text, "spin", "min 500 max 3000", nullptr},
    {"Ostra Extended History Pruning", true,  "false",           "check",  "", nullptr},
    {"Ostra History Threshold",        false, "40",              "spin",   "min 0 max 100", nullptr},
    {"Number of Threads",              true,  figure<THREADS_DEFAULT>.text, "spin", range<1, NUMBER_OF_THREADS_MAX>.text, nullptr},
    // The options beyond the written design, in the order of the shared option list.
    {"UCI_Chess960",                   true,  "false",           "check",  "", nullptr},
    {"SyzygyPath",                     true,  OPTION_EMPTY_TEXT, "string", "", nullptr},
    {"SyzygyProbeDepth",               true,  "1",               "spin",   "min 1 max 100", nullptr},
    {"SyzygyProbeLimit",               true,  "5",               "spin",   "min 0 max 5", nullptr},
    {"Syzygy50MoveRule",               true,  "true",            "check",  "", nullptr},
    {"Threads",                        true,  figure<THREADS_DEFAULT>.text, "spin", range<1, MAX_THREADS>.text, nullptr},
    {"Move Overhead",                  true,  "0",               "spin",   range<0, MOVE_OVERHEAD_MAX_MS>.text, nullptr},
    // A button has no value, only an action.
    {"Clear Hash",                     true,  "",                "button", "", nullptr},
    {"UCI_ShowWDL",                    true,  "false",           "check",  "", nullptr},
    {"UCI_LimitStrength",              true,  "false",           "check",  "", nullptr},
    {"UCI_Elo",                        true,  figure<STRENGTH_ELO_DEFAULT>.text, "spin", range<STRENGTH_ELO_MIN, STRENGTH_ELO_MAX>.text, nullptr},
};
// clang-format on

namespace {

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool is_blank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Leading blanks, optional sign, digits; saturates at the given bounds.
long long parse_decimal(const char* text, long long low, long long high) {
    while (is_blank(*text)) text++;
    bool negative = false;
    if (*text == '+' || *text == '-') negative = *text++ == '-';
    long long n = 0;
    for (; *text >= '0' && *text <= '9'; text++) {
        int digit = *text - '0';
        if (!negative) {
            n = (n > (high - digit) / 10) ? high : n * 10 + digit;
        } else {
            n = (n < (low + digit) / 10) ? low : n * 10 - digit;
        }
    }
    return n;
}

} // namespace

bool text_equals_nocase(const char* a, const char* b) {
    for (; *a && *b; a++, b++)
        if (lower(*a) != lower(*b)) return false;
    return *a == *b;
}

int text_to_int(const char* text) {
    return static_cast<int>(parse_decimal(text, INT_MIN, INT_MAX));
}

long long text_to_int64(const char* text) { return parse_decimal(text, LLONG_MIN, LLONG_MAX); }

void options_reset() {
    for (option_rec& row : option_table) option_put(row.name, row.default_text);
}

option_rec* option_lookup(const char* name) {
    for (option_rec& row : option_table)
        if (text_equals_nocase(row.name, name)) return &row;
    return nullptr;
}

bool option_put(const char* name, const char* text) {
    option_rec* row = option_lookup(name);
    if (row == nullptr) return false;
    size_t length = strlen(text);
    char* copy = static_cast<char*>(my_malloc(length + 1));
    memcpy(copy, text, length + 1);
    free(row->value);
    row->value = copy;
    return true;
}

const char* option_get(const char* name) {
    option_rec* row = option_lookup(name);
    if (row == nullptr) fatal_error("option_get(): unknown option \"%s\"\n", name);
    return row->value;
}

int option_int(const char* name) { return text_to_int(option_get(name)); }

int option_int_clamped(const char* name, int low, int high) {
    int n = option_int(name);
    return n < low ? low : (n > high ? high : n);
}

bool option_range(const option_rec& row, int* low, int* high) {
    if (strcmp(row.type_name, "spin") != 0) return false;
    const char* min_at = strstr(row.extra, "min ");
    const char* max_at = strstr(row.extra, "max ");
    if (min_at == nullptr || max_at == nullptr) return false;
    *low = text_to_int(min_at + 4);
    *high = text_to_int(max_at + 4);
    return true;
}

int option_spin(const char* name) {
    int low = 0, high = 0;
    const option_rec* row = option_lookup(name);
    if (row == nullptr) fatal_error("option_get(): unknown option \"%s\"\n", name);
    if (!option_range(*row, &low, &high)) fatal_error("option_spin(): no range for \"%s\"\n", name);
    return option_int_clamped(name, low, high);
}

bool option_is_empty(const char* name) {
    const char* value = option_get(name);
    return value[0] == '\0' || strcmp(value, OPTION_EMPTY_TEXT) == 0;
}

bool option_is_true(const char* name) {
    const char* value = option_get(name);
    return text_equals_nocase(value, "true") || text_equals_nocase(value, "yes") ||
           strcmp(value, "1") == 0;
}

void options_announce() {
    for (const option_rec& row : option_table) {
        if (!row.declared) continue;
        // A row announced empty by its default says so again when it is set empty.
        bool empty_word = strcmp(row.default_text, OPTION_EMPTY_TEXT) == 0 && row.value[0] == '\0';
        const char* value = empty_word ? OPTION_EMPTY_TEXT : row.value;
        if (strcmp(row.type_name, "button") == 0)
            send_line("option name %s type button", row.name);
        else if (row.extra[0] != '\0')
            send_line("option name %s type %s default %s %s", row.name, row.type_name, value,
                      row.extra);
        else
            send_line("option name %s type %s default %s", row.name, row.type_name, value);
    }
}
