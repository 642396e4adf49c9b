#include "board/fen.h"

#include "board/attack.h"
#include "board/bitboard.h"
#include "board/keys.h"
#include "board/pst.h"
#include "core/services.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <initializer_list>

namespace {

constexpr int ILLEGAL_BISHOP_COUNT = 10;
constexpr int MAX_MEN = 16;
constexpr int MAX_PAWNS = 8;

[[noreturn]] void bad_fen(int pos) { fatal_error("board_from_fen(): bad FEN (pos=%d)\n", pos); }
[[noreturn]] void illegal_position() { fatal_error("board_init_list(): illegal position\n"); }

// The piece code of a FEN letter, EMPTY for any other character.
int piece_from_char(char c) {
    static const char letters[] = "PpNnBbRrQqKk";
    static const int codes[] = {W_PAWN, B_PAWN, W_KNIGHT, B_KNIGHT, W_BISHOP, B_BISHOP,
                                W_ROOK, B_ROOK, W_QUEEN,  B_QUEEN,  W_KING,   B_KING};
    // strchr also finds the terminating zero of letters, so without this test the end of the FEN
    // would give index 12, one past the last code.
    const char* p = c != '\0' ? strchr(letters, c) : nullptr;
    return p != nullptr ? codes[p - letters] : EMPTY;
}

// Fills the cells rank by rank from the eighth and returns the index of the side-to-move letter. A
// string that ends early fails here, because its zero is neither a digit, a piece letter nor a
// separator.
int read_placement(board_rec& board, const char* fen) {
    int pos = 0;
    for (int row = ROW_EIGHTH; row >= ROW_FIRST; row--) {
        int file = FILE_A;
        while (file <= FILE_H) {
            char c = fen[pos];
            int code = piece_from_char(c);
            if (c >= '1' && c <= '8') {
                // A run may end just past the h-file but no further: after a 7, a 1 fills the
                // rank, while a 2 would reach one file too many.
                if (file + (c - '0') > FILE_H + 1) bad_fen(pos);
                file += c - '0';
            } else if (code != EMPTY) {
                board.square[make_square(row, file++)] = code;
            } else {
                bad_fen(pos);
            }
            pos++;
        }
        if (fen[pos] != (row == ROW_FIRST ? ' ' : '/')) bad_fen(pos);
        pos++;
    }
    return pos;
}

int read_castling(board_rec& board, const char* fen, int pos) {
    if (fen[pos] == '-') return pos + 1;
    int next = 0; // letters must come in KQkq order, each at most once
    // The body runs before the space test, so an empty field fails: a space matches no letter.
    // next is never set back, which makes "QK" and "KK" fail at their second letter.
    do {
        while (next < CASTLE_RIGHTS && castle_rights[next].letter != fen[pos]) next++;
        if (next == CASTLE_RIGHTS) bad_fen(pos);
        const castle_right_rec& r = castle_rights[next++];
        if (castle_men_home(board, r)) board.castle_flags |= r.flag;
        pos++;
    } while (fen[pos] != ' ');
    return pos;
}

// The square of colour's king on its first rank, NO_SQUARE when it stands elsewhere.
int first_rank_king(const board_rec& board, int colour) {
    int king = NO_SQUARE;
    for (int file = FILE_A; file <= FILE_H; file++) {
        int sq = make_square(relative_row(ROW_FIRST, colour), file);
        if (board.square[sq] == (colour == WHITE ? W_KING : B_KING)) king = sq;
    }
    return king;
}

// Chess960 castling field: "-", or letters in any order: "K"/"Q" ("k"/"q") for
// the outermost rook on that side of the king, "A"-"H" ("a"-"h") for the rook on
// that file, both on the king's first rank. A letter whose king or rook is not
// there sets nothing; a second right for one colour and side is bad FEN.
int read_castling_960(board_rec& board, const char* fen, int pos) {
    if (fen[pos] == '-') return pos + 1;
    do {
        char c = fen[pos];
        // Characters below 'a' count as White for now; whatever is not a castling letter, the
        // terminating zero included, is turned away two lines down.
        int colour = c >= 'a' ? BLACK : WHITE;
        char upper = colour == BLACK ? static_cast<char>(c - 'a' + 'A') : c;
        if (upper != 'K' && upper != 'Q' && (upper < 'A' || upper > 'H')) bad_fen(pos);
        int row = relative_row(ROW_FIRST, colour);
        int rook_code = colour == WHITE ? W_ROOK : B_ROOK;
        int king = first_rank_king(board, colour), rook = NO_SQUARE;
        if (king != NO_SQUARE && upper == 'K') {
            // Starts at the h-file and stops at the first rook met, which is the outermost; the
            // long side below mirrors this from the a-file.
            for (int sq = make_square(row, FILE_H); sq > king && rook == NO_SQUARE; sq--)
                if (board.square[sq] == rook_code) rook = sq;
        } else if (king != NO_SQUARE && upper == 'Q') {
            for (int sq = make_square(row, FILE_A); sq < king && rook == NO_SQUARE; sq++)
                if (board.square[sq] == rook_code) rook = sq;
        } else if (king != NO_SQUARE) {
            int sq = make_square(row, file_from_char(static_cast<char>(upper - 'A' + 'a')));
            if (board.square[sq] == rook_code) rook = sq;
        }
        if (rook != NO_SQUARE) {
            int b = castle_bit(colour, rook > king ? CASTLE_SHORT : CASTLE_LONG);
            // With the king on e1 and a rook on h1, "KH" names the same right twice and fails at
            // the H.
            if (board.castle_flags & (1 << b)) bad_fen(pos);
            board.castle_flags |= 1 << b;
            board.castle_rook[b] = static_cast<uint8_t>(rook);
        }
        pos++;
    } while (fen[pos] != ' ');
    return pos;
}

// The castling masks and rook squares: the start-up table and the corners in
// standard chess; in Chess960 a right ends when its king or its rook moves or
// the rook is taken.
void set_castling_masks(board_rec& board) {
    if (!board.chess960) {
        for (int sq = 0; sq < BOARD_CELLS; sq++)
            board.castle_keep[sq] = static_cast<uint8_t>(castle_keep[sq]);
        for (int b = 0; b < CASTLE_RIGHTS; b++)
            board.castle_rook[b] = static_cast<uint8_t>(castle_rights[b].rook_square);
        return;
    }
    // Every square starts by keeping all rights; each right still held then clears its own bit on
    // two squares. A king with two rights has both bits cleared on its square, since the masks are
    // combined with &=.
    for (uint8_t& keep : board.castle_keep) keep = CASTLE_ALL;
    for (int b = 0; b < CASTLE_RIGHTS; b++) {
        if (!(board.castle_flags & (1 << b))) continue;
        auto lost = static_cast<uint8_t>(~(1 << b));
        // Halving the bit number gives the colour: 0 and 1 are colour 0, 2 and 3 colour 1. The
        // king is found, because read_castling_960 sets a flag only with a king on its first rank.
        board.castle_keep[first_rank_king(board, b / 2)] &= lost;
        board.castle_keep[board.castle_rook[b]] &= lost;
    }
}

int read_en_passant(board_rec& board, const char* fen, int pos) {
    if (fen[pos] == '-') return pos + 1;
    if (fen[pos] < 'a' || fen[pos] > 'h') bad_fen(pos);
    int file = file_from_char(fen[pos++]);
    // The square lies behind a pawn the other side has just moved, so White to move expects rank 6
    // and Black rank 3.
    if (fen[pos] != (board.turn == WHITE ? '6' : '3')) bad_fen(pos);
    int sq = make_square(row_from_char(fen[pos++]), file);
    if (en_passant_possible(board, sq)) board.en_passant_square = sq;
    return pos;
}

// A counter of the FEN after the blank at pos, capped at limit: its value and
// the position after it, or fallback and pos itself when no number is there.
int read_counter(const char* fen, int& pos, int limit, int fallback) {
    if (fen[pos] != ' ' || fen[pos + 1] < '0' || fen[pos + 1] > '9') return fallback;
    int value = 0;
    for (pos++; fen[pos] >= '0' && fen[pos] <= '9'; pos++) {
        int digit = fen[pos] - '0';
        value = value > (limit - digit) / 10 ? limit : value * 10 + digit;
    }
    return value;
}

// Appends the man on sq to its list (piece or pawn) and counts it.
void enter_man(board_rec& board, int sq, int* list, int& count) {
    int code = board.square[sq];
    board.list_index[sq] = count;
    list[count++] = sq;
    board.piece_total++;
    board.kind_count[kind_index[code]]++;
}

// Stable insertion sort by type, highest first; list_index follows.
void sort_pieces(board_rec& board, int colour) {
    int* list = board.piece_list[colour];
    for (int i = 1; i < board.piece_count[colour]; i++) {
        int sq = list[i], type = type_index[board.square[sq]];
        int j = i;
        // The strict comparison leaves men of equal type in scan order: types 3, 5, 3 become 5, 3,
        // 3 without the two 3s changing places.
        for (; j > 0 && type_index[board.square[list[j - 1]]] < type; j--) {
            list[j] = list[j - 1];
            board.list_index[list[j]] = j;
        }
        list[j] = sq;
        board.list_index[sq] = j;
    }
}

// Enters one colour's men in two passes over the board, pieces first and then pawns. kind_count
// must be zero for this colour's kinds on entry, as the king test reads the count that enter_man
// has built up.
void init_colour(board_rec& board, int colour) {
    board.material[colour] = 0;
    int count = 0;
    for (int index = 0; index < PLAYING_SQUARES; index++) {
        int sq = square_of_index[index], code = board.square[sq];
        if (code == EMPTY) continue;
        if (kind_index[code] < 0) illegal_position();
        if (!is_colour(code, colour) || is_pawn(code)) continue;
        if (count == MAX_MEN) illegal_position();
        enter_man(board, sq, board.piece_list[colour], count);
        if (!is_king(code)) board.material[colour] += piece_value[code];
    }
    if (board.kind_count[kind_index[colour == WHITE ? W_KING : B_KING]] != 1) illegal_position();
    if (board.kind_count[kind_index[W_BISHOP]] >= ILLEGAL_BISHOP_COUNT)
        send_line("illegal position!");
    board.piece_list[colour][count] = NO_SQUARE;
    board.piece_count[colour] = count;
    sort_pieces(board, colour);

    for (int& bits : board.pawn_file_bits[colour]) bits = 0;
    int pawns = 0;
    for (int index = 0; index < PLAYING_SQUARES; index++) {
        int sq = square_of_index[index];
        if (board.square[sq] != pawn_code[colour]) continue;
        if (pawns == MAX_PAWNS || promotion_row[sq]) illegal_position();
        enter_man(board, sq, board.pawn_list[colour], pawns);
        board.pawn_file_bits[colour][square_file(sq)] ^=
            set8_bit[relative_row(square_row(sq), colour)];
        board.material[colour] += PAWN_VALUE;
    }
    board.pawn_list[colour][pawns] = NO_SQUARE;
    board.pawn_count[colour] = pawns;
    // Each list may be within its own limit and the sum still too large: 10 pieces and 8 pawns
    // make 18.
    if (count + pawns > MAX_MEN) illegal_position();
}

} // namespace

