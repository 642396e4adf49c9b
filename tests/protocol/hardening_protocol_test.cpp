// Bad input that once broke the engine, through the real binary. Each case was
// found by the protocol fuzzer (tests/fuzz/protocol_fuzz.cpp); under the sanitizer
// build an overflow or a bad access ends the engine and fails the case.
#include "protocol_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr int REPLY_MS = 10000;

struct named_default {
    const char* name;
    const char* value;
};

// Every integer option that a search or the evaluation reads (Hash, the thread
// count and the bitbase cache have their own tests).
const std::vector<named_default> integer_options = {
    {"MultiPV", "1"},
    {"NullMove Reduction", "3"},
    {"Verification Reduction", "5"},
    {"History Threshold", "70"},
    {"Futility Margin", "100"},
    {"Extended Futility Margin", "200"},
    {"Delta Margin", "50"},
    {"Quiescence Check Plies", "1"},
    {"Material", "100"},
    {"Piece Activity", "100"},
    {"Piece Square Activity", "100"},
    {"King Safety", "100"},
    {"Pawn Structure", "100"},
    {"Passed Pawns", "100"},
    {"Ostra Lazy Eval Margin", "200"},
    {"Ostra Exchange Bonus", "20"},
    {"Ostra King Safety Margin", "1700"},
    {"Ostra History Threshold", "40"},
};

// A knight against three pawns (the exchange bonus applies) and a position full
// of captures for the quiescence search.
const char* const searched_positions[] = {
    "position fen 4k3/ppp5/8/8/8/8/8/3NK3 w - - 0 1",
    "position fen r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
};

void set(engine_process& engine, const std::string& name, const std::string& value) {
    engine.send("setoption name " + name + " value " + value);
}

// What a fixed-depth search with one thread shows in a fresh engine (the
// evaluation caches keep values of earlier weights), without the clock
// figures: the depth, score, nodes and line of every multi-PV line, and the
// best move.
std::vector<std::string> search_trace(const std::string& name, const std::string& value,
                                      const std::string& position) {
    engine_process engine;
    set(engine, "Number of Threads", "1");
    set(engine, name, value);
    engine.send(position);
    engine.send("go depth 5");
    std::vector<std::string> trace;
    for (const std::string& line : engine.read_until("bestmove", REPLY_MS)) {
        if (line.rfind("bestmove", 0) == 0) trace.push_back(line);
        if (line.rfind("info multipv", 0) != 0) continue;
        std::vector<std::string> w = split_words(line);
        std::string kept;
        for (size_t i = 0; i < w.size(); i++) {
            if (w[i] == "time")
                i++;
            else
                kept += w[i] + " ";
        }
        trace.push_back(kept);
    }
    engine.send("quit");
    EXPECT_EQ(engine.wait_exit(REPLY_MS), 0) << engine.error_text();
    return trace;
}

} // namespace

TEST(HardeningProtocol, ExtremeNumbersInIntegerOptionsSearchCleanly) {
    engine_process engine;
    set(engine, "Number of Threads", "1");
    set(engine, "Ostra King Safety", "true"); // the variant that reads its margin
    for (const char* extreme : {"2147483647", "-2147483648", "99999999999999999999"}) {
        for (const named_default& option : integer_options) {
            set(engine, option.name, extreme);
            for (const char* position : searched_positions) {
                engine.send(position);
                engine.send("go depth 3");
                EXPECT_FALSE(engine.read_until("bestmove", SEARCH_TIMEOUT_MS).empty())
                    << option.name << " = " << extreme << ", " << position << "\n"
                    << engine.error_text();
            }
            set(engine, option.name, option.value);
        }
    }
    engine.send("quit");
    EXPECT_EQ(engine.wait_exit(REPLY_MS), 0) << engine.error_text();
}

// A value outside an option's announced range acts exactly as the nearest
// bound: the search is the same to the node. (A futility margin of -100000
// once pruned every quiet move of a node and returned a false mate or
// stalemate; a pawn weight above 8000 wrapped the pawn record's sign.)
TEST(HardeningProtocol, OutOfRangeOptionsActAsTheNearestBound) {
    const struct {
        const char* name;
        const char* wild;
        const char* bound;
    } rows[] = {
        {"Futility Margin", "-100000", "0"},
        {"Extended Futility Margin", "-100000", "0"},
        {"Delta Margin", "99999", "500"},
        {"Pawn Structure", "9000", "400"},
        {"Material", "-50", "0"},
        {"Ostra Exchange Bonus", "5000", "100"},
        {"Ostra Lazy Eval Margin", "-7", "0"},
        {"Quiescence Check Plies", "9", "2"},
    };
    for (const auto& row : rows) {
        for (const char* position : searched_positions) {
            std::vector<std::string> expected = search_trace(row.name, row.bound, position);
            ASSERT_FALSE(expected.empty()) << row.name << ", " << position;
            EXPECT_EQ(search_trace(row.name, row.wild, position), expected)
                << row.name << " = " << row.wild << ", " << position;
        }
    }
}

// The harness itself: an engine started after another must not hold the first
// one's input open, or closing that input would never end the first engine.
TEST(HardeningProtocol, EndOfInputReachesAnEngineWhileAnotherRuns) {
    engine_process first;
    engine_process second;
    first.close_input();
    EXPECT_EQ(first.wait_exit(REPLY_MS), 0) << first.error_text();
    second.send("isready");
    EXPECT_FALSE(second.read_until("readyok", REPLY_MS).empty());
}
