#include "shell/display.h"

#include "board/attack.h"
#include "board/fen.h"
#include "core/services.h"
#include "eval/eval.h"
#include "search/search.h"

#include <cinttypes>
#include <cstring>

namespace {

constexpr const char* DIAGRAM_RULE = "   +---+---+---+---+---+---+---+---+";
constexpr const char* DIAGRAM_FILES = "     a   b   c   d   e   f   g   h";

char cell_letter(int code) {
    if (code == EMPTY) return ' ';
    char c = "pnbrqk"[type_index[code]];
    return is_colour(code, WHITE) ? static_cast<char>(c - 'a' + 'A') : c;
}

// " 8 | r | n | ... |": one rank of the diagram.
void send_rank(const board_rec& board, int row) {
    char text[64];
    int at = snprintf(text, sizeof text, " %c |", row_char(row));
    for (int file = FILE_A; file <= FILE_H; file++)
        at += snprintf(text + at, sizeof text - at, " %c |",
                       cell_letter(board.square[make_square(row, file)]));
    send_line("%s", text);
}

void send_checkers(const board_rec& board) {
    attack_rec checkers;
    find_checkers(board, checkers);
    char text[8 * (MAX_CHECKERS + 1)] = "Checkers:";
    for (int i = 0; i < checkers.count; i++) {
        int sq = checkers.square[i];
        char square[4] = {' ', file_char(square_file(sq)), row_char(square_row(sq)), '\0'};
        strcat(text, square);
    }
    send_line("%s", text);
}

} // namespace

void display_command() {
    const board_rec& board = global_board;
    send_line("%s", DIAGRAM_RULE);
    for (int row = ROW_EIGHTH; row >= ROW_FIRST; row--) {
        send_rank(board, row);
        send_line("%s", DIAGRAM_RULE);
    }
    send_line("%s", DIAGRAM_FILES);
    char fen[FEN_TEXT_SIZE];
    board_to_fen(board, fen);
    send_line("Fen: %s", fen);
    send_line("Key: %016" PRIx64, board.key);
    send_checkers(board);
}

void eval_command() {
    board_rec board = global_board; // evaluate takes a board it may write; this one is a copy
    eval_trace_send(board, 0);
}