void board_init_list(board_rec& board) {
    // Whole lists zeroed, so that the record is the same bytes whatever it held
    // before; make and unmake keep every entry past a terminator at 0.
    memset(board.piece_list, 0, sizeof board.piece_list);
    memset(board.pawn_list, 0, sizeof board.pawn_list);
    for (int& index : board.list_index) index = -1;
    board.piece_total = 0;
    for (int& count : board.kind_count) count = 0;
    init_colour(board, WHITE);
    init_colour(board, BLACK);
    bitboard_compute(board, board.occupied, board.kind_bits);
    board.capture_square = 0;
    board.last_moved_piece = 0;
    board_refresh_pst(board);
    board.history_size = board.halfmove_clock;
    for (int i = 0; i < board.halfmove_clock; i++) board.key_history[i] = 0;
    board.key = compute_key(board);
    board.pawn_key = compute_pawn_key(board);
    board.material_key = compute_material_key(board);
    int waiting = board.turn ^ 1;
    // The side that has just moved cannot have left its king attacked.
    if (square_attacked_by(board, king_square(board, waiting), board.turn)) illegal_position();
}

void board_from_fen(board_rec& board, const char* fen, bool chess960) {
    for (int& cell : board.square) cell = OFF_BOARD;
    for (int index = 0; index < PLAYING_SQUARES; index++)
        board.square[square_of_index[index]] = EMPTY;
    board.turn = -1;
    board.castle_flags = 0;
    board.en_passant_square = NO_SQUARE;
    board.halfmove_clock = 0;
    board.chess960 = chess960 ? 1 : 0;
    for (uint8_t& rook : board.castle_rook) rook = NO_SQUARE;

    int pos = read_placement(board, fen);
    if (fen[pos] == 'w')
        board.turn = WHITE;
    else if (fen[pos] == 'b')
        board.turn = BLACK;
    else
        bad_fen(pos);
    if (fen[++pos] != ' ') bad_fen(pos);
    pos = chess960 ? read_castling_960(board, fen, pos + 1) : read_castling(board, fen, pos + 1);
    if (fen[pos] != ' ') bad_fen(pos);
    set_castling_masks(board);
    pos = read_en_passant(board, fen, pos + 1);
    int after_clock = pos;
    board.halfmove_clock = read_counter(fen, after_clock, FEN_CLOCK_LIMIT, 0);
    int fullmove = after_clock > pos ? read_counter(fen, after_clock, FEN_FULLMOVE_LIMIT, 1) : 1;
    board.fullmove_number = fullmove > 0 ? fullmove : 1;
    board_init_list(board);
}

