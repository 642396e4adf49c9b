// The command loop through the real binary: identity and options, setoption,
// isready, ignored lines, and the ways the process ends.
#include "engine_process.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const std::vector<std::string> default_option_lines = {
    "option name Hash type spin default 16 min 4 max 65536",
    "option name Search Time type spin default 0 min 0 max 3600",
    "option name Search Depth type spin default 0 min 0 max 20",
    "option name Ponder type check default false",
    "option name OwnBook type check default true",
    "option name BookFile type string default performance.bin",
    "option name Bitbases Path type string default c:/egbb/",
    "option name Bitbases Cache Size type spin default 16 min 16 max 1024",
    "option name MultiPV type spin default 1 min 1 max 256",
    "option name NullMove Pruning type combo default Always var Always var Fail High var Never",
    "option name NullMove Reduction type spin default 3 min 1 max 4",
    "option name Verification Search type combo default Always var Always var Endgame var Never",
    "option name Verification Reduction type spin default 5 min 1 max 6",
    "option name History Pruning type check default true",
    "option name History Threshold type spin default 70 min 0 max 100",
    "option name Futility Pruning type check default true",
    "option name Futility Margin type spin default 100 min 0 max 500",
    "option name Extended Futility Margin type spin default 200 min 0 max 900",
    "option name Delta Pruning type check default true",
    "option name Delta Margin type spin default 50 min 0 max 500",
    "option name Quiescence Check Plies type spin default 1 min 0 max 2",
    "option name Material type spin default 100 min 0 max 400",
    "option name Piece Activity type spin default 100 min 0 max 400",
    "option name Piece Square Activity type spin default 100 min 0 max 400",
    "option name King Safety type spin default 100 min 0 max 400",
    "option name Pawn Structure type spin default 100 min 0 max 400",
    "option name Passed Pawns type spin default 100 min 0 max 400",
    "option name Ostra Lazy Eval type check default true",
    "option name Ostra Lazy Eval Margin type spin default 200 min 0 max 900",
    "option name Ostra King Safety type check default false",
    "option name Ostra King Safety Margin type spin default 1700 min 500 max 3000",
    "option name Ostra Extended History Pruning type check default false",
    "option name Number of Threads type spin default 2 min 1 max 16",
    // Then the options that interfaces know by these names.
    "option name UCI_Chess960 type check default false",
    "option name SyzygyPath type string default <empty>",
    "option name SyzygyProbeDepth type spin default 1 min 1 max 100",
    "option name SyzygyProbeLimit type spin default 5 min 0 max 5",
    "option name Syzygy50MoveRule type check default true",
    "option name Threads type spin default 2 min 1 max 1024",
    "option name Move Overhead type spin default 0 min 0 max 5000",
    "option name Clear Hash type button",
    "option name UCI_ShowWDL type check default false",
    "option name UCI_LimitStrength type check default false",
    "option name UCI_Elo type spin default 1500 min 1350 max 2100",
};

// The answer to "uci" from "id name" to "uciok".
std::vector<std::string> uci_answer(engine_process& engine) {
    engine.send("uci");
    std::vector<std::string> lines = engine.read_until("uciok", 10000);
    while (!lines.empty() && lines.front().rfind("id name", 0) != 0) lines.erase(lines.begin());
    return lines;
}

std::vector<std::string> expected_uci(const std::vector<std::string>& options) {
    std::vector<std::string> lines = {"id name Ostra II 1.4.2QX"};
    lines.push_back("id author The Ostra developers");
    lines.insert(lines.end(), options.begin(), options.end());
    lines.push_back("uciok");
    return lines;
}

// The stored value of one option, as the next "uci" announces it.
std::string announced(engine_process& engine, const std::string& name) {
    for (const std::string& line : uci_answer(engine))
        if (line.rfind("option name " + name + " type ", 0) == 0) return line;
    return "";
}

} // namespace

TEST(ShellProtocol, BannerThenUciAnswerInTableOrder) {
    engine_process engine;
    std::vector<std::string> banner = engine.read_for(300);
    ASSERT_GE(banner.size(), 3u);
    EXPECT_NE(banner[0].find("Ostra II 1.4.2QX"), std::string::npos);
    EXPECT_NE(banner[1].find("Ostra"), std::string::npos);
    EXPECT_EQ(banner[2], "With multi-cpu option up to 16 processors");
    EXPECT_EQ(uci_answer(engine), expected_uci(default_option_lines));
    EXPECT_EQ(uci_answer(engine), expected_uci(default_option_lines)); // repeated: same answer
}

TEST(ShellProtocol, UciShowsChangedValueAfterSetoption) {
    engine_process engine;
    engine.send("setoption name hash value 64");
    engine.send("setoption name Ponder value TRUE");
    std::vector<std::string> options = default_option_lines;
    options[0] = "option name Hash type spin default 64 min 4 max 65536";
    options[3] = "option name Ponder type check default TRUE";
    EXPECT_EQ(uci_answer(engine), expected_uci(options));
}

