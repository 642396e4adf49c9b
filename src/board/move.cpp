/*
 * Plays moves on a board_rec, takes them back, and converts them to and from text. make_move first
 * copies a block of scalars and keys into the caller's undo_rec, then changes cells, lists,
 * bitboards and sums while the new key grows in a local variable that is stored at the end.
 * unmake_move undoes cells, lists, counts and material by hand and copies the saved block back
 * last, so moves must be taken back in reverse order, each with its own undo_rec. In builds with
 * assertions, board_is_ok checks the derived fields against the cells after each of these calls.
 */
#include "board/move.h"
#include "board/pst.h"

#include "board/bitboard.h"
#include "board/keys.h"

#include <cassert>
#include <cstddef>
#include <cstring>

namespace {

constexpr int DOUBLE_STEP = 2 * STEP_UP;
constexpr int MOVE_TEXT_LENGTH = 4; // from file, from rank, to file, to rank

// Keys and piece-square values by 12-kind index and 64-index.
inline uint64_t kind_key(int kind, int index) { return random_key[64 * (kind ^ 1) + index]; }
inline int pst_open(int kind, int index) { return pst_table[kind][index][PHASE_OPENING]; }
inline int pst_end(int kind, int index) { return pst_table[kind][index][PHASE_ENDGAME]; }

// The same XOR sets an absent bit and clears a present one, so callers toggle exactly once for
// each pawn that arrives or leaves.
inline void toggle_pawn_bit(board_rec& board, int colour, int sq) {
    board.pawn_file_bits[colour][square_file(sq)] ^= set8_bit[relative_row(square_row(sq), colour)];
}

// Removes entry index of a 0-terminated list, the later entries moving down one place.
inline void list_remove(board_rec& board, int* list, int& count, int index) {
    // Order is kept by shifting: removing index 1 of a, b, c, d gives a, c, d with the terminator
    // in slot 3. The removed square's own list_index still holds the old value, and the caller has
    // to reset it.
    for (int i = index + 1; i < count; i++) {
        list[i - 1] = list[i];
        board.list_index[list[i]] = i - 1;
    }
    list[--count] = NO_SQUARE;
}

// Inserts sq at entry index of a 0-terminated list, the entries from there moving up.
inline void list_insert(board_rec& board, int* list, int& count, int index, int sq) {
    // Runs from the end downwards so that no entry is overwritten before it is copied. With the
    // index list_remove was given, it restores the former order exactly.
    for (int i = count; i > index; i--) {
        list[i] = list[i - 1];
        board.list_index[list[i]] = i;
    }
    list[index] = sq;
    board.list_index[sq] = index;
    list[++count] = NO_SQUARE;
}

// A man of colour and 12-kind index enters or leaves the squares of change.
inline void toggle_sets(board_rec& board, int colour, int kind, uint64_t change) {
    board.occupied[colour] ^= change;
    board.kind_bits[kind] ^= change;
}

// Moves the man on from to the empty cell to (64-indexes from_index, to_index64);
// it keeps its list index. Keys and sums are the caller's business.
inline void shift_man(board_rec& board, int colour, int code, int from, int to, int from_index,
                      int to_index64) {
    // The target has to be empty and different from the start: a captured man must be taken off
    // first, or its list entry would go on pointing at this square.
    int index = board.list_index[from];
    board.square[from] = EMPTY;
    board.square[to] = code;
    board.list_index[from] = -1;
    board.list_index[to] = index;
    toggle_sets(board, colour, kind_index[code], square_bit(from_index) | square_bit(to_index64));
    if (is_pawn(code)) {
        board.pawn_list[colour][index] = to;
        toggle_pawn_bit(board, colour, from);
        toggle_pawn_bit(board, colour, to);
    } else {
        board.piece_list[colour][index] = to;
    }
}

// The rook's squares of a castling move, from the king's destination.
inline void castle_rook_squares(int king_to, int& rook_from, int& rook_to) {
    // Only files are compared, so one rule serves both colours: a king on g1 gives the rook h1 to
    // f1, a king on c8 gives a8 to d8.
    bool king_side = square_file(king_to) > square_file(E1);
    rook_from = king_side ? king_to + 1 : king_to - 2;
    rook_to = king_side ? king_to - 1 : king_to + 1;
}

// The squares of a castling move.
struct castle_squares {
    int king_from, king_to, rook_from, rook_to;
};

// Takes the king and the rook of colour off their squares and puts them on the
// new ones, each keeping its list index: either may already stand on its new
// square, and the two may swap. Keys and sums are the caller's business.
void lift_and_place(board_rec& board, int colour, const castle_squares& c) {
    // Both codes and list indexes are read before anything is cleared. When a king on f1 and a
    // rook on g1 swap, each lands on the other's square, and moving them one after the other would
    // overwrite one.
    int king = board.square[c.king_from], rook = board.square[c.rook_from];
    int king_at = board.list_index[c.king_from], rook_at = board.list_index[c.rook_from];
    board.square[c.king_from] = board.square[c.rook_from] = EMPTY;
    board.list_index[c.king_from] = board.list_index[c.rook_from] = -1;
    board.square[c.king_to] = king;
    board.square[c.rook_to] = rook;
    board.list_index[c.king_to] = king_at;
    board.list_index[c.rook_to] = rook_at;
    board.piece_list[colour][king_at] = c.king_to;
    board.piece_list[colour][rook_at] = c.rook_to;
    // XOR rather than OR: for a man that stays on its square the two bits cancel and the sets are
    // left alone, where OR would toggle the man out of them.
    toggle_sets(board, colour, kind_index[king],
                square_bit(to_index(c.king_from)) ^ square_bit(to_index(c.king_to)));
    toggle_sets(board, colour, kind_index[rook],
                square_bit(to_index(c.rook_from)) ^ square_bit(to_index(c.rook_to)));
}

// Takes the man of colour off sq, which for en passant is not the move's to-square, and records in
// undo what unmake_move needs to put it back in the same list slot. key is make_move's local key;
// the other keys are changed on the board.
void capture_man(board_rec& board, undo_rec& undo, int colour, int sq, uint64_t& key) {
    int code = board.square[sq];
    int kind = kind_index[code], index = to_index(sq);
    undo.is_capture = true;
    undo.capture_square = sq;
    undo.capture_piece = code;
    undo.capture_index = board.list_index[sq];
    board.square[sq] = EMPTY;
    toggle_sets(board, colour, kind, square_bit(index));
    if (is_pawn(code)) {
        list_remove(board, board.pawn_list[colour], board.pawn_count[colour], undo.capture_index);
        toggle_pawn_bit(board, colour, sq);
        board.pawn_key ^= kind_key(kind, index);
    } else {
        list_remove(board, board.piece_list[colour], board.piece_count[colour], undo.capture_index);
    }
    board.list_index[sq] = -1;
    board.piece_total--;
    board.kind_count[kind]--;
    board.material[colour] -= piece_value[code];
    board.pst_opening -= pst_open(kind, index);
    board.pst_endgame -= pst_end(kind, index);
    key ^= kind_key(kind, index);
    // kind_count is already lowered, so it names the entry of the last man of the kind: taking one
    // of two knights leaves 1 and removes entry 16 * kind + 1.
    board.material_key ^= material_entry(kind, board.kind_count[kind]);
    board.capture_square = sq;
    board.halfmove_clock = 0;
}

// Takes the pawn off completely and then enters a new man, because the two live in different
// lists. A captured man must already be gone from the to-square, since the cell is simply
// overwritten.
void promote(board_rec& board, undo_rec& undo, int move, int me, uint64_t& key) {
    int from = move_from(move), to = move_to(move);
    int from_index = move_from_index(move), to_index64 = move_to_index(move);
    int pawn_kind = kind_index[pawn_code[me]];
    undo.pawn_index = board.list_index[from];
    list_remove(board, board.pawn_list[me], board.pawn_count[me], undo.pawn_index);
    toggle_pawn_bit(board, me, from);
    board.square[from] = EMPTY;
    board.list_index[from] = -1;
    toggle_sets(board, me, pawn_kind, square_bit(from_index));
    board.piece_total--;
    board.kind_count[pawn_kind]--;
    board.material[me] -= PAWN_VALUE;
    board.pst_opening -= pst_open(pawn_kind, from_index);
    board.pst_endgame -= pst_end(pawn_kind, from_index);
    key ^= kind_key(pawn_kind, from_index);
    board.pawn_key ^= kind_key(pawn_kind, from_index);
    board.material_key ^= material_entry(pawn_kind, board.kind_count[pawn_kind]);

    int code = promote_code(move), kind = kind_index[code];
    board.square[to] = code;
    toggle_sets(board, me, kind, square_bit(to_index64));
    int* list = board.piece_list[me];
    // Walks up from the end of the list, so the new piece lands behind the last one whose code is
    // not lower than its own.
    int at = board.piece_count[me];
    while (board.square[list[at - 1]] < code) at--; // the king always stops the walk
    list_insert(board, list, board.piece_count[me], at, to);
    board.piece_total++;
    board.kind_count[kind]++;
    board.material[me] += piece_value[code];
    board.pst_opening += pst_open(kind, to_index64);
    board.pst_endgame += pst_end(kind, to_index64);
    key ^= kind_key(kind, to_index64);
    // The count has already been raised here, hence the minus one: a second queen makes it 2 and
    // adds entry 1, the very entry that capturing it later removes.
    board.material_key ^= material_entry(kind, board.kind_count[kind] - 1);
    // Set for a promotion without a capture too; undo.is_capture alone says whether a man was
    // taken.
    board.capture_square = to;
}

// Moves a man of colour from -> to (64-indexes from_index, to_index64) with its
// keys and piece-square values.
inline void move_man(board_rec& board, int colour, int code, int from, int to, int from_index,
                     int to_index64, uint64_t& key) {
    int kind = kind_index[code];
    shift_man(board, colour, code, from, to, from_index, to_index64);
    board.pst_opening += pst_open(kind, to_index64) - pst_open(kind, from_index);
    board.pst_endgame += pst_end(kind, to_index64) - pst_end(kind, from_index);
    uint64_t change = kind_key(kind, from_index) ^ kind_key(kind, to_index64);
    key ^= change;
    if (is_pawn(code)) board.pawn_key ^= change;
}

// The squares of a Chess960 castling of colour, whose to-square holds the rook.
castle_squares castle_squares_960(int move, int colour) {
    int from = move_from(move), to = move_to(move);
    int side = to > from ? CASTLE_SHORT : CASTLE_LONG;
    return {from, castle_king_target(colour, side), to, castle_rook_target(colour, side)};
}

// The saved fields of undo_rec mirror the board's fields from turn to
// material_key, so that saving and restoring them is one block copy each.
constexpr size_t SAVED_BYTES = offsetof(board_rec, key_history) - offsetof(board_rec, turn);
// SAVED_BYTES ends where key_history begins, so material_key has to be the last field before it,
// with no padding between.
static_assert(offsetof(board_rec, material_key) + sizeof(uint64_t) ==
              offsetof(board_rec, key_history));
// These compare distances from turn in the two records. A field added to the block in board_rec
// needs its counterpart at the same place in undo_rec, or the copies would put values into the
// wrong fields.
static_assert(offsetof(undo_rec, saved_material_key) - offsetof(undo_rec, saved_turn) ==
              offsetof(board_rec, material_key) - offsetof(board_rec, turn));
static_assert(offsetof(undo_rec, saved_history_size) - offsetof(undo_rec, saved_turn) ==
              offsetof(board_rec, history_size) - offsetof(board_rec, turn));
static_assert(offsetof(undo_rec, saved_pst_endgame) - offsetof(undo_rec, saved_turn) ==
              offsetof(board_rec, pst_endgame) - offsetof(board_rec, turn));
static_assert(offsetof(undo_rec, saved_key) - offsetof(undo_rec, saved_turn) ==
              offsetof(board_rec, key) - offsetof(board_rec, turn));

inline void save_fields(const board_rec& board, undo_rec& undo) {
    memcpy(&undo.saved_turn, &board.turn, SAVED_BYTES);
}

// Also takes history_size back to its value before the move.
inline void restore_fields(board_rec& board, const undo_rec& undo) {
    memcpy(&board.turn, &undo.saved_turn, SAVED_BYTES);
}

// The last steps of make_move for a Chess960 castling: king and rook are lifted
// and put down (a man that stays changes nothing) with their piece-square values
// and keys, then the key is stored. Out of line: standard chess never comes here.
[[gnu::noinline, gnu::cold]] void castle_960(board_rec& board, int move, int me, uint64_t key) {
    castle_squares c = castle_squares_960(move, me);
    int men[2] = {board.square[c.king_from], board.square[c.rook_from]};
    int from[2] = {to_index(c.king_from), to_index(c.rook_from)};
    int to[2] = {to_index(c.king_to), to_index(c.rook_to)};
    lift_and_place(board, me, c);
    for (int i = 0; i < 2; i++) {
        int kind = kind_index[men[i]];
        board.pst_opening += pst_open(kind, to[i]) - pst_open(kind, from[i]);
        board.pst_endgame += pst_end(kind, to[i]) - pst_end(kind, from[i]);
        key ^= kind_key(kind, from[i]) ^ kind_key(kind, to[i]);
    }
    board.key = key;
    assert(board_is_ok(board));
}

// unmake_move of a Chess960 castling (which captures nothing), likewise.
[[gnu::noinline, gnu::cold]] void uncastle_960(board_rec& board, int move, const undo_rec& undo) {
    castle_squares c = castle_squares_960(move, undo.saved_turn);
    // Each from and to pair is exchanged, so the same routine runs the castling backwards. The
    // mover comes from undo, as board.turn is the opponent until the fields are restored.
    lift_and_place(board, undo.saved_turn, {c.king_to, c.king_from, c.rook_to, c.rook_from});
    restore_fields(board, undo);
    assert(board_is_ok(board));
}

} // namespace

