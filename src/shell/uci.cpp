#include "shell/uci.h"

#include "board/fen.h"
#include "board/movegen.h"
#include "board/pst.h"
#include "book/book.h"
#include "core/options.h"
#include "core/services.h"
#include "egbb/egbb.h"
#include "eval/material.h"
#include "eval/pawns.h"
#include "eval/weights.h"
#include "platform/platform.h"
#include "search/clock.h"
#include "search/pool.h"
#include "search/search.h"
#include "search/thread.h"
#include "search/tt.h"
#include "shell/display.h"
#include "shell/go.h"
#include "shell/poll.h"
#include "shell/report.h"

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

const char* const startpos_fen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
const char* const engine_name = ENGINE_NAME;

bool initialised = false;

namespace {

char command_line[LINE_BUFFER_SIZE];

bool starts_with(const char* line, const char* prefix) {
    return strncmp(line, prefix, strlen(prefix)) == 0;
}

bool free_to_act() { return !searching && !bestmove_pending; }

bool is_legal_move(board_rec& board, int move) {
    move_list legal;
    generate_legal(legal, board);
    return move_list_contains(legal, move);
}

// Plays the blank-separated moves of text. A move that does not parse, or is not
// legal here, ends the list: the position reached so far stays.
void play_moves(board_rec& board, const char* text) {
    for (;;) {
        while (*text == ' ') text++;
        if (*text == '\0') return;
        int length = 0;
        int move = move_from_text(board, text, &length);
        if (move == MOVE_NONE || !is_legal_move(board, move)) return;
        undo_rec undo;
        make_move(board, move, undo);
        if (board.turn == WHITE) board.fullmove_number++; // Black has moved
        board_trim_history(board);
        text += length;
    }
}

void stop_command() {
    if (searching) {
        int threads = search_thread_count();
        for (int t = 0; t < threads; t++) search_threads[t]->slot.stop = true;
        hold_bestmove = false;
    } else if (bestmove_pending) {
        report_bestmove();
        bestmove_pending = false;
    }
}

void ponderhit_command() {
    if (searching) {
        clock_ponderhit();
        hold_bestmove = false;
    } else if (bestmove_pending) {
        report_bestmove();
        bestmove_pending = false;
    }
}

void uci_command() {
    send_line("id name %s", engine_name);
    send_line("id author The Ostra developers");
    options_announce();
    send_line("uciok");
}

} // namespace

bool my_file_read_line(char* buffer, int size) {
    int r = platform_read_line(buffer, size);
    if (r == 0) return false;
    if (r < 0) fatal_error("my_file_read_line(): fgets(): %s\n", platform_error_text());
    char* newline = strchr(buffer, '\n');
    if (newline != nullptr) {
        if (newline > buffer && newline[-1] == '\r') newline--; // text mode: CR LF ends a line
        *newline = '\0';
    }
    return true;
}

namespace {

void load_eval_settings() {
    weights_load();
    board_refresh_pst(global_board); // its sums must follow the table they index
}

} // namespace

void refresh_eval_settings() {
    book_reopen();
    load_eval_settings();
}

namespace {

// The table from "Hash", and one line that says so when the machine's memory
// makes it smaller than asked.
void allocate_table() {
    tt_allocate();
    int asked = options.hash_mb;
    int limit = tt_memory_limit_mb();
    if (limit > 0 && asked > limit)
        send_line("info string Hash %d MB is more than half of the physical memory: the table "
                  "takes %d MB",
                  asked, tt_table_mb(asked));
}

// The helpers the thread count asks for, with their records and evaluation
// tables, those that do not exist yet. No search runs.
void make_search_threads() {
    create_helpers(); // parked until the next search
}

} // namespace

void deferred_init() {
    if (initialised) return;
    initialised = true;
    book_reopen();
    allocate_table();
    report_lock_init();
    search_hooks = {poll_input, publish_line, report_iteration};
    quitting = false;
    make_search_threads();
    load_eval_settings();
}

void position_command(char* line) {
    char* fen = strstr(line, "fen ");
    char* moves = strstr(line, "moves ");
    bool chess960 = options.chess960;
    if (fen != nullptr) {
        if (moves != nullptr && moves > line) moves[-1] = '\0';
        board_from_fen(global_board, fen + strlen("fen "), chess960);
    } else {
        board_from_fen(global_board, startpos_fen, chess960);
    }
    if (moves != nullptr) play_moves(global_board, moves + strlen("moves "));
}

