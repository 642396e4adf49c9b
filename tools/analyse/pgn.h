// PGN games as people have them, read and written back.
//
// The reader takes the standard's export and import forms and what real files
// do beyond them: a UTF-8 byte-order mark, CR LF line ends, empty lines
// anywhere, "%" escape lines, tag values with \" and \\, move numbers with one
// or more dots (or none), SAN with or without check and mate signs, "=" before
// a promotion or not, castling as O-O or 0-0, coordinate moves (e2e4, Ng1-f3),
// suffix annotations (!, ?!, ...) as NAGs, {comments}, ; comments, NAGs and
// nested variations, which are kept as they are and never played. A game starts
// from its FEN tag when it has one, and is Chess960 with a "Variant" tag of
// "Chess960" (or "Fischerandom") or a castling field that only Chess960 reads
// (Shredder-FEN file letters, or X-FEN letters whose rook or king is not on its
// standard square). A game that cannot be read keeps its text and the reason.
//
// The writer gives a game back in export form: the tags in their order, the
// main line in standard SAN with move numbers, every NAG, comment and
// variation where it was, lines of at most PGN_LINE_LENGTH characters where
// words allow it.
#pragma once

#include "board/board.h"
#include "board/move.h"

#include <string>
#include <vector>

constexpr int PGN_LINE_LENGTH = 79;

// NAGs of the move marks, and of the suffix annotations !, ?, !!, ??, !?, ?!.
constexpr int NAG_GOOD = 1, NAG_MISTAKE = 2, NAG_BRILLIANT = 3, NAG_BLUNDER = 4,
              NAG_INTERESTING = 5, NAG_INACCURACY = 6;

struct pgn_tag {
    std::string name, value; // the value without its quotes and escapes
};

// What follows a move, or stands before the first one, in the order it came.
enum pgn_item_kind { PGN_NAG, PGN_COMMENT, PGN_LINE_COMMENT, PGN_VARIATION };

struct pgn_item {
    pgn_item_kind kind;
    int nag = 0;                     // PGN_NAG
    std::string text;                // a comment's text without its braces (or ";" and line end)
    std::vector<std::string> tokens; // PGN_VARIATION: its tokens, "(" to ")"
};

struct pgn_move {
    move_t move;     // in the encoding of the game's board
    std::string san; // standard SAN, with check or mate sign
    std::vector<pgn_item> items;
};

struct pgn_game {
    int number = 0;   // 1-based in its file
    std::string text; // the game's text as read (written back unchanged when unread)
    std::string error;
    std::vector<pgn_tag> tags;
    std::vector<pgn_item> prelude; // comments and NAGs before the first move
    std::vector<pgn_move> moves;
    std::string result = "*"; // the termination marker
    std::string fen;          // the start position's FEN; empty for the standard start
    bool chess960 = false;
    int first_move_number = 1;
    int first_turn = WHITE;
};

inline bool pgn_game_is_read(const pgn_game& game) { return game.error.empty(); }

// The FEN read by the engine's own reader into board; false, with the reason
// in why (when not null), where the engine would end. Main thread only, while
// no other thread can end the process.
bool fen_read(board_rec& board, const std::string& fen, bool chess960, std::string* why);
// fen_read, played as Chess960 when *chess960 is set or the castling field
// needs it (Shredder-FEN file letters, or X-FEN letters whose king or rook is
// not on its standard square); *chess960 then tells which.
bool fen_set_up(board_rec& board, const std::string& fen, bool* chess960, std::string* why);

// Every game of the text, in order (a byte-order mark at its start is skipped).
std::vector<pgn_game> pgn_read_games(const std::string& text);

// The tag's value, or null.
const std::string* pgn_tag_value(const pgn_game& game, const std::string& name);
// Sets the tag, added at the end when the game lacks it.
void pgn_set_tag(pgn_game& game, const std::string& name, const std::string& value);

// The board before move number ply (0: the start position) of a read game.
board_rec pgn_board_at(const pgn_game& game, int ply);

// The game in export form, ending with an empty line; an unread game's text as
// it was read, followed by an empty line.
std::string pgn_write_game(const pgn_game& game);

// SAN of a legal move on board, with "+" or "#".
std::string san_of_move(board_rec& board, int move);
// The legal move that the SAN (or coordinate) text names on board, or
// MOVE_NONE when it names none or more than one.
int move_of_san(board_rec& board, const std::string& text);

// The number of the move and its dots for ply of the game: "12." or "12...".
std::string pgn_move_number(const pgn_game& game, int ply, bool black_dots);
