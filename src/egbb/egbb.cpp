#include "egbb/egbb.h"

#include "board/move.h"
#include "board/movegen.h"
#include "board/values.h"
#include "core/options.h"
#include "core/services.h"
#include "egbb/egbbdll.h"
#include "platform/library.h"
#include "platform/platform.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

bool bitbases_loaded = false;

// The library answers in the search's stored form.
static_assert(EGBB_MATE == MATE_VALUE && EGBB_MATE_FLOOR == MATE_FLOOR);

namespace {

void* library = nullptr;
egbb_probe_function probe_function = nullptr;
egbb_tables_function tables_function = nullptr;
egbb_dropped_function dropped_function = nullptr;
egbb_wdl_function wdl_function = nullptr;
egbb_root_function root_function = nullptr;
// The folder (or list of folders) as handed to the library: its argument is
// not const, so it gets our copy, which it may keep.
char library_folders[BITBASE_FOLDERS_SIZE];

// Ostra's own libraries, relative to the folder of its program (see egbb.h).
const char* const own_syzygy_places[] = {"syzygy/", "../lib/ostra/syzygy/", "egbb-syzygy/"};
const char* const bundled_egbb_places[] = {"egbb/", "../lib/ostra/egbb/"};

// The library's code for each piece type (pawn .. queen) of a white man.
constexpr int egbb_code_of_type[KING_TYPE] = {EGBB_WHITE_PAWN, EGBB_WHITE_KNIGHT, EGBB_WHITE_BISHOP,
                                              EGBB_WHITE_ROOK, EGBB_WHITE_QUEEN};

void library_unload() {
    bitbases_loaded = false;
    probe_function = nullptr;
    tables_function = nullptr;
    dropped_function = nullptr;
    wdl_function = nullptr;
    root_function = nullptr;
    platform_library_close(library);
    library = nullptr;
}

// Opens the library file and hands it the text folders; see bitbases_load_file.
bool library_load(const char* file, const char* folders, int cache_bytes) {
    library_unload(); // also when this load fails: afterwards no library is open
    if (strlen(folders) >= sizeof library_folders) return false;
    library = platform_library_open(file);
    if (library == nullptr) return false;
    auto load =
        reinterpret_cast<egbb_load_function>(platform_library_symbol(library, EGBB_LOAD_EXPORT));
    auto probe =
        reinterpret_cast<egbb_probe_function>(platform_library_symbol(library, EGBB_PROBE_EXPORT));
    if (load == nullptr || probe == nullptr) {
        library_unload();
        return false;
    }
    snprintf(library_folders, sizeof library_folders, "%s", folders);
    load(library_folders, cache_bytes, EGBB_LOAD_OPTION);
    probe_function = probe;
    tables_function = reinterpret_cast<egbb_tables_function>(
        platform_library_symbol(library, EGBB_TABLES_EXPORT));
    dropped_function = reinterpret_cast<egbb_dropped_function>(
        platform_library_symbol(library, EGBB_DROPPED_EXPORT));
    // The search takes outcomes and root moves from a library that gives both.
    auto wdl =
        reinterpret_cast<egbb_wdl_function>(platform_library_symbol(library, EGBB_WDL_EXPORT));
    auto root =
        reinterpret_cast<egbb_root_function>(platform_library_symbol(library, EGBB_ROOT_EXPORT));
    if (wdl != nullptr && root != nullptr) {
        wdl_function = wdl;
        root_function = root;
    }
    bitbases_loaded = true;
    return true;
}

// The first place, relative to the program's folder, that holds the file
// named wanted: the file's name into buffer (BITBASE_OWN_NAME_SIZE bytes).
bool own_file_find(const char* const* places, int count, const char* wanted, char* buffer) {
    char program[BITBASE_OWN_NAME_SIZE / 2]; // so that a place and a name fit after it
    if (!platform_program_folder(program, sizeof program)) return false;
    for (int i = 0; i < count; i++) {
        snprintf(buffer, BITBASE_OWN_NAME_SIZE, "%s%s%s", program, places[i], wanted);
        FILE* file = platform_open_regular_file(buffer);
        if (file == nullptr) continue;
        fclose(file);
        return true;
    }
    return false;
}

// The men besides the kings as the library's (piece, square) pairs.
struct probe_pairs {
    int piece[EGBB_PAIRS] = {};
    int square[EGBB_PAIRS] = {};
    int count = 0;
    bool overflow = false;