// Expects a move already suited to the position, as nothing here tests legality. Rights, en
// passant and clock are settled first, then a captured man is removed, and only then does the
// mover arrive on its empty square.
void make_move(board_rec& board, int move, undo_rec& undo) {
    assert(move != MOVE_NONE && move != MOVE_NULL);
    int from = move_from(move), to = move_to(move), kind = move_kind(move);
    int me = board.turn, opp = me ^ 1;
    // capture_man only ever sets this to true, so a reused undo_rec must be cleared here.
    undo.is_capture = false;
    // Has to come before the first change to turn, history_size or any other saved field.
    save_fields(board, undo);
    int piece = board.square[from];
    board.last_moved_piece = piece;
    board.key_history[board.history_size++] = board.key;
    board.turn = opp;

    uint64_t key = board.key ^ side_key();
    if (int flags = board.castle_flags) { // rights left: the move may end some
        // The masks of both squares apply, so a right ends when a rook is taken on its square as
        // well as when king or rook leaves. With flags 15 and kept 12, castle_key[3] goes into the
        // key.
        int kept = flags & board.castle_keep[from] & board.castle_keep[to];
        key ^= castle_key[flags ^ kept];
        board.castle_flags = kept;
    }
    if (board.en_passant_square != NO_SQUARE) {
        key ^= en_passant_key(board.en_passant_square);
        board.en_passant_square = NO_SQUARE;
    }
    // The square is set only when an enemy pawn stands beside the target. On the a- and h-files
    // one neighbour is a border cell, which matches no pawn code.
    if (is_pawn(piece) && (to - from == DOUBLE_STEP || from - to == DOUBLE_STEP) &&
        (board.square[to - 1] == pawn_code[opp] || board.square[to + 1] == pawn_code[opp])) {
        board.en_passant_square = (from + to) / 2;
        key ^= en_passant_key(board.en_passant_square);
    }
    // Comes before capture_man, which sets the clock to 0; in the other order a capture by a piece
    // would leave 1.
    board.halfmove_clock = is_pawn(piece) ? 0 : board.halfmove_clock + 1;
    board.capture_square = NO_SQUARE;

    // Flipping the one row bit works for both colours: from the sixth rank it gives the fifth,
    // from the third the fourth, where the taken pawn stands.
    int taken = kind == MOVE_EN_PASSANT ? to ^ STEP_UP : to;
    if (board.square[taken] != EMPTY) {
        // A Chess960 castling's to-square holds its own rook, which it does not take.
        if (kind == MOVE_CASTLE) return castle_960(board, move, me, key);
        capture_man(board, undo, opp, taken, key);
    }
    if (kind == MOVE_PROMOTION) {
        promote(board, undo, move, me, key);
    } else {
        move_man(board, me, piece, from, to, move_from_index(move), move_to_index(move), key);
        if (kind == MOVE_CASTLE) {
            int rook_from, rook_to;
            castle_rook_squares(to, rook_from, rook_to);
            move_man(board, me, board.square[rook_from], rook_from, rook_to, to_index(rook_from),
                     to_index(rook_to), key);
        }
    }
    board.key = key;
    assert(board_is_ok(board));
}

