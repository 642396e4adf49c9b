// Squares, colours, piece codes and the position record.
//
// The board is a 16x16 mailbox: the playing area sits in the middle of 256 cells
// with a border of at least four off-board cells on every side, so that any step
// or knight jump from a playing square stays inside the array. A playing square is
// 16 * (rank + 4) + (file + 4): a1 = 68, h8 = 187. Tables with one entry per
// playing square use the 64-index a1 = 0 .. h8 = 63 instead.
//
// A piece code is a set of flag bits (colour, pawn of a colour, knight, diagonal
// slider, orthogonal slider, king); an empty cell holds 0 and an off-board cell 16
// (the knight bit without a colour), so colour tests never match the border.
//
// board_rec is a plain record without pointers, copied whole by the search
// threads. Between operations its derived fields (lists, counts, pawn bits,
// material, piece-square sums, keys, square sets) always equal a computation from scratch, the
// king is the first entry of its colour's piece list, and list order is fixed by
// the set-up scan and the make/unmake rules (move generation order follows it).
// The static tables are built once at start-up by board_tables_* in the order of
// static_tables_build and never written again.
#pragma once

#include <cstdint>

// ---- colours ----
constexpr int WHITE = 0;
constexpr int BLACK = 1;

// ---- piece-code flags and codes ----
constexpr int EMPTY = 0;
constexpr int WHITE_FLAG = 1;
constexpr int BLACK_FLAG = 2;
constexpr int WHITE_PAWN_FLAG = 4;
constexpr int BLACK_PAWN_FLAG = 8;
constexpr int PAWN_FLAGS = WHITE_PAWN_FLAG | BLACK_PAWN_FLAG;
constexpr int KNIGHT_FLAG = 16;
constexpr int DIAGONAL_FLAG = 32;
constexpr int ORTHOGONAL_FLAG = 64;
constexpr int SLIDER_FLAGS = DIAGONAL_FLAG | ORTHOGONAL_FLAG;
constexpr int KING_FLAG = 128;
constexpr int OFF_BOARD = 16;

constexpr int W_PAWN = 5, B_PAWN = 10;
constexpr int W_KNIGHT = 17, B_KNIGHT = 18;
constexpr int W_BISHOP = 33, B_BISHOP = 34;
constexpr int W_ROOK = 65, B_ROOK = 66;
constexpr int W_QUEEN = 97, B_QUEEN = 98;
constexpr int W_KING = 129, B_KING = 130;

// 12-kind index (kind_index) and type index (type_index).
constexpr int KIND_COUNT = 12;
constexpr int PAWN_TYPE = 0, KNIGHT_TYPE = 1, BISHOP_TYPE = 2, ROOK_TYPE = 3, QUEEN_TYPE = 4,
              KING_TYPE = 5;

// Piece values in centipawns (material units of the board, the exchange evaluator
// and capture ordering).
constexpr int PAWN_VALUE = 100;
constexpr int KNIGHT_VALUE = 325;
constexpr int BISHOP_VALUE = 325;
constexpr int ROOK_VALUE = 500;
constexpr int QUEEN_VALUE = 1000;
constexpr int KING_VALUE = 10000;

// ---- squares of the 16x16 board ----
constexpr int NO_SQUARE = 0;
constexpr int BOARD_CELLS = 256;
constexpr int PLAYING_SQUARES = 64;
constexpr int ROW_FIRST = 4; // a side's own first rank, colour-relative
constexpr int ROW_SECOND = 5;
constexpr int ROW_THIRD = 6;
constexpr int ROW_FOURTH = 7;
constexpr int ROW_FIFTH = 8;
constexpr int ROW_SIXTH = 9;
constexpr int ROW_SEVENTH = 10;
constexpr int ROW_EIGHTH = 11;
constexpr int FILE_A = 4;
constexpr int FILE_B = 5;
constexpr int FILE_C = 6;
constexpr int FILE_D = 7;
constexpr int FILE_E = 8;
constexpr int FILE_F = 9;
constexpr int FILE_G = 10;
constexpr int FILE_H = 11;

// clang-format off
enum : int {
    A1 = 68,  B1, C1, D1, E1, F1, G1, H1,
    A2 = 84,  B2, C2, D2, E2, F2, G2, H2,
    A3 = 100, B3, C3, D3, E3, F3, G3, H3,
    A4 = 116, B4, C4, D4, E4, F4, G4, H4,
    A5 = 132, B5, C5, D5, E5, F5, G5, H5,
    A6 = 148, B6, C6, D6, E6, F6, G6, H6,
    A7 = 164, B7, C7, D7, E7, F7, G7, H7,
    A8 = 180, B8, C8, D8, E8, F8, G8, H8,
};
// clang-format on