    void add(const board_rec& board, int sq, int colour) {
        if (count == EGBB_PAIRS) {
            overflow = true;
            return;
        }
        int code = egbb_code_of_type[type_index[board.square[sq]]];
        piece[count] = colour == BLACK ? code + EGBB_BLACK_OFFSET : code;
        square[count] = to_index(sq);
        count++;
    }
};

// The pairs of a position the tables can hold: at most five men, no castling
// right (their tables know none).
bool pairs_of(const board_rec& board, probe_pairs& pairs) {
    if (board.piece_total > BITBASE_MAX_MEN || board.castle_flags != 0) return false;
    for (int colour = WHITE; colour <= BLACK; colour++) {
        for (int i = 1; board.piece_list[colour][i] != 0; i++)
            pairs.add(board, board.piece_list[colour][i], colour);
        for (int i = 0; board.pawn_list[colour][i] != 0; i++)
            pairs.add(board, board.pawn_list[colour][i], colour);
    }
    return !pairs.overflow;
}

int en_passant_of(const board_rec& board) {
    return board.en_passant_square != 0 ? to_index(board.en_passant_square) : EGBB_NO_SQUARE;
}

} // namespace

bool bitbases_load(const char* path, int cache_bytes) {
    // An empty path is the working folder, spelt out: a library name without a
    // folder would be looked for in the system's library folders instead.
    const char* folder = path[0] != '\0' ? path : "./";
    size_t folder_length = strlen(folder);
    const char* separator = platform_is_path_separator(folder[folder_length - 1]) ? "" : "/";
    char name[BITBASE_NAME_SIZE];
    int length = snprintf(name, sizeof name, "%s%s%s", folder, separator, EGBB_LIBRARY_FILE);
    if (length < 0 || length >= BITBASE_NAME_SIZE) {
        library_unload();
        return false;
    }
    char folder_text[BITBASE_NAME_SIZE];
    snprintf(folder_text, sizeof folder_text, "%s%s", folder, separator); // fits: the name did
    return library_load(name, folder_text, cache_bytes);
}

bool bitbases_load_file(const char* file, const char* folders, int cache_bytes) {
    return library_load(file, folders, cache_bytes);
}

void bitbases_unload() { library_unload(); }

void print_bitbase_warning() { write_raw("EgbbProbe not Loaded!\n"); }

namespace {

// Ostra's own Syzygy library over the folders of "SyzygyPath", and one line on
// what it found there (or why there are no tables).
void syzygy_reload(int cache_bytes) {
    char library_file[BITBASE_OWN_NAME_SIZE];
    if (!bitbases_own_syzygy_library(library_file)) {
        bitbases_unload();
        send_line("info string SyzygyPath: no Syzygy library beside the engine, so no tables");
        return;
    }
    bitbase_tables found;
    bool loaded = bitbases_load_file(library_file, option_text(OPT_SYZYGY_PATH), cache_bytes);
    char dropped[BITBASE_OWN_NAME_SIZE];
    for (int i = 0; loaded && bitbases_dropped_file(i, dropped, sizeof dropped); i++)
        send_line("info string SyzygyPath: %s, so not used", dropped);
    if (!loaded)
        send_line("info string SyzygyPath: the Syzygy library %s does not load, so no tables",
                  library_file);
    else if (!bitbases_tables_found(&found))
        return;
    else if (found.larger > 0)
        send_line("info string SyzygyPath: %d WDL and %d DTZ tables found; %d tables of more than "
                  "five men are not used (the search probes at most five men)",
                  found.wdl, found.dtz, found.larger);
    else
        send_line("info string SyzygyPath: %d WDL and %d DTZ tables found", found.wdl, found.dtz);
}

} // namespace

void bitbases_reload() {
    int cache_bytes = options.bitbases_cache_mb * (1 << 20);
    if (!option_is_empty(OPT_SYZYGY_PATH)) {
        syzygy_reload(cache_bytes);
        return;
    }
    const char* path = option_text(OPT_BITBASES_PATH);
    // The built-in folder is a fixed Windows folder that few machines have:
    // where it does not load, the bitbase folder that came with the engine
    // stands in for it.
    char bundled[BITBASE_OWN_NAME_SIZE];
    if (!bitbases_load(path, cache_bytes) &&
        strcmp(path, option_table[OPT_BITBASES_PATH].default_text) == 0 &&
        bitbases_bundled_folder(bundled))
        bitbases_load(bundled, cache_bytes);
    if (!bitbases_loaded) print_bitbase_warning();
}

bool bitbases_tables_found(bitbase_tables* found) {
    if (tables_function == nullptr) return false;
    tables_function(&found->wdl, &found->dtz, &found->larger);
    return true;
}

bool bitbases_own_syzygy_library(char* buffer) {
    return own_file_find(own_syzygy_places, static_cast<int>(std::size(own_syzygy_places)),
                         EGBB_LIBRARY_FILE, buffer);
}

