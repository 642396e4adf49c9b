// Shared set-up of the evaluation tests: static tables, weights from the option
// defaults, two threads' material and pawn tables wiped before every test (so no
// record computed under other weights is met), and a board from a FEN.
#pragma once

#include "board/board.h"
#include "board/fen.h"
#include "core/options.h"
#include "eval/eval.h"
#include "eval/weights.h"

#include <gtest/gtest.h>

#include <cstring>

struct EvalFixture : ::testing::Test {
    static constexpr int THREADS = 2;
    static constexpr int WIDE = 30000;

    static void SetUpTestSuite() {
        static_tables_build();
        ASSERT_TRUE(eval_thread_tables_make(THREADS));
    }
    void SetUp() override { reset(); }
    void TearDown() override { reset(); }

    static void reset() {
        options_reset();
        reread_weights();
    }
    static void reread_weights() {
        weights_load();
        wipe_tables();
    }
    static void wipe_tables() {
        for (int t = 0; t < THREADS; t++) {
            memset(static_cast<void*>(material_tables[t].entries), 0,
                   material_tables[t].size * sizeof(material_rec));
            memset(static_cast<void*>(pawn_tables[t].entries), 0,
                   pawn_tables[t].size * sizeof(pawn_rec));
        }
    }
    // Option change as "setoption" makes it; boards set up afterwards see it.
    static void set_option(option_id id, const char* value) {
        option_set(id, value);
        reread_weights();
    }

    static board_rec& set(const char* fen) {
        board_from_fen(board, fen);
        return board;
    }
    static int eval_of(const char* fen) { return evaluate(set(fen), -WIDE, WIDE, 0); }

    static inline board_rec board;
};
