// Tablebases as GUIs hand them over, through the real binary: "SyzygyPath"
// with one folder or a list (";"-joined with drive letters for the Windows
// build), what the engine says about the tables it found, how it relates to
// "Bitbases Path", Ostra's own Syzygy library found beside the program and
// not in the working folder, the bitbase folder that came with the engine
// loaded at start-up, and the "tbhits" field of the info lines. The tests
// named FiveMen* belong to the five-men stage (make test-syzygy5).
#include "protocol_support.h"
#include "table_folder.h"
#include "temp_path.h"

#include "board/fen.h"
#include "board/move.h"
#include "board/movegen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const std::string table_dir = syzygy_test_tables();
const std::string warning = "EgbbProbe not Loaded!";
constexpr int TABLE_WIN = 25000;   // the Syzygy library's win z plies before its conversion
constexpr int TABLE_SCORE = 20000; // a table win scores above it, whatever the height
constexpr int PLAIN_SCORE = 3000;  // a search without the tables scores below it
const char* const krk = "8/8/8/4k3/8/8/8/KR6 w - - 0 1";
const char* const kqk = "8/8/8/4k3/8/8/8/KQ6 w - - 0 1";

bool windows_engine() {
    const std::string& engine = engine_binary();
    return engine.size() > 4 && engine.compare(engine.size() - 4, 4, ".exe") == 0;
}

// A folder as the engine under test's GUI would write it: for the Windows
// build with a drive letter and backslashes.
std::string engine_folder(std::string folder) {
    if (!windows_engine()) return folder;
    if (!folder.empty() && folder[0] == '/') folder = "Z:" + folder;
    std::replace(folder.begin(), folder.end(), '/', '\\');
    return folder;
}

// Folders joined as the engine under test's platform joins them.
std::string folder_list(const std::vector<std::string>& folders) {
    std::string list;
    for (const std::string& folder : folders) {
        if (!list.empty()) list += windows_engine() ? ';' : ':';
        list += engine_folder(folder);
    }
    return list;
}

std::string set_syzygy(const std::string& value) {
    return "setoption name SyzygyPath value " + value;
}

// The score of the last main line of a search, "cp V" or "mate N".
std::string score_after(engine_process& engine, const char* fen, const std::string& go) {
    return score_of(last_main_line(search(engine, fen, go)));
}

int centipawns(const std::string& score) {
    return score.rfind("cp ", 0) == 0 ? std::atoi(score.c_str() + 3) : 0;
}

// The engine under test copied into folder/place (a path with the program's
// name), so that its own folder is one the test lays out.
std::string engine_copy(const fs::path& folder, const std::string& place = "") {
    fs::path binary = engine_binary();
    fs::path target = folder / place;
    fs::create_directories(target);
    fs::copy_file(binary, target / binary.filename(), fs::copy_options::overwrite_existing);
    return (target / binary.filename()).string();
}

// Copies of the files of from (links followed) into to.
void copy_folder(const fs::path& from, const fs::path& to) {
    fs::create_directories(to);
    for (const fs::directory_entry& entry : fs::directory_iterator(from))
        fs::copy_file(entry.path(), to / entry.path().filename(),
                      fs::copy_options::overwrite_existing);
}

struct engine_session {
    engine_process engine;
    explicit engine_session(const std::string& binary = engine_binary(),
                            const std::string& folder = "")
        : engine(binary, {}, folder) {
        start_lines = engine.sync();
        prepare(engine);
    }
    std::vector<std::string> start_lines; // what it wrote before its first "readyok"
    // The lines the option sets off, up to "readyok".
    std::vector<std::string> set(const std::string& line) {
        engine.send(line);
        return engine.sync();
    }
    ~engine_session() {
        engine.send("quit");
        EXPECT_EQ(engine.wait_exit(10000), 0);
        EXPECT_EQ(engine.error_text(), "");
    }
};

std::string tables_line(int wdl, int dtz) {
    return "info string SyzygyPath: " + std::to_string(wdl) + " WDL and " + std::to_string(dtz) +
           " DTZ tables found";
}

} // namespace

