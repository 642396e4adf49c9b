// The option table: the engine's whole configuration, read by every module.
//
// Each option has an identifier (option_id, in the order of the "uci" listing)
// and one row of option_table (options.cpp): its name, as announced and as
// "setoption" names it, its type, default, range or choices, the field it is
// read through and what a change of it runs at once. The name is written only
// there; code names an option by its identifier.
//
// Values are kept as the text given (announced so by "uci", stored unchecked),
// and option_set parses that text once, into the option's typed field of
// `options` (where something reads it): a spin clamped to its announced range
// (a size below its minimum takes the default), a check true for "true", "yes"
// or "1" in any case, a combo the index of the choice named. Readers read the
// field: `options.multipv`, `options.ponder`; string options are read as text
// (option_text).
//
// Writing: option_set(id, text) is the one setter, for the shell's "setoption",
// the bench, the tool and the tests. Rows that share a field are one setting
// under two names ("Threads" and "Number of Threads"): the field follows the
// one set last, clamped to that row's range, and each row keeps the text set
// through it. What a change must run at once (option_effect) is run by the
// shell's "setoption", not by the setter.
//
// Adding an option: its identifier in option_id at its place in the listing,
// its row in option_table, and for a spin, check or combo its field in
// option_settings; an effect only when it must act before its next reader runs.
//
// Options are written by the main thread only, never while a search runs; the
// search threads read the fields when their search starts (after the wake-up
// that starts it), thread 0 also during its search.
#pragma once

// Figures of the table that other modules rely on.
constexpr int HASH_MIN_MB = 4; // "Hash" below it gives the table its default size
constexpr int HASH_DEFAULT_MB = 16;
// The largest "Hash" announced and used: 64 GB for a 64-bit process, 1 GB
// where the address space is 32 bits.
constexpr int HASH_MAX_MB = sizeof(void*) >= 8 ? 65536 : 1024;
constexpr int MOVE_OVERHEAD_MAX_MS = 5000;
constexpr int EXCHANGE_BONUS_DEFAULT = 20;
constexpr int LAZY_EVAL_MARGIN_DEFAULT = 200;
// The most search threads ("Threads"; where the address space is 32 bits, as
// many as "Number of Threads" announces) and principal variations ("MultiPV"):
// the per-thread records and the report are sized by them.
constexpr int NUMBER_OF_THREADS_MAX = 16; // the announced maximum of "Number of Threads"
constexpr int MAX_THREADS = sizeof(void*) >= 8 ? 1024 : NUMBER_OF_THREADS_MAX;
constexpr int MAX_PV_LINES = 256;
constexpr int THREADS_DEFAULT = 2;
// "SyzygyProbeLimit": the most men a probe of the Syzygy library describes.
constexpr int SYZYGY_PROBE_LIMIT_MAX = 5;
// The range of "UCI_Elo": the top is what the full-strength search measures on
// the scale of the limited play (search/strength.h), rounded down to 50.
constexpr int STRENGTH_ELO_MIN = 1350;
constexpr int STRENGTH_ELO_DEFAULT = 1500;
constexpr int STRENGTH_ELO_MAX = 2100;

enum option_id : int {
    OPT_HASH,
    OPT_SEARCH_TIME,
    OPT_SEARCH_DEPTH,
    OPT_PONDER,
    OPT_OWN_BOOK,
    OPT_BOOK_FILE,
    OPT_BITBASES_PATH,
    OPT_BITBASES_CACHE_SIZE,
    OPT_MULTIPV,
    OPT_NULL_MOVE_PRUNING,
    OPT_NULL_MOVE_REDUCTION,
    OPT_VERIFICATION_SEARCH,
    OPT_VERIFICATION_REDUCTION,
    OPT_HISTORY_PRUNING,
    OPT_HISTORY_THRESHOLD,
    OPT_FUTILITY_PRUNING,
    OPT_FUTILITY_MARGIN,
    OPT_EXTENDED_FUTILITY_MARGIN,
    OPT_DELTA_PRUNING,
    OPT_DELTA_MARGIN,
    OPT_QUIESCENCE_CHECK_PLIES,
    OPT_MATERIAL,
    OPT_PIECE_ACTIVITY,
    OPT_PIECE_SQUARE_ACTIVITY,
    OPT_KING_SAFETY,
    OPT_PAWN_STRUCTURE,
    OPT_PASSED_PAWNS,
    OPT_OSTRA_LAZY_EVAL,
    OPT_OSTRA_LAZY_EVAL_MARGIN,
    OPT_OSTRA_EXCHANGE_BONUS,
    OPT_OSTRA_KING_SAFETY,
    OPT_OSTRA_KING_SAFETY_MARGIN,
    OPT_OSTRA_EXTENDED_HISTORY_PRUNING,
    OPT_OSTRA_HISTORY_THRESHOLD,
    OPT_NUMBER_OF_THREADS,
    OPT_UCI_CHESS960,
    OPT_SYZYGY_PATH,
    OPT_SYZYGY_PROBE_DEPTH,
    OPT_SYZYGY_PROBE_LIMIT,
    OPT_SYZYGY_50_MOVE_RULE,
    OPT_THREADS,
    OPT_MOVE_OVERHEAD,
    OPT_CLEAR_HASH,
    OPT_UCI_SHOW_WDL,
    OPT_UCI_LIMIT_STRENGTH,
    OPT_UCI_ELO,
    OPTION_COUNT
};

enum option_type : int {
    OPTION_SPIN,   // an integer within min..max
    OPTION_SIZE,   // announced as a spin; a value below min takes the default, not min
    OPTION_CHECK,  // true or false
    OPTION_STRING, // text, read as given
    OPTION_COMBO,  // one of its choices
    OPTION_BUTTON, // no value, only its effect
};

