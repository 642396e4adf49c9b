#include "eval/endgame.h"

#include "board/attack.h"

#include <algorithm>

namespace {

constexpr int SCALE_DRAWN = 0;
constexpr int SCALE_HOLDS = 1; // a sixteenth: the defender should hold

bool is_bishop(int code) { return (code & SLIDER_FLAGS) == DIAGONAL_FLAG; }

// colour has a bishop on a square of the given square colour.
bool bishop_on_colour(const board_rec& board, int colour, int sq_colour) {
    for (const int* p = board.piece_list[colour] + 1; *p != NO_SQUARE; p++)
        if (is_bishop(board.square[*p]) && square_colour(*p) == sq_colour) return true;
    return false;
}

// Every rule only lowers a scale, so that one rule never undoes a lower one.
void lower(int win_scale[2], int colour, int scale) {
    win_scale[colour] = std::min(win_scale[colour], scale);
}

// The three tests of one colour c against o: a rook pawn the bishop cannot help
// home, a lone-file pawn blocked by the enemy king, and a knight's pawn blocked
// before its seventh rank.
void scale_colour(const board_rec& board, const material_rec& material, const pawn_rec& pawns,
                  int c, int win_scale[2]) {
    int o = c ^ 1;
    int flags = material.side_flags[c];
    int lone = pawns.lone_file_square[c];
    int file = lone & 15, front = lone >> 4;
    int enemy_king = king_square(board, o);
    if ((flags & SIDE_BISHOPS_PAWNS) && lone != 0 && (file == FILE_A || file == FILE_H)) {
        int promotion = make_square(relative_row(ROW_EIGHTH, c), file);
        if (square_distance(enemy_king, promotion) <= 1 &&
            !bishop_on_colour(board, c, square_colour(promotion)))
            lower(win_scale, c, SCALE_DRAWN);
    }
    if ((flags & SIDE_LONE_BISHOP) && lone != 0 && square_file(enemy_king) == file &&
        relative_row(square_row(enemy_king), c) > front &&
        !bishop_on_colour(board, c, square_colour(enemy_king)))
        lower(win_scale, c, SCALE_HOLDS);
    if (flags & SIDE_KNIGHT_PAWN) {
        int pawn = board.pawn_list[c][0];
        int pawn_row = relative_row(square_row(pawn), c);
        if (square_file(enemy_king) == square_file(pawn) &&
            relative_row(square_row(enemy_king), c) > pawn_row && pawn_row <= ROW_SIXTH)
            lower(win_scale, c, SCALE_HOLDS);
    }
}

// A small ending turned so that the side with the pawn (strong, S) plays up the
// board with its pawn on files a..d; the other side is the defender (D).
struct ending {
    int strong_king, strong_piece, pawn; // strong_piece 0 when S has only the pawn
    int weak_king, weak_piece;           // weak_piece 0 when D has only its king
    bool strong_to_move;
    int promotion() const { return make_square(ROW_EIGHTH, square_file(pawn)); }
};

ending normalise(const board_rec& board, int strong) {
    int weak = strong ^ 1;
    int pawn = board.pawn_list[strong][0];
    int flip = pawn_ending_flip(pawn, strong);
    auto turned = [flip](int sq) { return sq == NO_SQUARE ? NO_SQUARE : sq ^ flip; };
    return {turned(king_square(board, strong)),
            turned(board.piece_list[strong][1]),
            turned(pawn),
            turned(king_square(board, weak)),
            turned(board.piece_list[weak][1]),
            board.turn == strong};
}

// The squares in front of the pawn up to the promotion square (that one only
// with_promotion).
constexpr bool WITH_PROMOTION_SQUARE = true;
bool on_path(const ending& e, int sq, bool with_promotion) {
    if (!is_playing_square(sq) || square_file(sq) != square_file(e.pawn)) return false;
    int row = square_row(sq);
    return row > square_row(e.pawn) && (row < ROW_EIGHTH || with_promotion);
}

bool knight_stops_pawn(const ending& e) {
    bool with_promotion = square_file(e.pawn) != FILE_A; // a8 is out of the knight's reach
    if (on_path(e, e.weak_piece, with_promotion)) return true;
    for (const int* step = knight_steps; *step != 0; step++)
        if (on_path(e, e.weak_piece + *step, with_promotion)) return true;
    return false;
}

// The defending bishop stands on the pawn's path or sees a path square along a
// diagonal that its own king does not block.
bool bishop_stops_pawn(const ending& e) {
    int bishop = e.weak_piece;
    if (on_path(e, bishop, WITH_PROMOTION_SQUARE)) return true;
    for (int target = e.pawn + STEP_UP; square_row(target) <= ROW_EIGHTH; target += STEP_UP) {
        if (!(attack_flags(target - bishop) & DIAGONAL_FLAG)) continue;
        int step = attack_step(target - bishop);
        int sq = bishop + step;
        while (sq != target && sq != e.weak_king) sq += step;
        if (sq == target) return true;
    }
    return false;
}

bool rook_holds_pawn(const ending& e) {
    int distance = square_distance(e.strong_king, e.pawn);
    if (distance == 2) {
        int rows = square_row(e.strong_king) - square_row(e.pawn);
        bool rook_between =
            square_file(e.weak_piece) == (square_file(e.strong_king) + square_file(e.pawn)) / 2;
        if (rows > 1 || rows < -1 || !(e.strong_to_move || rook_between)) return false;
    } else if (distance != 1) {
        return false;
    }
    int promotion = e.promotion();
    int d = square_distance(promotion, e.strong_king) + square_distance(promotion, e.pawn);
    if (e.strong_king == promotion) d++;
    if (e.strong_king == e.pawn + STEP_UP) {
        if (square_file(e.pawn) == FILE_A) return false;
        d++;
    }
    if (square_file(e.weak_piece) != square_file(e.pawn) && square_row(e.weak_piece) != ROW_EIGHTH)
        d--;
    if (e.strong_to_move) d--;
    return d < square_distance(promotion, e.weak_king);
}

// Queen against a pawn on its seventh rank: the a- and c-pawns (b- and d-pawns
// after turning) can draw when the queen's king comes too late.
bool queen_misses_pawn(const ending& e) {
    int queen = e.weak_piece, king = e.strong_king;
    bool weak_to_move = !e.strong_to_move;
    int reach;
    if (e.pawn == A7) {
        if (king == B7 || king == B8) {
            reach = weak_to_move ? 4 : 3;
        } else if (king == A8) {
            if (weak_to_move && square_file(queen) != FILE_B) return false;
            reach = 4;
        } else if (king == C7 || king == C8) {
            if (queen == A8 || (weak_to_move && square_file(queen) != FILE_B)) return false;
            reach = 4;
        } else {
            return false;
        }
    } else if (e.pawn == C7) {
        bool aligned = king - e.pawn == line_step(e.pawn - queen);
        int late = e.strong_to_move ? 1 : 0;
        if (king == A7 || king == A8) {
            if (queen == C8 || (weak_to_move && square_file(queen) != FILE_B)) return false;
            reach = 3;
        } else if (king == B7 || king == B8) {
            reach = (aligned ? 4 : 3) - late;
        } else if (king == D7 || king == D8) {
            reach = (aligned ? 5 : 4) - late;
        } else if (king == C8) {
            reach = weak_to_move ? 5 : 4;
        } else if (king == E7 || king == E8) {
            if (queen == C8 || (weak_to_move && square_file(queen) != FILE_D)) return false;
            reach = 4;
        } else {
            return false;
        }
    } else {
        return false;
    }
    return square_distance(e.weak_king, e.promotion()) > reach;
}

bool rook_ending_holds(const ending& e) {
    int promotion = e.promotion();
    int rook = e.weak_piece;
    if (e.weak_king == promotion) return square_file(rook) > square_file(e.pawn);
    if (square_file(e.weak_king) == square_file(e.pawn) &&
        square_row(e.weak_king) > square_row(e.pawn))
        return true;
    if (e.strong_piece == promotion && square_row(e.pawn) == ROW_SEVENTH &&
        (e.weak_king == G7 || e.weak_king == H7) && square_file(rook) == square_file(e.pawn)) {
        int limit = square_row(rook) <= ROW_THIRD ? 1 : 2;
        return square_distance(e.strong_king, e.pawn) > limit;
    }
    return false;
}

bool known_ending_holds(const board_rec& board, int kind) {
    switch (kind) {
    case ENDGAME_KNKP:
        return knight_stops_pawn(normalise(board, BLACK));
    case ENDGAME_KPKN:
        return knight_stops_pawn(normalise(board, WHITE));
    case ENDGAME_KBKP:
        return bishop_stops_pawn(normalise(board, BLACK));
    case ENDGAME_KPKB:
        return bishop_stops_pawn(normalise(board, WHITE));
    case ENDGAME_KBPKB:
    case ENDGAME_KBKBP: {
        ending e = normalise(board, kind == ENDGAME_KBPKB ? WHITE : BLACK);
        return square_colour(e.strong_piece) != square_colour(e.weak_piece) && bishop_stops_pawn(e);
    }
    case ENDGAME_KNPK:
    case ENDGAME_KKNP: {
        ending e = normalise(board, kind == ENDGAME_KNPK ? WHITE : BLACK);
        return e.pawn == A7 && square_distance(e.weak_king, A8) <= 1;
    }
    case ENDGAME_KRKP:
        return rook_holds_pawn(normalise(board, BLACK));
    case ENDGAME_KPKR:
        return rook_holds_pawn(normalise(board, WHITE));
    case ENDGAME_KQKP:
        return queen_misses_pawn(normalise(board, BLACK));
    case ENDGAME_KPKQ:
        return queen_misses_pawn(normalise(board, WHITE));
    case ENDGAME_KRPKR:
        return rook_ending_holds(normalise(board, WHITE));
    case ENDGAME_KRKRP:
        return rook_ending_holds(normalise(board, BLACK));
    default:
        return false;
    }
}

} // namespace

void scale_special_endgames(const board_rec& board, const material_rec& material,
                            const pawn_rec& pawns, int win_scale[2]) {
    scale_colour(board, material, pawns, WHITE, win_scale);
    scale_colour(board, material, pawns, BLACK, win_scale);
    if (known_ending_holds(board, material.endgame_kind)) {
        lower(win_scale, WHITE, SCALE_HOLDS);
        lower(win_scale, BLACK, SCALE_HOLDS);
    }
}