TEST(SyzygyPathProtocol, FoldersListsAndWhatTheEngineSaysOfThem) {
    table_folder queens("queens", {"KQvK.rtbw", "KQvK.rtbz"});
    table_folder rooks("rooks", {"KRvK.rtbw", "KRvK.rtbz", "KQvK.rtbw"});
    table_folder empty("empty");
    table_folder larger("larger", {"KRvK.rtbw"});
    larger.add_unused("KQRBvKN.rtbw");
    larger.add_unused("KQRBvKN.rtbz");
    struct row {
        const char* what;
        std::string value;
        std::vector<std::string> said;
        bool kqk_won, krk_won;
    };
    const row rows[] = {
        {"the test tables", folder_list({table_dir}), {tables_line(13, 9)}, true, true},
        {"two folders, a table in both counted once",
         folder_list({queens.text(), rooks.text()}),
         {tables_line(2, 2)},
         true,
         true},
        {"empty entries and a missing folder pass",
         folder_list({queens.text(), "/nonexistent-ostra/"}) + (windows_engine() ? ";" : ":"),
         {tables_line(1, 1)},
         true,
         false},
        {"a folder without tables", folder_list({empty.text()}), {tables_line(0, 0)}, false, false},
        {"tables of more men are counted, not used",
         folder_list({larger.text()}),
         {tables_line(1, 0) + "; 2 tables of more than five men are not used (the search probes "
                              "at most five men)"},
         false,
         true},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        engine_session session;
        EXPECT_EQ(session.set(set_syzygy(r.value)), r.said);
        int kqk_score = centipawns(score_after(session.engine, kqk, "go depth 3"));
        int krk_score = centipawns(score_after(session.engine, krk, "go depth 3"));
        EXPECT_EQ(kqk_score > TABLE_SCORE, r.kqk_won) << kqk_score;
        EXPECT_EQ(krk_score > TABLE_SCORE, r.krk_won) << krk_score;
        if (!r.kqk_won) {
            EXPECT_LT(kqk_score, PLAIN_SCORE) << "searched as usual";
        }
    }
}

// A damaged table file is named in one line and not used, and the load says
// so at once: the other tables answer, its material is searched as usual.
// Before, a file of 16 bytes under a table's name ended the engine at the
// setoption, and another table's file under a table's name too.
TEST(SyzygyPathProtocol, DamagedTablesAreNamedAndTheOthersAnswer) {
    table_folder folder("damaged-tables", {"KQvK.rtbw", "KQvK.rtbz", "KRvK.rtbz"});
    std::ofstream(folder.path / "KRvK.rtbw", std::ios::binary) << std::string(16, 'x');
    fs::copy_file(table_dir + "KRvKP.rtbw", folder.path / "KBPvK.rtbw");
    engine_session session;
    std::vector<std::string> said = session.set(set_syzygy(engine_folder(folder.folder)));
    const std::string start = "info string SyzygyPath: " + engine_folder(folder.folder);
    ASSERT_EQ(said.size(), 3u);
    std::sort(said.begin(), said.begin() + 2);
    const std::string ends[] = {
        "KBPvK.rtbw: its header does not describe its material, so not used",
        "KRvK.rtbw: its size is no table's, so not used"};
    for (int i = 0; i < 2; i++) {
        EXPECT_EQ(said[i].substr(0, start.size()), start) << said[i];
        EXPECT_EQ(said[i].substr(said[i].size() - ends[i].size()), ends[i]) << said[i];
    }
    EXPECT_EQ(said[2], tables_line(1, 1)) << "KRvK.rtbz without its WDL file is no table";
    EXPECT_GT(centipawns(score_after(session.engine, kqk, "go depth 3")), TABLE_SCORE);
    EXPECT_LT(centipawns(score_after(session.engine, krk, "go depth 3")), PLAIN_SCORE);
}

// While "SyzygyPath" is set it wins: a new "Bitbases Path" or cache size
// reloads the Syzygy library; set empty, "Bitbases Path" is back.
TEST(SyzygyPathProtocol, WhileSetItWinsOverBitbasesPath) {
    engine_session session;
    const std::string gaviota = "setoption name Bitbases Path value " + engine_egbb_dir();
    const std::string syzygy = set_syzygy(folder_list({table_dir}));
    const std::string found = tables_line(13, 9);
    struct step {
        std::string command;
        std::vector<std::string> said;
        const char* kqk_score; // "mate" from Gaviota, "cp" from Syzygy or none
    };
    const step steps[] = {
        {gaviota, {}, "mate"},
        {syzygy, {found}, "cp"},
        {gaviota, {found}, "cp"},
        {"setoption name Bitbases Cache Size value 32", {found}, "cp"},
        {set_syzygy("<empty>"), {}, "mate"},
        {syzygy, {found}, "cp"},
        {set_syzygy(""), {}, "mate"},
        {"setoption name Bitbases Path value /nonexistent-ostra/", {warning}, "cp"},
    };
    for (const step& s : steps) {
        SCOPED_TRACE(s.command);
        EXPECT_EQ(session.set(s.command), s.said);
        std::string score = score_after(session.engine, kqk, "go depth 3");
        EXPECT_EQ(score.substr(0, score.find(' ')), s.kqk_score);
        if (std::string(s.kqk_score) == "cp") {
            bool from_tables = std::string(s.command).find("nonexistent") == std::string::npos;
            EXPECT_EQ(centipawns(score) > TABLE_SCORE, from_tables) << score;
        }
    }
}