// Works backwards through make_move: rook, then mover, then captured man, then the saved fields.
// The captured man must wait until the mover has left, as both usually share the to-square.
void unmake_move(board_rec& board, int move, const undo_rec& undo) {
    int from = move_from(move), to = move_to(move), kind = move_kind(move);
    int me = undo.saved_turn;
    int from_index = move_from_index(move), to_index64 = move_to_index(move);
    if (kind == MOVE_CASTLE) {
        if (board.chess960) return uncastle_960(board, move, undo);
        int rook_from, rook_to;
        castle_rook_squares(to, rook_from, rook_to);
        shift_man(board, me, board.square[rook_to], rook_to, rook_from, to_index(rook_to),
                  to_index(rook_from));
    }
    if (kind == MOVE_PROMOTION) {
        int code = board.square[to];
        list_remove(board, board.piece_list[me], board.piece_count[me], board.list_index[to]);
        board.square[to] = EMPTY;
        board.list_index[to] = -1;
        toggle_sets(board, me, kind_index[code], square_bit(to_index64));
        board.kind_count[kind_index[code]]--;
        // One step for two changes: the piece's value goes and the pawn's comes back. piece_total
        // needs nothing, since one man replaces another.
        board.material[me] -= piece_value[code] - PAWN_VALUE;
        board.square[from] = pawn_code[me];
        list_insert(board, board.pawn_list[me], board.pawn_count[me], undo.pawn_index, from);
        toggle_pawn_bit(board, me, from);
        toggle_sets(board, me, kind_index[pawn_code[me]], square_bit(from_index));
        board.kind_count[kind_index[pawn_code[me]]]++;
    } else {
        shift_man(board, me, board.square[to], to, from, to_index64, from_index);
    }
    if (undo.is_capture) {
        int code = undo.capture_piece, sq = undo.capture_square, colour = me ^ 1;
        board.square[sq] = code;
        toggle_sets(board, colour, kind_index[code], square_bit(to_index(sq)));
        if (is_pawn(code)) {
            list_insert(board, board.pawn_list[colour], board.pawn_count[colour],
                        undo.capture_index, sq);
            toggle_pawn_bit(board, colour, sq);
        } else {
            list_insert(board, board.piece_list[colour], board.piece_count[colour],
                        undo.capture_index, sq);
        }
        board.piece_total++;
        board.kind_count[kind_index[code]]++;
        board.material[colour] += piece_value[code];
    }
    // The keys and piece-square sums were not touched above; they return to their old values with
    // this copy.
    restore_fields(board, undo);
    assert(board_is_ok(board));
}