namespace {

// What a change of the option runs at once (its row's effect), after the value
// is stored.
void run_option_effect(const option_rec& row) {
    switch (row.effect) {
    case ACTS_WHEN_READ:
        break;
    case RELOADS_BITBASES:
        bitbases_reload();
        break;
    case RESIZES_TABLE:
        // A size below the minimum keeps the table; the next allocation takes the default.
        if (initialised && !option_below_min(row.id)) {
            tt_release();
            allocate_table();
        }
        break;
    case MAKES_THREADS:
        // A larger count makes its threads now, before the next search.
        if (initialised) make_search_threads();
        break;
    case CLEARS_TABLE:
        if (initialised) tt_wipe();
        break;
    }
}

// The name and value of a "setoption" line, cut in place; false when the line
// has no name or no value. *bare_value tells a "value" with nothing after it, as a
// GUI sends for an emptied text field.
bool setoption_fields(char* line, char** name, char** value, bool* bare_value) {
    char* name_at = strstr(line, "name ");
    char* value_at = strstr(line, "value ");
    if (name_at == nullptr) return false;
    *name = name_at + strlen("name ");
    if (value_at == nullptr) {
        // "... value" at the very end of the line: the empty text.
        size_t length = strlen(line);
        const size_t bare = strlen(" value");
        if (length < bare || strcmp(line + length - bare, " value") != 0) return false;
        if (line + length - bare < *name) return false;
        line[length - bare] = '\0';
        *value = line + length - bare;
        *bare_value = true;
        return true;
    }
    // The character before "value " ends the name; when "name " and "value "
    // overlap or touch, the name is empty.
    if (name_at >= value_at || value_at - 1 < *name) return false;
    value_at[-1] = '\0';
    *value = value_at + strlen("value ");
    return true;
}

} // namespace

void setoption_command(char* line) {
    char* name = nullptr;
    char* value = nullptr;
    bool bare = false;
    if (!setoption_fields(line, &name, &value, &bare)) return;
    const option_rec* row = option_lookup(name);
    if (row == nullptr || (bare && !row->empty_by_bare_value)) return;
    // A path in double quotes is the path without them: every text option names
    // a file or folders, which Windows users paste as Explorer's "Copy as path"
    // gives them.
    size_t length = strlen(value);
    if (row->type == OPTION_STRING && length >= 2 && value[0] == '"' && value[length - 1] == '"') {
        value[length - 1] = '\0';
        value++;
    }
    option_set(row->id, value);
    run_option_effect(*row);
}

bool button_command(const char* line) {
    const char* name_at = strstr(line, "name ");
    const char* value_at = strstr(line, "value ");
    if (name_at == nullptr || (value_at != nullptr && value_at <= name_at)) return false;
    const char* name = name_at + strlen("name ");
    const char* end = value_at != nullptr ? value_at - 1 : name + strlen(name);
    char text[OPTION_NAME_SIZE];
    if (end < name || end - name >= static_cast<ptrdiff_t>(sizeof text)) return false;
    memcpy(text, name, static_cast<size_t>(end - name));
    text[end - name] = '\0';
    const option_rec* row = option_lookup(text);
    if (row == nullptr || row->type != OPTION_BUTTON) return false;
    run_option_effect(*row);
    return true;
}

void poll_input(search_thread& t) {
    thread_slot& slot = t.slot;
    periodic_report(t);
    if (poll_reads_input && !slot.stop && stdin_has_input()) {
        do {
            command_step();
        } while (!slot.stop && stdin_has_input());
    }
}

void command_step() {
    char* line = command_line;
    if (!my_file_read_line(line, LINE_BUFFER_SIZE)) platform_exit(0);

    if (starts_with(line, "debug ")) {
        // nothing
    } else if (starts_with(line, "go ")) {
        if (free_to_act()) {
            deferred_init();
            parse_go(line);
        }
    } else if (strcmp(line, "isready") == 0) {
        if (free_to_act()) deferred_init();
        send_line("readyok");
    } else if (strcmp(line, "ponderhit") == 0) {
        ponderhit_command();
    } else if (starts_with(line, "position ")) {
        if (free_to_act()) {
            deferred_init();
            position_command(line);
        }
    } else if (strcmp(line, "quit") == 0) {
        quitting = true;
        resume_helpers();
        platform_exit(0);
    } else if (starts_with(line, "setoption ")) {
        if (free_to_act() && !button_command(line)) {
            setoption_command(line);
            refresh_eval_settings();
        }
    } else if (strcmp(line, "stop") == 0) {
        stop_command();
    } else if (strcmp(line, "uci") == 0) {
        uci_command();
    } else if (strcmp(line, "ucinewgame") == 0) {
        if (free_to_act() && initialised) tt_wipe();
    } else if (strcmp(line, "d") == 0 || strcmp(line, "eval") == 0) {
        if (free_to_act()) {
            deferred_init();
            line[0] == 'd' ? display_command() : eval_command();
        }
    }
}
