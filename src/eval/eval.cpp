#include "eval/eval.h"

#include "eval/endgame.h"
#include "eval/king_safety.h"
#include "eval/passed.h"
#include "eval/pieces.h"
#include "eval/weights.h"
#include "core/services.h"

#include <new>

eval_cache* eval_caches[MAX_THREADS];

// Indexed by eval_term, so the order here must follow that enum.
const char* const eval_term_name[TERM_COUNT] = {
    "material", "pst", "pawns", "tempo", "patterns", "pieces", "king_safety", "passed_pawns",
};

namespace {

// Below this many pieces besides the king on either side, positional terms can
// swing the value too far for a lazy exit.
constexpr int LAZY_MIN_PIECES = 4;
constexpr int OPPOSITE_BISHOP_SCALE = 8;

// Records the change of the accumulators since the previous term.
struct term_recorder {
    eval_trace* trace;
    int opening = 0, endgame = 0;
    // The arguments are the running totals, not the term itself: totals of 100 and then 130 record
    // 100 for the first term and 30 for the second. A term added without its own call would be
    // counted in the next one.
    void note(eval_term term, int op, int eg) {
        trace->opening[term] = op - opening;
        trace->endgame[term] = eg - endgame;
        opening = op;
        endgame = eg;
    }
};

// What one evaluation found besides its result: the value the lazy exit tests
// (EVAL_UNKNOWN where it does not apply) and whether the result is the full value.
struct eval_parts {
    int lazy = EVAL_UNKNOWN;
    bool full = true;
};

int clamp_eval(int v) {
    if (v > EVAL_LIMIT) return EVAL_LIMIT;
    if (v < -EVAL_LIMIT) return -EVAL_LIMIT;
    return v;
}

template <bool Traced>
int evaluate_steps(board_rec& board, int alpha, int beta, int thread, eval_trace* trace,
                   eval_parts& parts) {
    term_recorder recorder{trace};
    material_rec m = material_probe(board, thread);
    int opening = m.opening, endgame = m.endgame;
    if constexpr (Traced) recorder.note(TERM_MATERIAL, opening, endgame);
    opening += board.pst_opening;
    endgame += board.pst_endgame;
    if constexpr (Traced) recorder.note(TERM_PST, opening, endgame);

    pawn_rec p = pawn_probe(board, thread);
    opening += p.opening;
    endgame += p.endgame;
    if constexpr (Traced) {
        recorder.note(TERM_PAWNS, opening, endgame);
        trace->material = m;
        trace->pawns = p;
    }

    int win_scale[2] = {m.win_scale[WHITE], m.win_scale[BLACK]};
    scale_special_endgames(board, m, p, win_scale);
    for (int c = WHITE; c <= BLACK; c++)
        if (win_scale[c] > m.win_scale[c]) win_scale[c] = m.win_scale[c];
    if (win_scale[WHITE] == 0 && win_scale[BLACK] == 0) return 0;

    opening += board.turn == WHITE ? TEMPO_OPENING : -TEMPO_OPENING;
    endgame += board.turn == WHITE ? TEMPO_ENDGAME : -TEMPO_ENDGAME;
    if constexpr (Traced) recorder.note(TERM_TEMPO, opening, endgame);
    score_patterns(board, opening, endgame);
    if constexpr (Traced) recorder.note(TERM_PATTERNS, opening, endgame);

    if constexpr (!Traced) {
        if (lazy_eval && board.piece_count[WHITE] >= LAZY_MIN_PIECES &&
            board.piece_count[BLACK] >= LAZY_MIN_PIECES) {
            int v = blend(opening, endgame, m.phase);
            if (board.turn == BLACK) v = -v;
            parts.lazy = v;
            if (v - lazy_eval_margin >= beta || v + lazy_eval_margin <= alpha) {
                parts.full = false;
                return v;
            }
        }
    } else {
        (void)alpha;
        (void)beta;
    }

    score_pieces(board, m, p, opening, endgame);
    if constexpr (Traced) recorder.note(TERM_PIECES, opening, endgame);
    score_king_safety(board, m, opening, thread);
    if constexpr (Traced) recorder.note(TERM_KING_SAFETY, opening, endgame);
    score_passed_pawns(board, p, opening, endgame);
    if constexpr (Traced) recorder.note(TERM_PASSED_PAWNS, opening, endgame);

    int v = blend(opening, endgame, m.phase);
    // Opposite-coloured bishops draw most pawn endings that look won.
    if ((m.flags & MATERIAL_OPPOSITE_BISHOPS) &&
        square_colour(board.piece_list[WHITE][1]) != square_colour(board.piece_list[BLACK][1])) {
        for (int& scale : win_scale)
            if (scale == WIN_SCALE_FULL) scale = OPPOSITE_BISHOP_SCALE;
    }
    v = clamp_eval(apply_win_scale(v, win_scale));
    if constexpr (Traced) {
        trace->win_scale[WHITE] = win_scale[WHITE];
        trace->win_scale[BLACK] = win_scale[BLACK];
    }
    return board.turn == WHITE ? v : -v;
}

} // namespace

