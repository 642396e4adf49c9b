// The move picker over many random positions, the ordering values, and the
// killer and history rules.
#include "board/attack.h"
#include "board/fen.h"
#include "board/move.h"
#include "board/movegen.h"
#include "board/picker.h"
#include "core/options.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace {

// The killer and history tables of the picker under test, as a thread owns them.
history_rec history;

// The history tables are one object shared by the whole program, so each test starts by clearing
// them; scores, killers or counts left by one test would otherwise change the order and values
// seen by the next.
class MovePicker : public ::testing::Test {
  protected:
    void SetUp() override {
        options_reset();
        static_tables_build();
        history_clear(history);
    }
};

// The last one played as Chess960, whose castling moves onto its own rook.
const struct {
    const char* fen;
    bool chess960;
} game_starts[] = {
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", false},
    {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", false},
    {"r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1", false},
    {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", false},
    {"rk2r3/pppb1ppp/2nqpn2/3p4/3P4/2NQPN2/PPPB1PPP/RK2R3 w KQkq - 0 1", true},
};

// The stage is read from the picker just after it hands out the move, so it names the stage that
// produced that move.
struct picked {
    int move;
    int stage;
};

// Drains the picker: a move of 0 marks the end, so it is never stored. Neither hash nor the
// killers k1 and k2 need to be legal on the board.
std::vector<picked> run_picker(board_rec& board, int hash, int k1, int k2) {
    picker_rec picker;
    picker_start(picker, board, hash, k1, k2, SEQ_NORMAL);
    std::vector<picked> out;
    for (int m; (m = picker_next(picker, history)) != 0;) out.push_back({m, picker.stage});
    return out;
}

// Place of the stage in the expected sequence, from 0 for STAGE_HASH to 4 for STAGE_LOSING. A
// stage outside the list gets 5, so a listed stage that follows it fails the order check.
int stage_rank(int stage) {
    const int order[] = {STAGE_HASH, STAGE_CAPTURES, STAGE_KILLERS, STAGE_QUIETS, STAGE_LOSING};
    return static_cast<int>(std::find(std::begin(order), std::end(order), stage) -
                            std::begin(order));
}

} // namespace

// Plays 12 random games of at most 80 plies from each start and runs the picker in the positions
// on the way. The seed is fixed, so a failing position number comes up again in the next run.
TEST_F(MovePicker, EveryLegalMoveOnceHashFirstLosingCapturesLast) {
    std::mt19937 rng(20261221);
    int positions = 0, with_losing = 0;
    int castles = 0;
    for (const auto& start : game_starts) {
        for (int game = 0; game < 12; game++) {
            board_rec board;
            board_from_fen(board, start.fen, start.chess960);
            // Holds the legal moves of the previous ply, which belong to the other side. They
            // serve as stale hash and killer moves that the picker must drop unless they happen to
            // be legal here. It starts empty, so the first ply of a game has no such moves.
            move_list other_moves{};
            for (int ply = 0; ply < 80; ply++) {
                move_list legal;
                generate_legal(legal, board);
                if (legal.size == 0) break;
                attack_rec checkers;
                find_checkers(board, checkers);
                // Positions in check are not given to the picker, but the game still goes on
                // through them.
                if (checkers.count == 0) {
                    positions++;
                    // About one time in four there is no hash move, otherwise it is a legal one;
                    // the next step then replaces about a fifth of these with a stale move.
                    int hash = rng() % 4 == 0 ? 0 : legal.move[rng() % legal.size];
                    if (rng() % 5 == 0 && other_moves.size > 0)
                        hash = other_moves.move[rng() % other_moves.size];
                    int k1 = other_moves.size > 0 ? other_moves.move[rng() % other_moves.size] : 0;
                    // This killer is legal but may be a capture or the hash move itself, which
                    // must still come out only once. The two killers are kept different by setting
                    // the second to 0 when they match.
                    int k2 = legal.move[rng() % legal.size];
                    if (k2 == k1) k2 = 0;
                    std::vector<picked> out = run_picker(board, hash, k1, k2);

                    // Both lists are sorted, so the comparison ignores order but fails on a
                    // missing, repeated or illegal move.
                    std::vector<int> got, want(legal.move, legal.move + legal.size);
                    for (const picked& p : out) got.push_back(p.move);
                    std::sort(got.begin(), got.end());
                    std::sort(want.begin(), want.end());
                    ASSERT_EQ(got, want) << "position " << positions;
                    // Only a hash move that is legal here has to come first; 0 and most stale
                    // moves are not found in the list. Reading the front is valid because the
                    // lists just compared equal and there is at least one legal move.
                    if (std::find(want.begin(), want.end(), hash) != want.end()) {
                        EXPECT_EQ(out.front().move, hash);
                    }
                    bool losing_seen = false;
                    int last_rank = 0;
                    for (const picked& p : out) {
                        EXPECT_GE(stage_rank(p.stage), last_rank) << "stages in sequence order";
                        last_rank = stage_rank(p.stage);
                        if (p.stage == STAGE_LOSING) {
                            losing_seen = true;
                            EXPECT_TRUE(move_is_tactical(board, p.move));
                            // Promotions to a lesser piece belong to the last stage even when the
                            // exchange does not lose, so only the other moves found there must
                            // fail capture_not_losing.
                            bool under = move_kind(p.move) == MOVE_PROMOTION &&
                                         move_promote_piece(p.move) != PROMOTE_QUEEN;
                            EXPECT_TRUE(under || !capture_not_losing(p.move, board));
                        }
                        if (p.stage == STAGE_CAPTURES) {
                            EXPECT_TRUE(capture_not_losing(p.move, board));
                        }
                        if (p.stage == STAGE_QUIETS) {
                            EXPECT_FALSE(losing_seen);
                        }
                        // A Chess960 castling ends on a square holding the player's own rook, so a
                        // test for an occupied target alone would take it for a capture.
                        if (move_kind(p.move) == MOVE_CASTLE) {
                            EXPECT_FALSE(move_is_tactical(board, p.move));
                            EXPECT_TRUE(p.stage == STAGE_QUIETS || p.stage == STAGE_HASH ||
                                        p.stage == STAGE_KILLERS);
                            // The flag adds 0 or 1, so only castlings on Chess960 boards are
                            // counted.
                            castles += board.chess960;
                        }
                    }
                    with_losing += losing_seen;
                }
                // Saved before the move is made, while the list still belongs to this ply. The
                // undo record is dropped because the game is never taken back.
                other_moves = legal;
                undo_rec undo;
                make_move(board, legal.move[rng() % legal.size], undo);
            }
        }
    }
    EXPECT_GT(positions, 1000);
    EXPECT_GT(with_losing, 50) << "the sample must exercise the losing stage";
    EXPECT_GT(castles, 20) << "the sample must pick Chess960 castlings";
}

// The value is hits / tries scaled to HISTORY_ONE: 3 of 4 for the rook move, and the full
// HISTORY_ONE for moves whose counts are as history_clear leaves them. There is nothing to capture
// and no hash or killer is given, so all moves come out as quiet ones.
TEST_F(MovePicker, HistoryValueOfQuietMoves) {
    board_rec board;
    board_from_fen(board, "4k3/8/8/8/8/8/8/R3K3 w - - 0 1");
    int rook_up = make_move_value(A1, A5);
    int index = history_index(board, rook_up);
    history.hits[index] = 3;
    history.tries[index] = 4;
    picker_rec picker;
    picker_start(picker, board, 0, 0, 0, SEQ_NORMAL);
    int seen = 0;
    for (int m; (m = picker_next(picker, history)) != 0; seen++)
        EXPECT_EQ(picker_history_value(picker, history),
                  m == rook_up ? 3 * HISTORY_ONE / 4 : HISTORY_ONE)
            << m;
    EXPECT_GT(seen, 10);
}

TEST_F(MovePicker, KillerAndHistoryUpdates) {
    board_rec board;
    board_from_fen(board, "4k3/8/8/8/8/8/8/R3K3 w - - 0 1");
    const int a = make_move_value(A1, A5), b = make_move_value(A1, B1), c = make_move_value(E1, D2);
    history_reward(history, 7, a, 3, board);
    history_reward(history, 7, a, 3, board);
    history_reward(history, 7, b, 2, board);
    EXPECT_EQ(history.killers[7][0], b);
    EXPECT_EQ(history.killers[7][1], a);
    EXPECT_EQ(history.killers[8][0], 0);
    // Each reward adds the depth squared: 3 * 3 twice makes 18.
    EXPECT_EQ(history.score[history_index(board, a)], 18);

    // Reaching the ceiling halves every score of the thread, rounding up.
    history.score[history_index(board, c)] = HISTORY_ONE - 5;
    // Adding 9 takes the score to HISTORY_ONE + 4, past the ceiling. The halving reaches the other
    // moves too: a goes from 18 to (18 + 1) / 2 = 9.
    history_reward(history, 1, c, 3, board);
    EXPECT_EQ(history.score[history_index(board, c)], (HISTORY_ONE + 4 + 1) / 2);
    EXPECT_EQ(history.score[history_index(board, a)], 9);

    // Tries for the quiet moves searched before the cut-off, a hit for it.
    const uint16_t played[] = {static_cast<uint16_t>(a), static_cast<uint16_t>(b),
                               static_cast<uint16_t>(c)};
    // One more try brings b to HISTORY_ONE, which halves its counts. Hits start at 1 and are
    // rounded up, (1 + 1) / 2 = 1, so they do not drop to 0. Move c, the one that cut off, gains
    // both a try and a hit.
    history.tries[history_index(board, b)] = HISTORY_ONE - 1;
    history_tries_hits(history, c, played, 3, board);
    EXPECT_EQ(history.tries[history_index(board, a)], 2);
    EXPECT_EQ(history.hits[history_index(board, a)], 1);
    EXPECT_EQ(history.tries[history_index(board, b)], HISTORY_ONE / 2);
    EXPECT_EQ(history.hits[history_index(board, b)], 1);
    EXPECT_EQ(history.hits[history_index(board, c)], 2);
    EXPECT_EQ(history.tries[history_index(board, c)], 2);
}

TEST_F(MovePicker, OrderingValues) {
    board_rec board;
    auto set = [&](const char* fen) { board_from_fen(board, fen); };
    // The text is read against the board as it stands, so set must be called first. A result of 0
    // means the text gave no move.
    auto move = [&](const char* text) {
        int length = 0;
        int m = move_from_text(board, text, &length);
        EXPECT_NE(m, 0) << text;
        return m;
    };
    set("4k3/8/5p2/3pP3/8/8/8/4K3 w - d6 0 1");
    // The target square is empty in an en passant capture, yet it must score like any pawn taking
    // a pawn.
    EXPECT_EQ(capture_order_score(move("e5d6"), board), 4005);
    EXPECT_EQ(capture_order_score(move("e5f6"), board), 4005) << "pawn takes pawn: 5 + 4000";

    set("4k3/P7/8/8/8/8/8/4K3 w - - 0 1");
    EXPECT_EQ(capture_order_score(move("a7a8q"), board), 4000 - 1);
    EXPECT_LT(capture_order_score(move("a7a8n"), board), QUIET_ORDER_OFFSET)
        << "below every quiet move";
    set("1r2k3/P7/8/8/8/8/8/4K3 w - - 0 1");
    // The captured piece counts six times its rank, with pawn 0 and rook 3, giving 4023; this puts
    // it ahead of the plain promotion at 3999.
    EXPECT_EQ(capture_order_score(move("a7b8q"), board), 6 * 3 + 5 + 4000);

    // A queen taking a defended pawn loses: below every quiet move.
    set("4k3/8/2p5/3p4/8/8/3Q4/4K3 w - - 0 1");
    EXPECT_FALSE(capture_not_losing(move("d2d5"), board));
    // The queen counts 4 against the capture, and a losing one gets -28000 in place of 4000:
    // -27999 in all.
    EXPECT_EQ(capture_order_score(move("d2d5"), board), 5 - 4 - 28000);

    // score_move_list: table move, captures, killers, history.
    set("4k3/8/8/3p4/8/8/8/R2QK3 w - - 0 1");
    int killer = move("a1a2"), other = move("a1b1"), table = move("e1e2");
    history.killers[3][0] = static_cast<uint16_t>(killer);
    history.score[history_index(board, other)] = 100;
    move_list list;
    list.size = 0;
    for (int m : {other, killer, table, move("d1d5")})
        list.move[list.size++] = static_cast<uint16_t>(m);
    // Values are written beside the moves without reordering them, so value[i] belongs to move[i].
    // The ply of 3 selects the killers stored above.
    score_move_list(list, board, 3, table, history);
    EXPECT_EQ(list.value[0], 100 - 24000);
    EXPECT_EQ(list.value[1], FIRST_KILLER_ORDER);
    EXPECT_EQ(list.value[2], TABLE_MOVE_ORDER);
    // The pawn on d5 is undefended, so the capture keeps the 4000 and scores 4001, behind a pawn
    // taking a pawn at 4005.
    EXPECT_EQ(list.value[3], 6 * 0 - 4 + 5 + 4000);
}