// Steps on the 16x16 board.
constexpr int STEP_UP = 16;
constexpr int STEP_RIGHT = 1;
// Tables by a single step of a king or slider (-17..17) are indexed by step + STEP_OFFSET.
constexpr int STEP_OFFSET = STEP_UP + STEP_RIGHT;
constexpr int STEP_TABLE_SIZE = 2 * STEP_OFFSET + 1;

// Castling rights bits of castle_flags.
constexpr int CASTLE_WHITE_SHORT = 1;
constexpr int CASTLE_WHITE_LONG = 2;
constexpr int CASTLE_BLACK_SHORT = 4;
constexpr int CASTLE_BLACK_LONG = 8;
constexpr int CASTLE_ALL =
    CASTLE_WHITE_SHORT | CASTLE_WHITE_LONG | CASTLE_BLACK_SHORT | CASTLE_BLACK_LONG;
// Rights by bit number: the bit of colour c's right on the king's h-side (short)
// is 2c, on its a-side (long) 2c + 1.
constexpr int CASTLE_RIGHTS = 4;
constexpr int CASTLE_SHORT = 0, CASTLE_LONG = 1;
constexpr int castle_bit(int colour, int side) { return 2 * colour + side; }

// Sizes of the record's arrays.
constexpr int PIECE_LIST_SIZE = 32;
constexpr int PAWN_LIST_SIZE = 16;
constexpr int KEY_HISTORY_SIZE = 4096;

// The fifty-move rule: a half-move clock of this many plies draws.
constexpr int DRAW_CLOCK = 100;

// The longest line a search plays out from its root, in plies: it sizes the
// searches' tables by height and the room left on top of the key history.
constexpr int MAX_PLY = 256;

// ---- the position record ----
struct board_rec {
    uint64_t occupied[2];           // 64-index square sets of each colour's men (board/bitboard.h)
    uint64_t kind_bits[KIND_COUNT]; // 64-index square sets of the men of each 12-kind index
    int material[2];                // piece values per colour, king excluded
    int square[BOARD_CELLS];        // piece code of every cell
    int list_index[BOARD_CELLS];    // index of the man in its list, -1 elsewhere
    int piece_list[2][PIECE_LIST_SIZE]; // non-pawn men, king first, 0-terminated
    int piece_count[2];
    int pawn_list[2][PAWN_LIST_SIZE]; // 0-terminated
    int pawn_count[2];
    int piece_total; // all men on the board
    int kind_count[KIND_COUNT];
    int pawn_file_bits[2][16]; // per file index: colour-relative rows holding a pawn
    int turn;
    int castle_flags;
    int en_passant_square; // 0 unless an en-passant capture is possible
    int halfmove_clock;
    int history_size;
    int capture_square;   // last capture or promotion square, else 0
    int last_moved_piece; // code of the man that moved last, else 0
    int pst_opening;      // piece-square sums, White's point of view
    int pst_endgame;
    uint64_t key;
    uint64_t pawn_key;
    uint64_t material_key;
    uint64_t key_history[KEY_HISTORY_SIZE]; // earlier keys, oldest first
    // Fixed from set-up on (behind the fields every move touches): the rights a
    // move keeps when it starts or ends on a cell (the start-up table castle_keep
    // in standard chess; in Chess960 made from the men the rights name), the
    // square of each right's rook by bit number (the corners in standard chess;
    // NO_SQUARE for a Chess960 right the position never had), and whether the
    // position is played as Chess960.
    uint8_t castle_keep[BOARD_CELLS];
    uint8_t castle_rook[CASTLE_RIGHTS];
    int chess960;
    // The full-move number of the position as set: from the FEN, advanced by the
    // moves of "position" (the search does not keep it). 64 bits wide only so
    // that the record has no padding bytes.
    int64_t fullmove_number;
};

// ---- static tables ----
extern const int square_of_index[PLAYING_SQUARES];
extern int index_of_square[BOARD_CELLS];
extern bool promotion_row[BOARD_CELLS];
extern int kind_index[BOARD_CELLS];
extern int type_index[BOARD_CELLS];
extern int piece_value[BOARD_CELLS];
extern const int* step_list[BOARD_CELLS]; // 0-terminated increments, null for others
extern const int knight_steps[9];
extern const int bishop_steps[5];
extern const int rook_steps[5];
extern const int queen_steps[9];
extern const int king_steps[9];
extern const int pawn_code[2];
extern const int pawn_push[2];
extern int castle_keep[BOARD_CELLS];