TEST(ShellProtocol, SetoptionParsingTable) {
    struct row {
        const char* line;
        const char* option;
        const char* expected; // the announced line after the command
    };
    const row rows[] = {
        // case of names does not matter; the stored value is shown as given
        {"setoption name MULTIPV value 3", "MultiPV",
         "option name MultiPV type spin default 3 min 1 max 256"},
        // names with inner blanks
        {"setoption name Bitbases Cache Size value 32", "Bitbases Cache Size",
         "option name Bitbases Cache Size type spin default 32 min 16 max 1024"},
        // the value runs to the end of the line, blanks included
        {"setoption name BookFile value my book.bin", "BookFile",
         "option name BookFile type string default my book.bin"},
        // an empty value is stored
        {"setoption name BookFile value ", "BookFile", "option name BookFile type string default "},
        // an added option whose default is "<empty>" says so again when set empty
        {"setoption name SyzygyPath value /a/b:/c", "SyzygyPath",
         "option name SyzygyPath type string default /a/b:/c"},
        {"setoption name SyzygyPath value ", "SyzygyPath",
         "option name SyzygyPath type string default <empty>"},
        // out of range and non-numbers are stored as given
        {"setoption name Hash value 99999", "Hash",
         "option name Hash type spin default 99999 min 4 max 65536"},
        {"setoption name Delta Margin value abc", "Delta Margin",
         "option name Delta Margin type spin default abc min 0 max 500"},
        // missing "value ": ignored
        {"setoption name Futility Margin", "Futility Margin",
         "option name Futility Margin type spin default 100 min 0 max 500"},
        // "value " before "name ": ignored
        {"setoption value 7 name Futility Margin", "Futility Margin",
         "option name Futility Margin type spin default 100 min 0 max 500"},
        // an extra blank before "value " makes the name unknown: ignored
        {"setoption name Futility Margin  value 7", "Futility Margin",
         "option name Futility Margin type spin default 100 min 0 max 500"},
        // unknown names: ignored
        {"setoption name Futility value 7", "Futility Margin",
         "option name Futility Margin type spin default 100 min 0 max 500"},
        // wrongly cased command: not a setoption at all
        {"SETOPTION name Futility Margin value 7", "Futility Margin",
         "option name Futility Margin type spin default 100 min 0 max 500"},
        // the undeclared option is accepted but never announced
        {"setoption name Ostra Exchange Bonus value 40", "Ostra Exchange Bonus", ""},
    };
    engine_process engine;
    for (const row& r : rows) {
        engine.send(r.line);
        EXPECT_EQ(announced(engine, r.option), r.expected) << r.line;
    }
    EXPECT_EQ(engine.error_text(), "");
}

TEST(ShellProtocol, IsreadyAndIgnoredLines) {
    engine_process engine;
    engine.sync(); // the banner, and a start-up warning that may come late under Wine
    for (const char* line : {"isready ", " isready", "ISREADY", "Uci", "uci ", "go", "debug on",
                             "ucinewgame", "stop", "ponderhit", "hello", ""})
        engine.send(line);
    EXPECT_EQ(engine.read_for(300), std::vector<std::string>{});
    EXPECT_EQ(engine.sync(), std::vector<std::string>{});
    EXPECT_EQ(engine.sync(), std::vector<std::string>{}); // a second isready only answers
}

TEST(ShellProtocol, CarriageReturnBeforeNewlineIsNotPartOfTheLine) {
    engine_process engine;
    engine.sync();
    engine.send_raw("isready\r\n");
    EXPECT_EQ(engine.read_until("readyok", 5000).size(), 1u);
}

TEST(ShellProtocol, VeryLongLineIsReadAsTwoLines) {
    engine_process engine;
    engine.sync();
    // 65535 characters fill one line; the rest, "isready", arrives as a line of its own.
    engine.send(std::string(65535, 'x') + "isready");
    EXPECT_EQ(engine.read_until("readyok", 5000).size(), 1u);
    engine.send(std::string(70000, 'y'));
    EXPECT_EQ(engine.sync(), std::vector<std::string>{});
}

TEST(ShellProtocol, QuitAndEndOfInputEndWithStatusZero) {
    {
        engine_process engine;
        engine.send("quit");
        EXPECT_EQ(engine.wait_exit(10000), 0);
    }
    {
        engine_process engine;
        engine.sync();
        engine.send("quit");
        EXPECT_EQ(engine.wait_exit(10000), 0);
    }
    {
        engine_process engine;
        engine.close_input();
        EXPECT_EQ(engine.wait_exit(10000), 0);
    }
    {
        engine_process engine; // a last line without newline is still a command
        engine.send_raw("isready");
        engine.close_input();
        EXPECT_EQ(engine.read_until("readyok", 5000).size() > 0, true);
        EXPECT_EQ(engine.wait_exit(10000), 0);
    }
}