// Estimates the key after the move without changing the board. It is exact for a plain move or
// capture, but leaves out the castling rook, the promoted piece, a pawn taken en passant and a new
// en-passant square, so it can serve only as a hint and never in place of board.key.
uint64_t move_prefetch_key(const board_rec& board, int move) {
    int from = move_from(move), to = move_to(move);
    int from_index = move_from_index(move), to_index64 = move_to_index(move);
    int kind = kind_index[board.square[from]], victim = board.square[to];
    uint64_t key = board.key ^ side_key() ^ kind_key(kind, from_index) ^ kind_key(kind, to_index64);
    if (victim != EMPTY) key ^= kind_key(kind_index[victim], to_index64);
    if (int flags = board.castle_flags)
        key ^= castle_key[flags ^ (flags & board.castle_keep[from] & board.castle_keep[to])];
    if (board.en_passant_square != NO_SQUARE) key ^= en_passant_key(board.en_passant_square);
    return key;
}

// Passes the turn with no man moving, so lists, bitboards and castling rights stay as they are.
// undo.is_capture is not set here, so the undo_rec is fit for unmake_null_move only.
void make_null_move(board_rec& board, undo_rec& undo) {
    save_fields(board, undo);
    board.key_history[board.history_size++] = board.key;
    board.key ^= side_key();
    board.turn ^= 1;
    if (board.en_passant_square != NO_SQUARE) {
        board.key ^= en_passant_key(board.en_passant_square);
        board.en_passant_square = NO_SQUARE;
    }
    board.halfmove_clock = 0;
    board.capture_square = NO_SQUARE;
    board.last_moved_piece = EMPTY;
    assert(board_is_ok(board));
}

