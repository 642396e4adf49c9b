// The opening book through the real binary: which searches ask it, that
// every accepted "setoption" reopens the file, and "BookFile" as GUIs send it
// (in double quotes, or emptied).
#include "book_file.h"
#include "engine_process.h"
#include "platform/file_names.h"
#include "temp_path.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#endif

namespace {

constexpr int TIMEOUT_MS = 10000;

// A one-record book for the start position that plays move.
void write_book(const std::string& path, const char* move) {
#ifdef _WIN32
    // Windows puts no new file under the name of one that is open: the old
    // file is rewritten in place, and an open stream reads the new records.
    std::string temporary = path;
#else
    std::string temporary = path + ".new";
#endif
    ASSERT_TRUE(book_file_write(temporary, {{START_POSITION_KEY, book_move(move), 1}}));
#ifndef _WIN32
    // A new file under the old name: an open stream keeps reading the old one.
    ASSERT_EQ(rename(temporary.c_str(), path.c_str()), 0);
#endif
}

// The answer to a "go" in the start position: its first line and the best move.
std::pair<std::string, std::string> answer(engine_process& engine, const std::string& go) {
    engine.send("position startpos");
    engine.send(go);
    std::vector<std::string> lines = engine.read_until("bestmove", TIMEOUT_MS);
    if (lines.empty()) return {"", ""};
    return {lines.front(), lines.back()};
}

} // namespace

TEST(BookProtocol, WhichSearchesAskTheBookAndReopeningAfterSetoption) {
    const std::string path = temp_path("book.bin");
    write_book(path, "e2e4");
    engine_process engine;
    engine.send("setoption name Number of Threads value 1");
    engine.send("setoption name BookFile value " + path);
    engine.sync();

    const std::string book_line = "info multipv 1 depth 1 seldepth 0 score cp 1 time 0 nodes 0 pv ";
    EXPECT_EQ(answer(engine, "go movetime 100"),
              std::make_pair(book_line + "e2e4", std::string("bestmove e2e4")));
    // With several lines the book move is the one line shown.
    engine.send("setoption name MultiPV value 3");
    EXPECT_EQ(answer(engine, "go movetime 100"),
              std::make_pair(book_line + "e2e4", std::string("bestmove e2e4")));
    engine.send("setoption name MultiPV value 1");
    // Restricted to some moves, the book move is played only when it is one of them.
    EXPECT_EQ(answer(engine, "go movetime 100 searchmoves d2d4 e2e4").first, book_line + "e2e4");
    std::pair<std::string, std::string> searched = answer(engine, "go depth 2 searchmoves d2d4");
    EXPECT_EQ(searched.first, "info depth 1");
    EXPECT_EQ(searched.second.rfind("bestmove d2d4", 0), 0u) << searched.second;

    // A ponder search never asks the book; it runs until "stop".
    engine.send("position startpos");
    engine.send("go ponder wtime 1000 btime 1000");
    std::vector<std::string> lines = engine.read_for(200);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "info depth 1");
    engine.send("stop");
    EXPECT_FALSE(engine.read_until("bestmove", TIMEOUT_MS).empty());

    // Chess960 never asks the book (its records are standard chess), also in the start position.
    engine.send("setoption name UCI_Chess960 value true");
    EXPECT_EQ(answer(engine, "go depth 2").first, "info depth 1");
    engine.send("setoption name UCI_Chess960 value false");
    EXPECT_EQ(answer(engine, "go depth 2").second, "bestmove e2e4");

    // "OwnBook" false closes it; true opens it again.
    engine.send("setoption name OwnBook value false");
    EXPECT_EQ(answer(engine, "go depth 2").first, "info depth 1");
    engine.send("setoption name OwnBook value true");
    EXPECT_EQ(answer(engine, "go depth 2").second, "bestmove e2e4");

    // A new file under the same name is read after any accepted setoption,
    // whatever option it names; before that the open book is still the old one.
    write_book(path, "d2d4");
#ifndef _WIN32
    EXPECT_EQ(answer(engine, "go depth 2").second, "bestmove e2e4");
#endif
    engine.send("setoption name MultiPV value 1");
    EXPECT_EQ(answer(engine, "go depth 2").second, "bestmove d2d4");

    // A missing file means no book: the engine searches.
    engine.send("setoption name BookFile value " + path + ".missing");
    EXPECT_EQ(answer(engine, "go depth 2").first, "info depth 1");

    // A path in double quotes, as Explorer copies it, is the path; an emptied
    // field ("value" and nothing after it) names no book.
    engine.send("setoption name BookFile value \"" + path + "\"");
    EXPECT_EQ(answer(engine, "go depth 2").second, "bestmove d2d4");
    engine.send("uci");
    std::vector<std::string> options = engine.read_until("uciok", TIMEOUT_MS);
    EXPECT_NE(std::find(options.begin(), options.end(),
                        "option name BookFile type string default " + path),
              options.end());
    engine.send("setoption name BookFile value");
    EXPECT_EQ(answer(engine, "go depth 2").first, "info depth 1");
    EXPECT_EQ(engine.error_text(), "");
    remove(path.c_str());
}

// Only a regular file is a book. A folder once ended the engine at the first
// "go" (reading it failed), and a named pipe without a writer blocked it for
// ever when the book was opened; both now mean no book, and the engine searches.
TEST(BookProtocol, AnythingButARegularFileIsNoBook) {
#ifdef _WIN32
    // A pipe that is listened on but never served, and the null device.
    const std::string fifo = "\\\\.\\pipe\\" + temp_name("book-pipe");
    HANDLE pipe =
        CreateNamedPipeA(fifo.c_str(), PIPE_ACCESS_OUTBOUND, PIPE_TYPE_BYTE, 1, 0, 0, 0, nullptr);
    ASSERT_NE(pipe, INVALID_HANDLE_VALUE);
    const std::string null_device = "NUL";
#else
    const std::string fifo = temp_path("book-fifo");
    remove(fifo.c_str());
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string null_device = "/dev/null";
#endif
    for (const std::string& path : {testing::TempDir(), fifo, null_device}) {
        SCOPED_TRACE(path);
        engine_process engine;
        engine.send("setoption name Number of Threads value 1");
        engine.send("setoption name BookFile value " + path);
        engine.send("isready");
        ASSERT_FALSE(engine.read_until("readyok", TIMEOUT_MS).empty()) << "the open blocked";
        EXPECT_EQ(answer(engine, "go depth 2").first, "info depth 1");
        engine.send("quit");
        EXPECT_EQ(engine.wait_exit(TIMEOUT_MS), 0);
        EXPECT_EQ(engine.error_text(), "");
    }
#ifdef _WIN32
    CloseHandle(pipe);
#else
    remove(fifo.c_str());
#endif
}

// GUIs send the path of a book in a folder named in any language in UTF-8.
TEST(BookProtocol, ABookInAFolderNamedInAnyLanguage) {
    const std::string folder = non_ascii_temp_folder("books-");
    const std::string path = folder + "/book.bin";
    ASSERT_TRUE(book_file_write(path, {{START_POSITION_KEY, book_move("d2d4"), 1}}));
    engine_process engine;
    engine.send("setoption name Number of Threads value 1");
    engine.send("setoption name BookFile value " + path);
    EXPECT_EQ(answer(engine, "go depth 2").second, "bestmove d2d4");
    engine.send("quit");
    EXPECT_EQ(engine.wait_exit(TIMEOUT_MS), 0);
    EXPECT_EQ(engine.error_text(), "");
    std::filesystem::remove_all(platform_file_path(folder.c_str()));
}