void board_trim_history(board_rec& board) {
    if (board.history_size < HISTORY_TRIM_AT) return;
    // With 2048 keys, 1920 are dropped and entries 1920 to 2047 move to 0 to 127.
    int drop = board.history_size - HISTORY_KEEP;
    memmove(board.key_history, board.key_history + drop,
            HISTORY_KEEP * sizeof board.key_history[0]);
    board.history_size = HISTORY_KEEP;
}

namespace {

char piece_letter(int code) {
    char c = "pnbrqk"[type_index[code]];
    return is_colour(code, WHITE) ? static_cast<char>(c - 'a' + 'A') : c;
}

// The castling letter of right b in a Chess960 position: "K"/"Q" when its rook
// is the outermost of its colour on that side of the king, its file otherwise
// (upper case for White).
char castle_letter_960(const board_rec& board, int b) {
    int colour = b / 2, rook = board.castle_rook[b];
    int step = b % 2 == CASTLE_SHORT ? STEP_RIGHT : -STEP_RIGHT;
    bool outermost = true;
    for (int sq = rook + step; is_playing_square(sq) && square_row(sq) == square_row(rook);
         sq += step)
        if (board.square[sq] == board.square[rook]) outermost = false;
    char letter = outermost ? castle_rights[b].letter : file_char(square_file(rook));
    if (!outermost && colour == WHITE) letter = static_cast<char>(letter - 'a' + 'A');
    return letter;
}

} // namespace