void unmake_null_move(board_rec& board, const undo_rec& undo) {
    restore_fields(board, undo); // the fields the null move leaves alone still hold their values
    assert(board_is_ok(board));
}

bool move_text(int move, char* buffer, int size) {
    // A buffer that is too small is left untouched. The longest text takes six bytes, as in
    // "e7e8q" with its zero.
    if (size < MOVE_TEXT_SIZE) return false;
    if (move == MOVE_NULL) {
        buffer[0] = 'n', buffer[1] = 'u', buffer[2] = 'l', buffer[3] = 'l', buffer[4] = '\0';
        return true;
    }
    int from = move_from(move), to = move_to(move);
    int n = 0;
    buffer[n++] = file_char(square_file(from));
    buffer[n++] = row_char(square_row(from));
    buffer[n++] = file_char(square_file(to));
    buffer[n++] = row_char(square_row(to));
    if (move_kind(move) == MOVE_PROMOTION) buffer[n++] = "nbrq"[move_promote_piece(move)];
    buffer[n] = '\0';
    return true;
}

// Checks the form of the text only; whether the move is legal is for the caller to find out. The
// kind of move is worked out from the board, because the text gives just squares and an optional
// piece letter. length is written on success alone.
int move_from_text(const board_rec& board, const char* text, int* length) {
    for (int i = 0; i < MOVE_TEXT_LENGTH; i++) {
        bool file = i % 2 == 0;
        char low = file ? 'a' : '1', high = file ? 'h' : '8';
        // Returns at the first wrong character, so a short text is never read beyond its zero.
        if (text[i] < low || text[i] > high) return MOVE_NONE;
    }
    int from = make_square(row_from_char(text[1]), file_from_char(text[0]));
    int to = make_square(row_from_char(text[3]), file_from_char(text[2]));
    int n = MOVE_TEXT_LENGTH;
    int move;
    static const char promotion_letters[] = "nbrq";
    int piece = -1;
    for (int p = 0; p < 4; p++)
        if (text[n] == promotion_letters[p]) piece = p;
    int code = board.square[from];
    int own_rook = is_colour(code, WHITE) ? W_ROOK : B_ROOK;
    if (piece >= 0) {
        move = make_promotion(from, to, piece);
        n++;
    } else if (is_pawn(code) && to == board.en_passant_square) {
        move = make_move_value(from, to, MOVE_EN_PASSANT);
    } else if (is_king(code) && (board.chess960 ? board.square[to] == own_rook
                                                : (square_file(to) - square_file(from) == 2 ||
                                                   square_file(from) - square_file(to) == 2))) {
        move = make_move_value(from, to, MOVE_CASTLE);
    } else {
        move = make_move_value(from, to);
    }
    // "e2e4" passes at its end or before a space, "e2e4x" does not.
    if (text[n] != ' ' && text[n] != '\0') return MOVE_NONE;
    if (length != nullptr) *length = n;
    return move;
}