int evaluate(board_rec& board, int alpha, int beta, int thread) {
    eval_parts parts;
    return evaluate_steps<false>(board, alpha, beta, thread, nullptr, parts);
}

int evaluate_cached(board_rec& board, int alpha, int beta, int thread) {
    eval_cache_entry& e = eval_caches[thread]->entry[board.key & (EVAL_CACHE_SIZE - 1)];
    if (e.key == board.key) {
        material_probe(board, thread);
        pawn_probe(board, thread);
        if (e.lazy != EVAL_UNKNOWN &&
            (e.lazy - lazy_eval_margin >= beta || e.lazy + lazy_eval_margin <= alpha))
            return e.lazy;
        if (e.full != EVAL_UNKNOWN) return e.full;
    } else {
        e.key = board.key;
        e.full = e.lazy = EVAL_UNKNOWN;
    }
    eval_parts parts;
    int v = evaluate_steps<false>(board, alpha, beta, thread, nullptr, parts);
    e.lazy = parts.lazy;
    if (parts.full) e.full = v;
    return v;
}

void eval_cache_clear(int thread) {
    for (eval_cache_entry& e : eval_caches[thread]->entry) e = {0, EVAL_UNKNOWN, EVAL_UNKNOWN};
}

bool eval_thread_tables_make(int threads) {
    for (int t = 0; t < threads && t < MAX_THREADS; t++) {
        if (eval_caches[t] != nullptr) continue;
        eval_caches[t] = new (std::nothrow) eval_cache;
        if (eval_caches[t] == nullptr) return false;
        eval_cache_clear(t);
    }
    return material_tables_allocate(threads) && pawn_tables_allocate(threads) &&
           shelter_caches_make(threads);
}

int evaluate_traced(board_rec& board, int thread, eval_trace& trace) {
    trace = eval_trace{};
    eval_parts parts;
    trace.value = evaluate_steps<true>(board, 0, 0, thread, &trace, parts);
    return trace.value;
}

void eval_trace_send(board_rec& board, int thread) {
    eval_trace trace;
    evaluate_traced(board, thread, trace);
    const material_rec& m = trace.material;
    send_line("material kind %d flags %d side_flags %d %d win_scale %d %d phase %d opening %d "
              "endgame %d",
              m.endgame_kind, m.flags, m.side_flags[WHITE], m.side_flags[BLACK], m.win_scale[WHITE],
              m.win_scale[BLACK], m.phase, m.opening, m.endgame);
    const pawn_rec& p = trace.pawns;
    send_line("pawns opening %d endgame %d pawn_flags %d %d passed_files %d %d lone_file_square "
              "%d %d",
              p.opening, p.endgame, p.pawn_flags[WHITE], p.pawn_flags[BLACK], p.passed_files[WHITE],
              p.passed_files[BLACK], p.lone_file_square[WHITE], p.lone_file_square[BLACK]);
    for (int t = 0; t < TERM_COUNT; t++)
        send_line("term %s %d %d", eval_term_name[t], trace.opening[t], trace.endgame[t]);
    send_line("scale %d %d", trace.win_scale[WHITE], trace.win_scale[BLACK]);
    send_line("eval %d", trace.value);
}