// king_distance over square differences -119..119, stored at d + 119.
constexpr int DIFF_OFFSET = 119;
constexpr int DIFF_TABLE_SIZE = 239;
extern int king_distance_table[DIFF_TABLE_SIZE];
inline int king_distance(int difference) { return king_distance_table[difference + DIFF_OFFSET]; }
inline int square_distance(int a, int b) { return king_distance(b - a); }

// 8-bit rank/file sets: bit i - 4 stands for row or file index i (4..11).
extern int set8_bit[16];
extern int set8_below[16];
extern int set8_upto[16];
extern int set8_above[16];
extern int set8_from[16];
extern int set8_next1[16];
extern int set8_next2[16];
extern int set8_next3[16];
extern int set8_lowest[256];
extern int set8_highest[256];
extern int set8_popcount[256];
extern int set8_mirror[256];

// Start-up builders, called in this order by static_tables_build, with the attack
// tables (attack.h) and the square-set tables (bitboard.h) after the distance
// table and the castle keys (keys.h) last.
void board_tables_squares();  // index_of_square, promotion_row
void board_tables_pieces();   // kind_index, type_index, step_list
void board_tables_bits();     // set8_*
void board_tables_values();   // piece_value
void board_tables_distance(); // king_distance
void board_tables_castle();   // castle_keep

// ---- square tests and conversions ----
inline bool is_playing_square(int sq) { return ((sq - 68) & ~0x77) == 0; }
constexpr int square_row(int sq) { return sq >> 4; }
constexpr int square_file(int sq) { return sq & 15; }
inline int make_square(int row, int file) { return row * 16 + file; }
inline int to_index(int sq) { return index_of_square[sq]; }
inline int to_square(int index) { return square_of_index[index]; }
inline int relative_row(int row, int colour) { return row ^ (colour == BLACK ? 15 : 0); }
inline int file_from_char(char c) { return c - 'a' + 4; }
inline int row_from_char(char c) { return c - '1' + 4; }
inline char file_char(int file) { return static_cast<char>('a' + file - 4); }
inline char row_char(int row) { return static_cast<char>('1' + row - 4); }
inline int square_colour(int sq) { return (sq ^ (sq >> 4)) & 1; }

// ---- piece tests ----
constexpr int colour_flag(int colour) { return colour + 1; }
inline bool is_colour(int code, int colour) { return (code & (colour + 1)) != 0; }
inline bool is_pawn(int code) { return (code & PAWN_FLAGS) != 0; }
inline bool is_slider(int code) { return (code & SLIDER_FLAGS) != 0; }
inline bool is_king(int code) { return (code & KING_FLAG) != 0; }
inline bool is_knight(int code) { return (code & ~(WHITE_FLAG | BLACK_FLAG)) == KNIGHT_FLAG; }
inline int king_square(const board_rec& board, int colour) { return board.piece_list[colour][0]; }

// ---- castling rights and the en-passant square ----
// A castling right: its bit of castle_flags, its letter in a FEN, and the king
// and rook it needs on their first squares.
struct castle_right_rec {
    int flag;
    char letter;
    int king_square, king, rook_square, rook;
};
extern const castle_right_rec castle_rights[CASTLE_RIGHTS]; // KQkq: a FEN's order, by bit number
// The king and the rook of the right stand on their first squares.
bool castle_men_home(const board_rec& board, const castle_right_rec& right);
// Chess960: where castling to a side puts colour's king and rook (the g- and
// f-file on the h-side, the c- and d-file on the a-side of its first rank).
inline int castle_king_target(int colour, int side) {
    return make_square(relative_row(ROW_FIRST, colour), side == CASTLE_SHORT ? FILE_G : FILE_C);
}
inline int castle_rook_target(int colour, int side) {
    return make_square(relative_row(ROW_FIRST, colour), side == CASTLE_SHORT ? FILE_F : FILE_D);
}
// The right of bit number b can stand in the position: its king and its rook
// (castle_rook) are on their first rank, the rook on the right's side of the
// king, and the masks end the right when either moves.
bool castle_right_possible(const board_rec& board, int b);
// sq is a square the side to move may capture onto en passant: an empty square
// of its sixth rank behind an opposing pawn, which a pawn of the side to move
// stands beside.
bool en_passant_possible(const board_rec& board, int sq);

// Builds every static table of the board subsystem in its fixed order. Once, at
// start-up (tests call it too; it is idempotent).
void static_tables_build();