// What a "setoption" of the option runs at once; the others take effect when
// their reader next runs (every accepted "setoption" also reopens the book and
// rereads the evaluation settings, whatever it names).
enum option_effect : int {
    ACTS_WHEN_READ,
    RELOADS_BITBASES, // the bitbase library is loaded again
    RESIZES_TABLE,    // once initialised, unless below its minimum: the table is made anew
    MAKES_THREADS,    // once initialised: the threads a larger count asks for are made
    CLEARS_TABLE,     // the table is emptied (a button)
};

// The choices of "NullMove Pruning" and "Verification Search", in their order;
// any other text reads as OPTION_NO_CHOICE.
constexpr int OPTION_NO_CHOICE = -1;
constexpr int NULL_MOVE_ALWAYS = 0;
constexpr int NULL_MOVE_FAIL_HIGH = 1;
constexpr int NULL_MOVE_NEVER = 2;
constexpr int VERIFY_ALWAYS = 0;
constexpr int VERIFY_ENDGAME = 1;
constexpr int VERIFY_NEVER = 2;

// The typed value of every spin, check and combo option, parsed when it is set.
struct option_settings {
    int hash_mb;                  // "Hash": the table's size
    int search_time;              // "Search Time", seconds
    int search_depth;             // "Search Depth"
    bool ponder;                  // "Ponder"
    bool own_book;                // "OwnBook"
    int bitbases_cache_mb;        // "Bitbases Cache Size"
    int multipv;                  // "MultiPV"
    int null_move_pruning;        // "NullMove Pruning": NULL_MOVE_* or OPTION_NO_CHOICE
    int null_move_reduction;      // "NullMove Reduction"
    int verification_search;      // "Verification Search": VERIFY_* or OPTION_NO_CHOICE
    int verification_reduction;   // "Verification Reduction"
    bool history_pruning;         // "History Pruning"
    int history_threshold;        // "History Threshold", percent
    bool futility_pruning;        // "Futility Pruning"
    int futility_margin;          // "Futility Margin"
    int extended_futility_margin; // "Extended Futility Margin"
    bool delta_pruning;           // "Delta Pruning"
    int delta_margin;             // "Delta Margin"
    int quiescence_check_plies;   // "Quiescence Check Plies"
    int material;                 // "Material", percent, as the five below
    int piece_activity;           // "Piece Activity"
    int piece_square_activity;    // "Piece Square Activity"
    int king_safety;              // "King Safety"
    int pawn_structure;           // "Pawn Structure"
    int passed_pawns;             // "Passed Pawns"
    bool lazy_eval;               // "Ostra Lazy Eval"
    int lazy_eval_margin;         // "Ostra Lazy Eval Margin"
    int exchange_bonus;           // "Ostra Exchange Bonus"
    bool king_safety_variant;     // "Ostra King Safety"
    int threads;                  // "Number of Threads" and "Threads"
    bool chess960;                // "UCI_Chess960"
    int syzygy_probe_depth;       // "SyzygyProbeDepth"
    int syzygy_probe_limit;       // "SyzygyProbeLimit"
    bool syzygy_50_move_rule;     // "Syzygy50MoveRule"
    int move_overhead_ms;         // "Move Overhead"
    bool show_wdl;                // "UCI_ShowWDL"
    bool limit_strength;          // "UCI_LimitStrength"
    int elo;                      // "UCI_Elo"
};

extern option_settings options;

struct option_rec {
    option_id id; // its index in option_table
    const char* name;
    bool declared; // listed in the answer to "uci"; an undeclared option can still be set
    option_type type;
    const char* default_text;
    int min, max;               // spin and size: the announced range
    const char* const* choices; // combo: its choices, ending with a null
    // The typed field: number for a spin, size or combo, flag for a check; null
    // for an option that nothing reads (it is stored and announced only).
    int* number;
    bool* flag;
    option_effect effect;
    // String: a "setoption" whose "value" has nothing after it (as a GUI sends
    // an emptied text field) sets the empty text; for the others such a line is
    // ignored.
    bool empty_by_bare_value = false;
};

extern const option_rec option_table[OPTION_COUNT];

// Room for the longest option name with its terminating 0.
constexpr int OPTION_NAME_SIZE = 64;

// How an empty string option is announced, as other engines do; as a value it
// means empty too (option_is_empty).
constexpr char OPTION_EMPTY_TEXT[] = "<empty>";

// Every option takes its default. At start-up, and by tests.
void options_reset();
// Stores a copy of text as the option's value and parses it into the typed
// field. No effect is run.
void option_set(option_id id, const char* text);
// The row whose name equals name without regard to ASCII case, or null: how
// "setoption" finds the option a line names.
const option_rec* option_lookup(const char* name);
// The current value, as given.
const char* option_text(option_id id);
// The value read as a decimal integer lies below the option's minimum.
bool option_below_min(option_id id);
// A string option's value is empty or OPTION_EMPTY_TEXT.
bool option_is_empty(option_id id);
// The option lines of the answer to "uci", with the current values.
void options_announce();

// Decimal reading of text like the C text-to-integer conversion (leading blanks,
// sign, digits; 0 for text that is no number), saturating instead of
// overflowing. Shared with the "go" command.
int text_to_int(const char* text);
long long text_to_int64(const char* text);
// True for "true", "yes" or "1", the first two in any case.
bool text_is_true(const char* text);
// Comparison without regard to ASCII case.
bool text_equals_nocase(const char* a, const char* b);