// Paths as Windows users paste them (Explorer's "Copy as path" quotes them)
// are the paths without the quotes, and "uci" shows them so; "SyzygyPath" with
// nothing after "value", as a GUI sends an emptied field, unloads the tables,
// while such a line for "Bitbases Path" is ignored.
TEST(SyzygyPathProtocol, QuotedPathsAndEmptiedFields) {
    engine_session session;
    const std::string gaviota = "setoption name Bitbases Path value \"" + engine_egbb_dir() + "\"";
    const std::string tables = folder_list({table_dir});
    const std::string found = tables_line(13, 9);
    struct step {
        std::string command;
        std::vector<std::string> said;
        const char* kqk_score; // "mate" from Gaviota, "cp" from Syzygy
    };
    const step steps[] = {
        {gaviota, {}, "mate"},
        {set_syzygy("\"" + tables + "\""), {found}, "cp"},
        {"setoption name SyzygyPath value", {}, "mate"},
        {"setoption name Bitbases Path value", {}, "mate"},
        {set_syzygy("\"" + tables), {tables_line(0, 0)}, "cp"}, // one quote is part of the path
    };
    for (const step& s : steps) {
        SCOPED_TRACE(s.command);
        EXPECT_EQ(session.set(s.command), s.said);
        std::string score = score_after(session.engine, kqk, "go depth 3");
        EXPECT_EQ(score.substr(0, score.find(' ')), s.kqk_score);
    }
    session.set(set_syzygy("\"" + tables + "\""));
    session.engine.send("uci");
    std::vector<std::string> options = session.engine.read_until("uciok", 10000);
    for (const std::string& line :
         {"option name SyzygyPath type string default " + tables,
          "option name Bitbases Path type string default " + engine_egbb_dir()})
        EXPECT_NE(std::find(options.begin(), options.end(), line), options.end()) << line;
}

// Ostra's own Syzygy library is found beside the program (here the archives'
// syzygy/), never in the working folder; an engine copied away from its
// folder says that it has none and plays on without tables.
TEST(SyzygyPathProtocol, TheLibraryIsFoundBesideTheProgramNotInTheWorkingFolder) {
    const std::string library_name = windows_engine() ? "egbbdll.dll" : "egbbdll.so";
    const fs::path library = fs::path(engine_syzygy_test_dir()) / library_name;
    table_folder place("own-library");
    const std::string alone = engine_copy(place.path, "alone");
    const std::string beside = engine_copy(place.path, "archive");
    fs::create_directories(place.path / "archive" / "syzygy");
    fs::copy_file(library, place.path / "archive" / "syzygy" / library_name);
    fs::create_directories(place.path / "alone" / "syzygy");
    struct row {
        const char* what;
        std::string binary;
        std::string folder; // working folder
        bool found;
    };
    const row rows[] = {
        {"the archive's layout", beside, "", true},
        {"the archive's layout, run from elsewhere", beside, (place.path / "alone").string(), true},
        {"copied away, run from a folder that holds one", alone, (place.path / "archive").string(),
         false},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        engine_session session(r.binary, r.folder);
        std::vector<std::string> said = session.set(set_syzygy(folder_list({table_dir})));
        ASSERT_EQ(said.size(), 1u);
        if (r.found)
            EXPECT_EQ(said[0], tables_line(13, 9));
        else
            EXPECT_EQ(said[0], "info string SyzygyPath: no Syzygy library beside the engine, so "
                               "no tables");
        int score = centipawns(score_after(session.engine, krk, "go depth 3"));
        EXPECT_EQ(score > TABLE_SCORE, r.found) << score;
    }
}