bool bitbases_bundled_folder(char* buffer) {
    if (!own_file_find(bundled_egbb_places, static_cast<int>(std::size(bundled_egbb_places)),
                       BITBASE_BUNDLE_MARKER, buffer))
        return false;
    buffer[strlen(buffer) - strlen(BITBASE_BUNDLE_MARKER)] = '\0'; // the folder, with its "/"
    return true;
}

bool bitbases_probe(const board_rec& board, int* value) {
    // The probe cannot be told of an en-passant square.
    probe_pairs pairs;
    if (probe_function == nullptr || board.en_passant_square != 0 || !pairs_of(board, pairs))
        return false;
    int v = probe_function(board.turn, to_index(king_square(board, WHITE)),
                           to_index(king_square(board, BLACK)), pairs.piece[0], pairs.square[0],
                           pairs.piece[1], pairs.square[1], pairs.piece[2], pairs.square[2]);
    if (v == EGBB_NOT_FOUND) return false;
    *value = v;
    return true;
}

bool bitbases_probes_outcomes() { return wdl_function != nullptr; }

bool bitbases_probe_wdl(const board_rec& board, int* outcome) {
    probe_pairs pairs;
    if (wdl_function == nullptr || !pairs_of(board, pairs)) return false;
    int v = wdl_function(board.turn, to_index(king_square(board, WHITE)),
                         to_index(king_square(board, BLACK)), pairs.piece[0], pairs.square[0],
                         pairs.piece[1], pairs.square[1], pairs.piece[2], pairs.square[2],
                         en_passant_of(board));
    if (v == EGBB_NOT_FOUND) return false;
    *outcome = v;
    return true;
}

int bitbases_probe_root(const board_rec& board, egbb_root_move* moves, int capacity) {
    probe_pairs pairs;
    if (root_function == nullptr || !pairs_of(board, pairs)) return -1;
    int count = root_function(board.turn, to_index(king_square(board, WHITE)),
                              to_index(king_square(board, BLACK)), pairs.piece[0], pairs.square[0],
                              pairs.piece[1], pairs.square[1], pairs.piece[2], pairs.square[2],
                              en_passant_of(board), board.halfmove_clock, moves, capacity);
    return count == EGBB_NOT_FOUND ? -1 : count;
}

bool bitbases_dropped_file(int index, char* text, int size) {
    return dropped_function != nullptr && dropped_function(index, text, size) != 0;
}

namespace {

// The table value of playing move on board for the side that plays it; false
// when the position reached has no table value.
bool value_after(board_rec& board, int move, int* value) {
    undo_rec undo;
    make_move(board, move, undo);
    int after = 0;
    bool found = true;
    if (is_checkmated(board))
        *value = EGBB_MATE;
    else if ((found = bitbases_probe(board, &after)))
        *value = -after;
    unmake_move(board, move, undo);
    return found;
}

bool is_table_mate(int value) { return value > EGBB_MATE_FLOOR || value < -EGBB_MATE_FLOOR; }

// True when a move keeps to the mate: value is the table value of the position
// for its side to move, after that side's value of the position the move
// reaches; the same side mates there, and sooner. Only a mate distance can say
// so, so wins without one (Syzygy's) are never followed.
bool keeps_to_mate(int value, int after) {
    return is_table_mate(after) && (after > 0) == (value > 0) && std::abs(after) > std::abs(value);
}

} // namespace

int bitbases_extend_line(board_rec& board, uint16_t* line, int capacity) {
    int length = 0;
    bool has_null = false;
    for (; line[length] != 0; length++) has_null = has_null || line[length] == MOVE_NULL;
    if (has_null) return length;
    for (int i = 0; i < length; i++) {
        undo_rec undo;
        make_move(board, line[i], undo);
    }
    int value = 0;
    if (!bitbases_probe(board, &value) || !is_table_mate(value)) return length;
    while (length < capacity - 1) {
        move_list legal;
        generate_legal(legal, board);
        int best_move = 0, best_value = 0;
        for (int i = 0; i < legal.size; i++) {
            int v = 0;
            if (value_after(board, legal.move[i], &v) && (best_move == 0 || v > best_value)) {
                best_move = legal.move[i];
                best_value = v;
            }
        }
        // No move: the mate is reached, or the tables do not know the positions.
        if (best_move == 0 || !keeps_to_mate(value, best_value)) break;
        line[length++] = static_cast<uint16_t>(best_move);
        line[length] = 0;
        undo_rec undo;
        make_move(board, best_move, undo);
        value = -best_value;
    }
    return length;
}