namespace {

// Checks one colour's lists against the cells and adds each listed man to counted, which cells_ok
// later counts down again.
bool lists_ok(const board_rec& board, int colour, int counted[KIND_COUNT]) {
    const int* pieces = board.piece_list[colour];
    int n = board.piece_count[colour];
    if (n < 1 || n > 16 || pieces[n] != NO_SQUARE || !is_king(board.square[pieces[0]]))
        return false;
    for (int i = 0; i < n; i++) {
        int code = board.square[pieces[i]];
        if (!is_playing_square(pieces[i]) || !is_colour(code, colour) || is_pawn(code) ||
            board.list_index[pieces[i]] != i || (i > 0 && is_king(code)))
            return false;
        counted[kind_index[code]]++;
    }
    const int* pawns = board.pawn_list[colour];
    int m = board.pawn_count[colour];
    if (m < 0 || m > 8 || n + m > 16 || pawns[m] != NO_SQUARE) return false;
    int bits[16] = {};
    for (int i = 0; i < m; i++) {
        int sq = pawns[i];
        if (!is_playing_square(sq) || board.square[sq] != pawn_code[colour] ||
            board.list_index[sq] != i || promotion_row[sq])
            return false;
        counted[kind_index[pawn_code[colour]]]++;
        bits[square_file(sq)] |= set8_bit[relative_row(square_row(sq), colour)];
    }
    for (int file = 0; file < 16; file++)
        if (bits[file] != board.pawn_file_bits[colour][file]) return false;
    return true;
}

// Goes the other way from lists_ok, from cells to lists: a man on the board but on no list leaves
// its kind below zero. It also rebuilds material, piece-square sums and the total for comparison.
bool cells_ok(const board_rec& board, int counted[KIND_COUNT]) {
    int material[2] = {0, 0}, pst_opening = 0, pst_endgame = 0, total = 0;
    for (int sq = 0; sq < BOARD_CELLS; sq++) {
        int code = board.square[sq];
        if (!is_playing_square(sq)) {
            if (code != OFF_BOARD || board.list_index[sq] != -1) return false;
            continue;
        }
        if (code == EMPTY) {
            if (board.list_index[sq] != -1) return false;
            continue;
        }
        if (kind_index[code] < 0) return false;
        total++;
        counted[kind_index[code]]--; // back to zero when every man is on a list
        if (!is_king(code)) material[is_colour(code, WHITE) ? WHITE : BLACK] += piece_value[code];
        pst_opening += pst_value(code, sq, PHASE_OPENING);
        pst_endgame += pst_value(code, sq, PHASE_ENDGAME);
    }
    for (int kind = 0; kind < KIND_COUNT; kind++)
        if (counted[kind] != 0) return false;
    return total == board.piece_total && material[WHITE] == board.material[WHITE] &&
           material[BLACK] == board.material[BLACK] && pst_opening == board.pst_opening &&
           pst_endgame == board.pst_endgame;
}

bool scalars_ok(const board_rec& board) {
    if (board.turn != WHITE && board.turn != BLACK) return false;
    if (board.castle_flags < 0 || board.castle_flags > CASTLE_ALL) return false;
    if (board.history_size < 0 || board.history_size > KEY_HISTORY_SIZE || board.halfmove_clock < 0)
        return false;
    for (int b = 0; b < CASTLE_RIGHTS; b++) {
        // Only rights that are set need their men in place; a missing right proves nothing about
        // king and rook.
        if (!(board.castle_flags & (1 << b))) continue;
        if (board.chess960 ? !castle_right_possible(board, b)
                           : !castle_men_home(board, castle_rights[b]))
            return false;
    }
    return board.en_passant_square == NO_SQUARE ||
           en_passant_possible(board, board.en_passant_square);
}

} // namespace

// counted has to start at zero, be filled by both lists_ok calls, be compared with kind_count and
// only then go to cells_ok, which empties it.
bool board_is_ok(const board_rec& board) {
    int counted[KIND_COUNT] = {};
    int kinds = 0;
    if (!scalars_ok(board) || !lists_ok(board, WHITE, counted) || !lists_ok(board, BLACK, counted))
        return false;
    for (int kind = 0; kind < KIND_COUNT; kind++) {
        if (counted[kind] != board.kind_count[kind]) return false;
        kinds += counted[kind];
    }
    if (kinds != board.piece_total || !cells_ok(board, counted)) return false;
    uint64_t occupied[2], kind_sets[KIND_COUNT];
    bitboard_compute(board, occupied, kind_sets);
    if (occupied[WHITE] != board.occupied[WHITE] || occupied[BLACK] != board.occupied[BLACK])
        return false;
    for (int kind = 0; kind < KIND_COUNT; kind++)
        if (kind_sets[kind] != board.kind_bits[kind]) return false;
    return board.key == compute_key(board) && board.pawn_key == compute_pawn_key(board) &&
           board.material_key == compute_material_key(board);
}