// A bitbase folder that came with the engine (egbb/ beside it, as in the
// archives, or ../lib/ostra/egbb/, as installed), marked as such, loads at
// start-up without a word when the default folder does not; a folder without
// the mark (a build folder's) does not, and the engine warns once, as an
// engine copied away from its folder does.
TEST(SyzygyPathProtocol, TheBitbaseFolderThatCameWithTheEngineLoadsAtStartUp) {
    table_folder place("bundled");
    const fs::path egbb = engine_egbb_dir();
    struct row {
        const char* what;
        std::string program_place; // relative to place
        std::string egbb_place;    // where the bitbase folder goes, or ""
        bool marked;
    };
    const row rows[] = {
        {"the archives' egbb/", "archive", "archive/egbb", true},
        {"installed: games/ and lib/ostra/egbb/", "root/games", "root/lib/ostra/egbb", true},
        {"a folder without the mark", "build", "build/egbb", false},
        {"copied away from its folder", "alone", "", false},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        std::string binary = engine_copy(place.path, r.program_place);
        if (!r.egbb_place.empty()) {
            copy_folder(egbb, place.path / r.egbb_place);
            if (r.marked) std::ofstream(place.path / r.egbb_place / "bundled-with-ostra") << "\n";
        }
        engine_session session(binary);
        bool warned = std::find(session.start_lines.begin(), session.start_lines.end(), warning) !=
                      session.start_lines.end();
        EXPECT_EQ(warned, !r.marked);
        EXPECT_EQ(std::count(session.start_lines.begin(), session.start_lines.end(), warning),
                  r.marked ? 0 : 1);
        std::string score = score_after(session.engine, kqk, "go depth 3");
        EXPECT_EQ(score.rfind("mate ", 0) == 0, r.marked) << score;
    }
}

namespace {

// Where "tbhits" stands in an info line with "nodes": the index after that of
// "nodes" + 1, or -1 when the line has no "tbhits".
int tbhits_at(const std::vector<std::string>& words) {
    auto at = std::find(words.begin(), words.end(), "tbhits");
    return at == words.end() ? -1 : static_cast<int>(at - words.begin());
}

// Every info line with "nodes" of lines has "tbhits T" right after "nodes N"
// (with_hits) or none; the largest T.
long long check_tbhits(const std::vector<std::string>& lines, bool with_hits) {
    long long most = -1;
    for (const std::string& line : lines) {
        std::vector<std::string> words = split_words(line);
        auto nodes = std::find(words.begin(), words.end(), "nodes");
        if (words.empty() || words[0] != "info" || nodes == words.end()) continue;
        int at = tbhits_at(words);
        if (!with_hits) {
            EXPECT_EQ(at, -1) << line;
            continue;
        }
        EXPECT_EQ(at, static_cast<int>(nodes - words.begin()) + 2) << line;
        if (at < 0 || at + 1 >= static_cast<int>(words.size())) continue;
        most = std::max(most, std::atoll(words[at + 1].c_str()));
    }
    return most;
}

} // namespace

// "tbhits" after "nodes" in every line that has "nodes" while a library is
// loaded, counting the probes that gave a value over all threads: the
// multi-PV lines, the iteration lines, the once-a-second lines and the final
// statistics. None without a library.
TEST(SyzygyPathProtocol, TbhitsFollowNodesWhileALibraryIsLoaded) {
    struct row {
        const char* what;
        std::string command; // "" for no library
        bool hits;
    };
    const row rows[] = {
        {"Syzygy", set_syzygy(folder_list({table_dir})), true},
        {"Gaviota", "setoption name Bitbases Path value " + engine_egbb_dir(), true},
        {"none", "", false},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        engine_session session;
        session.engine.send("setoption name Number of Threads value 2");
        if (!r.command.empty()) session.set(r.command);
        session.engine.sync();
        // An unlimited search until its first once-a-second line, however slowly
        // the first probes come (under Wine a cold table cache gives thread 0 its
        // first poll only after a second or more); a capture leads into the tables.
        session.engine.send("position fen 8/8/4k3/8/3r4/3Q4/4K3/8 w - - 0 1");
        session.engine.send("go infinite");
        std::vector<std::string> lines = session.engine.read_until("info time ", SEARCH_TIMEOUT_MS);
        ASSERT_FALSE(lines.empty()) << "no once-a-second line";
        session.engine.send("stop");
        std::vector<std::string> rest = session.engine.read_until("bestmove", SEARCH_TIMEOUT_MS);
        ASSERT_FALSE(rest.empty());
        lines.insert(lines.end(), rest.begin(), rest.end());
        EXPECT_GE(std::count_if(lines.begin(), lines.end(),
                                [](const std::string& l) { return l.rfind("info time ", 0) == 0; }),
                  2)
            << "a once-a-second line and the final statistics";
        long long hits = check_tbhits(lines, r.hits);
        if (r.hits) {
            EXPECT_GT(hits, 0);
        }
    }
}

namespace {

// The five-men stage's tables for the engine under test, or "" when make did
// not name them (see scripts/test-syzygy5).
std::string five_men_folders() {
    const char* small = getenv("OSTRA_TEST_SYZYGY");
    const char* five = getenv("OSTRA_TEST_SYZYGY5");
    if (small == nullptr || five == nullptr) return "";
    return folder_list({small, five});
}

} // namespace