void board_to_fen(const board_rec& board, char* text) {
    char* out = text;
    for (int row = ROW_EIGHTH; row >= ROW_FIRST; row--) {
        int empty = 0;
        for (int file = FILE_A; file <= FILE_H; file++) {
            int code = board.square[make_square(row, file)];
            if (code == EMPTY) {
                empty++;
                continue;
            }
            if (empty > 0) *out++ = static_cast<char>('0' + empty);
            empty = 0;
            *out++ = piece_letter(code);
        }
        if (empty > 0) *out++ = static_cast<char>('0' + empty);
        *out++ = row == ROW_FIRST ? ' ' : '/';
    }
    *out++ = board.turn == WHITE ? 'w' : 'b';
    *out++ = ' ';
    char* rights = out;
    for (int b = 0; b < CASTLE_RIGHTS; b++)
        if (board.castle_flags & (1 << b))
            *out++ = board.chess960 ? castle_letter_960(board, b) : castle_rights[b].letter;
    if (out == rights) *out++ = '-';
    *out++ = ' ';
    if (board.en_passant_square == NO_SQUARE) {
        *out++ = '-';
    } else {
        *out++ = file_char(square_file(board.en_passant_square));
        *out++ = row_char(square_row(board.en_passant_square));
    }
    snprintf(out, FEN_TEXT_SIZE - (out - text), " %d %" PRId64, board.halfmove_clock,
             board.fullmove_number);
}
