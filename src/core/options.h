// The option table: the engine's whole configuration, read by every module.
// Every option is stored as text and converted by its reader each time it is
// needed, so a change takes effect the next time the reader runs. After every
// "setoption" line the shell reopens the book and rereads the evaluation
// settings, and a bitbase option or "Hash" acts at once. Options are read and
// written by the main thread only, and never while a search runs (except the
// search options, read by every thread when its search starts).
#pragma once

// Figures of the table that other modules rely on: the table's texts are made
// from them.
constexpr int HASH_MIN_MB = 4; // "Hash" below it gives the table its default size
constexpr int HASH_DEFAULT_MB = 16;
// The largest "Hash" announced and used: 64 GB for a 64-bit process, 1 GB
// where the address space is 32 bits.
constexpr int HASH_MAX_MB = sizeof(void*) >= 8 ? 65536 : 1024;
constexpr int MOVE_OVERHEAD_MAX_MS = 5000;
constexpr int EXCHANGE_BONUS_DEFAULT = 20;
constexpr int LAZY_EVAL_MARGIN_DEFAULT = 200;
constexpr int KING_SAFETY_MARGIN_DEFAULT = 1700;
// The most search threads ("Threads"; where the address space is 32 bits, as
// many as "Number of Threads" announces) and principal variations ("MultiPV"):
// the per-thread records and the report are sized by them.
constexpr int NUMBER_OF_THREADS_MAX = 16; // the announced maximum of "Number of Threads"
constexpr int MAX_THREADS = sizeof(void*) >= 8 ? 1024 : NUMBER_OF_THREADS_MAX;
constexpr int MAX_PV_LINES = 256;
constexpr int THREADS_DEFAULT = 2;
// The range of "UCI_Elo": the top is what the full-strength search measures on
// the scale of the limited play (search/strength.h), rounded down to 50.
constexpr int STRENGTH_ELO_MIN = 1350;
constexpr int STRENGTH_ELO_DEFAULT = 1500;
constexpr int STRENGTH_ELO_MAX = 2100;

struct option_rec {
    const char* name;
    bool declared; // listed in the answer to "uci"
    const char* default_text;
    const char* type_name; // "spin", "check", "string", "combo" or "button"
    const char* extra;     // range or choices printed after the value
    char* value;           // current value, a private copy
};

constexpr int OPTION_COUNT = 46;

// How an empty string option is announced, as other engines do; as a value it
// means empty too (option_is_empty).
constexpr char OPTION_EMPTY_TEXT[] = "<empty>";
extern option_rec option_table[OPTION_COUNT];

// Every option takes a copy of its default. Once, at start-up.
void options_reset();
// The row whose name equals name without regard to ASCII case, or null.
option_rec* option_lookup(const char* name);
// Stores a copy of text as the option's value; false (and nothing else) for an
// unknown name.
bool option_put(const char* name, const char* text);
// The current value; an unknown name is a programming error and ends the process.
const char* option_get(const char* name);
// The value read as a decimal integer like the C conversion (leading blanks, sign,
// digits; 0 for text that is no number), saturating at the int range.
int option_int(const char* name);
// option_int, then clamped to low..high.
int option_int_clamped(const char* name, int low, int high);
// A spin option read clamped to the range it announces ("min A max B"), so that
// a value outside it acts exactly as the nearest bound; every spin option but
// "Hash" (which has its own sizing rules) is read this way. The name must be a
// spin row with a range.
int option_spin(const char* name);
// The announced range of a spin row; false when the row has none.
bool option_range(const option_rec& row, int* low, int* high);
// True for "true", "yes" or "1" in any case.
bool option_is_true(const char* name);
// True for an empty value or OPTION_EMPTY_TEXT.
bool option_is_empty(const char* name);
// The option lines of the answer to "uci".
void options_announce();

// Decimal reading of text like the C text-to-integer conversion, saturating
// instead of overflowing. Shared with the "go" command.
int text_to_int(const char* text);
long long text_to_int64(const char* text);
// Comparison without regard to ASCII case.
bool text_equals_nocase(const char* a, const char* b);