// Four threads search five-men endings with the tables: a table's win, and a
// five-men material without a table searched as usual; the engine writes
// nothing but its protocol lines, and nothing on standard error.
TEST(FiveMen, ConcurrentSearchOfFourThreadsWithTheTablesWritesNothingElse) {
    const std::string folders = five_men_folders();
    if (folders.empty()) GTEST_SKIP() << "no five-men tables named (make test-syzygy5)";
    const char* small = getenv("OSTRA_TEST_SYZYGY");
    const char* five = getenv("OSTRA_TEST_SYZYGY5");
    int wdl = files_with_suffix(small, ".rtbw") + files_with_suffix(five, ".rtbw");
    int dtz = files_with_suffix(small, ".rtbz") + files_with_suffix(five, ".rtbz");
    engine_process engine;
    engine.sync();
    engine.send("setoption name OwnBook value false");
    engine.send("setoption name Number of Threads value 4");
    engine.send(set_syzygy(folders));
    EXPECT_EQ(engine.sync(), std::vector<std::string>{tables_line(wdl, dtz)});
    struct row {
        const char* what;
        const char* fen;
        bool table_win;
    };
    const row rows[] = {
        {"KRPvKR, Lucena's position", "1K1k4/1P6/8/8/8/8/r7/2R5 w - - 0 1", true},
        {"KQPvKQ, no table", "4k3/4q3/8/8/8/8/4P3/3QK3 w - - 0 1", false},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        std::vector<std::string> lines = search(engine, r.fen, "go movetime 1500");
        ASSERT_FALSE(lines.empty());
        for (const std::string& line : lines)
            EXPECT_TRUE(line.rfind("info ", 0) == 0 || line.rfind("bestmove ", 0) == 0) << line;
        int score = centipawns(score_of(last_main_line(lines)));
        if (r.table_win)
            EXPECT_GT(score, TABLE_SCORE);
        else
            EXPECT_LT(std::abs(score), PLAIN_SCORE) << "searched as usual";
        EXPECT_GT(check_tbhits(lines, true), 0);
    }
    engine.send("quit");
    EXPECT_EQ(engine.wait_exit(10000), 0);
    EXPECT_EQ(engine.error_text(), "");
}

// Won five-men starts played out by the engine against itself with the
// tables, one with its half-move clock already high (the win needs the
// quickest conversion): the winning side mates, and before the mate no
// position's clock reaches the 50-move rule's 100 plies.
TEST(FiveMen, WonStartsAreWonWithinTheFiftyMoveRule) {
    const std::string folders = five_men_folders();
    if (folders.empty()) GTEST_SKIP() << "no five-men tables named (make test-syzygy5)";
    static_tables_build();
    const char* const starts[] = {
        "1K1k4/1P6/8/8/8/8/r7/2R5 w - - 0 1",   // Lucena's position
        "8/8/1k6/4R3/8/6P1/8/2r3K1 w - - 0 1",  // 51 plies to the next conversion
        "8/3k1K2/8/r7/8/6P1/8/2R5 b - - 0 1",   // Black to move, 46 plies
        "8/2k1r3/8/1R6/8/8/5PK1/8 w - - 51 80", // 49 plies, with 51 on the clock
    };
    constexpr int MAX_PLIES = 400;
    engine_process engine;
    engine.sync();
    prepare(engine);
    engine.send(set_syzygy(folders));
    engine.sync();
    static board_rec board;
    for (const char* start : starts) {
        SCOPED_TRACE(start);
        board_from_fen(board, start);
        std::string moves;
        int plies = 0;
        bool mated = false;
        for (; plies < MAX_PLIES && !mated; plies++) {
            ASSERT_LT(board.halfmove_clock, DRAW_CLOCK) << "after" << moves;
            engine.send("position fen " + std::string(start) + (moves.empty() ? "" : " moves") +
                        moves);
            engine.send("go depth 5");
            std::vector<std::string> lines = engine.read_until("bestmove", SEARCH_TIMEOUT_MS);
            ASSERT_FALSE(lines.empty());
            const std::string best = split_words(lines.back())[1];
            int move = move_from_text(board, best.c_str(), nullptr);
            ASSERT_NE(move, MOVE_NONE) << best << " after" << moves;
            undo_rec undo;
            make_move(board, move, undo);
            moves += " " + best;
            mated = is_checkmated(board);
        }
        EXPECT_TRUE(mated) << "no mate in " << MAX_PLIES << " plies:" << moves;
        EXPECT_EQ(board.turn, BLACK) << "White wins every start";
    }
    engine.send("quit");
    EXPECT_EQ(engine.wait_exit(10000), 0);
}
