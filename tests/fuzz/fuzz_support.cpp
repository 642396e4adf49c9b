/*
 * Readies the engine for fuzzing inside one process and cross-checks a position against itself.
 * Set-up must run first: it builds what the checks read and makes a fatal error unwind to the
 * target as an exception, whose message the target can then test. A broken check aborts instead,
 * which no catch can swallow. The snapshot of the position is shared, so only one thread may check
 * at a time.
 */
#include "fuzz_support.h"

#include "board/fen.h"
#include "board/movegen.h"
#include "core/options.h"
#include "core/services.h"
#include "eval/weights.h"
#include "search/search.h"

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

[[noreturn]] void throw_fatal(const char* message) { throw fuzz_fatal{message}; }

[[noreturn]] void finding(const char* what) {
    fprintf(stderr, "fuzz finding: %s\n", what);
    abort();
}

board_rec before; // static: the record is too large for a fuzzer's stack frames

// The whole record, the key history up to its size (entries above it are stale).
bool same_board(const board_rec& a, const board_rec& b) {
    // Splits the comparison around key_history, whose unused slots may differ after a make and
    // unmake.
    constexpr size_t tail = offsetof(board_rec, castle_keep);
    if (memcmp(&a, &b, offsetof(board_rec, key_history)) != 0) return false;
    if (memcmp(reinterpret_cast<const char*>(&a) + tail, reinterpret_cast<const char*>(&b) + tail,
               sizeof(board_rec) - tail) != 0)
        return false;
    return memcmp(a.key_history, b.key_history, sizeof a.key_history[0] * a.history_size) == 0;
}

} // namespace

void fuzz_engine_setup() {
    options_reset();
    static_tables_build();
    weights_load();
    // Hooked last, so a fatal error during the set-up itself is not thrown.
    fatal_hook = throw_fatal;
}

bool fuzz_expected_fatal(const std::string& message) {
    // Only the start is compared, as the position number varies.
    return message.rfind("board_from_fen(): bad FEN (pos=", 0) == 0 ||
           message == "board_init_list(): illegal position\n";
}

void fuzz_check_moves(board_rec& board) {
    if (!board_is_ok(board)) finding("inconsistent board after set-up");
    move_list legal;
    generate_legal(legal, board);
    attack_rec checkers;
    find_checkers(board, checkers);
    // No legal move without a check is stalemate, so both conditions must hold.
    if (is_checkmated(board) != (checkers.count > 0 && legal.size == 0))
        finding("checkmate test disagrees with the legal moves");
    is_rule_draw(board);
    move_list checks;
    checks.size = 0;
    if (checkers.count == 0) generate_quiet_checks(checks, board);
    // A bytewise copy, because same_board compares raw bytes, padding included.
    memcpy(&before, &board, sizeof board);
    for (int i = 0; i < legal.size; i++) {
        int move = legal.move[i];
        exchange_eval(move, board);
        undo_rec undo;
        make_move(board, move, undo);
        if (!board_is_ok(board)) finding("inconsistent board after make");
        // The turn has passed: after a White move, turn ^ 1 is White again.
        if (square_attacked_by(board, king_square(board, board.turn ^ 1), board.turn))
            finding("a legal move left its king attacked");
        unmake_move(board, move, undo);
        if (!same_board(before, board)) finding("unmake did not restore the board");
    }
}
