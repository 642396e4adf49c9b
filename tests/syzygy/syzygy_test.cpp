// The Syzygy bitbase library (egbblib/syzygy.cpp) over the real tables of
// tests/data/syzygy: known positions (their outcomes checked against Debian's
// stockfish with those tables), every three-men position against the Gaviota
// library's distances to mate, distances that follow the best move whatever
// order the positions are asked in, lists of folders and what a load counts in
// them, loads that fail, and probes from many threads at once.
//
// Both libraries are opened at run time, each with its probing library inside.
#include "board_support.h"
#include "egbb/egbb.h"
#include "egbb/egbbdll.h"
#include "search/thread.h"
#include "syzygy_support.h"
#include "table_folder.h"
#include "temp_path.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <thread>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace {

namespace fs = std::filesystem;

const std::string syzygy_dir = OSTRA_SYZYGY_TEST_DIR;      // the library and the test tables
const std::string syzygy_library = OSTRA_EGBB_SYZYGY_FILE; // built egbbdll.so
const std::string gaviota_dir = OSTRA_EGBB_DIR;            // the ready Gaviota folder, with "/"
const std::string table_dir = syzygy_test_tables();

struct Syzygy : BoardTest {
    void TearDown() override { bitbases_load("/nonexistent-ostra-bitbases/", CACHE_BYTES); }
};

// The library's value through the engine's binding, or EGBB_NOT_FOUND.
int probe_fen(const char* fen) {
    static board_rec board;
    fen_board(fen, board);
    int value = EGBB_NOT_FOUND;
    return bitbases_probe(board, &value) ? value : EGBB_NOT_FOUND;
}

} // namespace

// The outcomes were checked with Debian's stockfish given the same tables
// (score 0 for the draws, its table-win score for the rest).
TEST_F(Syzygy, KnownPositions) {
    struct row {
        const char* what;
        const char* fen;
        outcome expected;
    };
    const row rows[] = {
        {"KQK, mate in one", "k7/8/K7/8/8/8/8/1Q6 w - - 0 1", WIN},
        {"KQK, mated", "k7/1Q6/K7/8/8/8/8/8 b - - 0 1", MATED},
        {"KQK, stalemate", "k7/8/K7/8/8/8/8/1Q6 b - - 0 1", DRAW},
        {"bare kings", "4k3/8/8/8/8/8/8/4K3 w - - 0 1", DRAW},
        {"KQKR, won", "8/8/4k3/8/8/3QK3/8/6r1 w - - 0 1", WIN},
        {"KQKR, Black to move skewers", "8/8/4k3/8/8/3QK3/8/6r1 b - - 0 1", DRAW},
        {"KQKR, Philidor", "3k4/3r4/8/3QK3/8/8/8/8 w - - 0 1", WIN},
        {"KRKB", "8/8/4k3/8/8/4KR2/8/2b5 w - - 0 1", DRAW},
        {"KRKB, Black to move", "8/8/4k3/8/8/4KR2/2b5/8 b - - 0 1", DRAW},
        {"KBNK", "8/8/4k3/8/8/3BK3/8/6N1 w - - 0 1", WIN},
        {"KBNK, the lone king to move", "8/8/4k3/8/8/3BK3/8/6N1 b - - 0 1", LOSS},
        {"KBNK, pieces in the corner", "8/8/8/8/8/8/8/KBNk4 w - - 0 1", WIN},
        {"KPKP, Black queens first", "8/4k3/8/4K3/4P3/8/7p/8 w - - 0 1", LOSS},
        {"KPKP, the kings catch the pawns", "8/7p/8/8/4k3/8/4P3/4K3 w - - 0 1", DRAW},
        {"KPKP, White's pawn runs", "8/p7/8/8/8/8/4P3/4k1K1 w - - 0 1", WIN},
        {"KPKP, blocked", "8/8/8/2k5/2p5/8/2P5/2K5 b - - 0 1", DRAW},
        {"KPKP, won by the b-pawn", "8/1p6/8/8/8/1P6/6k1/2K5 w - - 0 1", WIN},
        {"KPKP, lost to the c-pawn", "8/2p5/8/7k/1P6/8/8/7K w - - 0 1", LOSS},
        {"KQKQ: no table here", "3k4/3q4/8/4K3/8/8/8/Q7 w - - 0 1", NONE},
        {"KRPKR: more men than the tables", "3k4/3r4/8/4K3/8/8/P7/R7 w - - 0 1", NONE},
    };
    ASSERT_TRUE(bitbases_load(syzygy_dir.c_str(), CACHE_BYTES));
    for (const row& r : rows) EXPECT_EQ(outcome_of(probe_fen(r.fen)), r.expected) << r.what;
    EXPECT_EQ(probe_fen(rows[0].fen), WIN_MAX) << "mate in one: one ply to go";
}

// Without a DTZ file a win has no distance: it counts as the longest.
TEST_F(Syzygy, WithoutTheDistanceFilesWinsComeFromWinDrawLossAlone) {
    table_folder folder("rtbw", {"KQvKR.rtbw", "KQvK.rtbw", "KRvK.rtbw"});
    library_handle library(syzygy_library);
    ASSERT_EQ(library.load_from(folder.text()), 1);
    // KQKR won (White Ke3, Qd3; Black Ke6, Rg1), and the same with Black to move: a draw.
    EXPECT_EQ(library.probe({0, 20, 44, 2, 19, 9, 6, 0, 0}), WIN_MIN);
    EXPECT_EQ(library.probe({1, 20, 44, 2, 19, 9, 6, 0, 0}), 0);
}

// A folder named in any language, as GUIs send "SyzygyPath" in UTF-8: the
// library lists it and opens its tables (on Windows by the wide-character calls).
TEST_F(Syzygy, TablesLoadFromAFolderNamedInAnyLanguage) {
    table_folder folder("rtb-" + non_ascii_letters(), {"KRvK.rtbw", "KRvK.rtbz"});
    library_handle library(syzygy_library);
    ASSERT_EQ(library.load_from(folder.text()), 1);
    EXPECT_EQ(library.tables(), (std::array<int, 3>{1, 1, 0}));
    // KRK (White Ka6, Rb1; Black Ka8), won, with its distance from the DTZ file.
    const probe_args krk = {0, 40, 56, 3, 1, 0, 0, 0, 0};
    EXPECT_EQ(outcome_of(library.probe(krk)), WIN);
    EXPECT_GT(library.probe(krk), WIN_MIN);
}

// The tables of a list of folders answer together, each counted once; entries
// that are empty (also at either end), missing or no folder are passed over, and
// files of more than five men are counted but not used.
TEST_F(Syzygy, AListOfFoldersAnswersAsOne) {
    const char sep = FOLDER_LIST_SEPARATOR;
    table_folder queens("queens", {"KQvK.rtbw", "KQvK.rtbz", "KQvKR.rtbw"});
    table_folder rooks("rooks", {"KRvK.rtbw", "KRvK.rtbz", "KQvK.rtbw"});
    rooks.add_unused("KQRBvKN.rtbw");
    rooks.add_unused("KRRPPvKR.rtbz");
    const std::string list = std::string(1, sep) + queens.text() + sep + sep +
                             "/nonexistent-ostra/" + sep + table_dir + "KBNvK.rtbw" + sep +
                             rooks.path.string() + sep;
    const probe_args kqk_mate_in_one = {0, 40, 56, 2, 1, 0, 0, 0, 0};
    const probe_args krk = {0, 40, 56, 3, 1, 0, 0, 0, 0};
    const probe_args kqkr_won = {0, 20, 44, 2, 19, 9, 6, 0, 0};
    const probe_args kbnk = {0, 20, 44, 4, 19, 5, 6, 0, 0};
    library_handle library(syzygy_library);
    ASSERT_EQ(library.load_from(list), 1) << list;
    EXPECT_EQ(library.probe(kqk_mate_in_one), WIN_MAX);
    EXPECT_EQ(outcome_of(library.probe(krk)), WIN);
    EXPECT_LT(library.probe(krk), WIN_MIN + DTZ_MAX) << "a DTZ file in the last folder";
    EXPECT_EQ(library.probe(kqkr_won), WIN_MIN) << "no DTZ file in either folder";
    EXPECT_EQ(library.probe(kbnk), EGBB_NOT_FOUND) << "a table file in the list is no folder";
    EXPECT_EQ(library.tables(), (std::array<int, 3>{3, 2, 2}));
    // Only files of more men: no table, but the count.
    table_folder larger("larger");
    larger.add_unused("KQRBvKN.rtbw");
    EXPECT_EQ(library.load_from(larger.text()), 0);
    EXPECT_EQ(library.tables(), (std::array<int, 3>{0, 0, 1}));
    EXPECT_EQ(library.probe(kqk_mate_in_one), EGBB_NOT_FOUND);
}

TEST_F(Syzygy, FailedLoadsAnswerNothing) {
    struct row {
        const char* what;
        std::string path;
    };
    const row rows[] = {
        {"no such folder", "/nonexistent-ostra-bitbases/"},
        {"a folder of Gaviota tables", gaviota_dir},
        {"empty path", ""},
        {"a list of folders without tables",
         gaviota_dir + FOLDER_LIST_SEPARATOR + "/nonexistent-ostra-bitbases/"},
    };
    const probe_args kqk_mate_in_one = {0, 40, 56, 2, 1, 0, 0, 0, 0};
    library_handle library(syzygy_library);
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        ASSERT_EQ(library.load_from(syzygy_dir), 1);
        EXPECT_EQ(library.probe(kqk_mate_in_one), WIN_MAX);
        EXPECT_EQ(library.load_from(r.path), 0);
        EXPECT_EQ(library.probe(kqk_mate_in_one), EGBB_NOT_FOUND);
        EXPECT_EQ(library.tables(), (std::array<int, 3>{0, 0, 0}));
    }
}

namespace {

std::string file_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void write_bytes(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// The largest size below size that a table file may have, 16 more than a
// multiple of 64 (0 when there is none), so that a cut passes the size check.
size_t table_size_below(size_t size) { return size <= 16 ? 0 : (size - 17) / 64 * 64 + 16; }

// The tables that damage tests keep whole, and positions of theirs.
const std::vector<std::string> whole_tables = {"KQvK.rtbw",  "KQvK.rtbz",  "KRvK.rtbw",
                                               "KRvK.rtbz",  "KQvKR.rtbw", "KQvKR.rtbz",
                                               "KRvKP.rtbw", "KPvKP.rtbw", "KPvKP.rtbz"};
const probe_args kqk_mate_in_one = {0, 40, 56, 2, 1, 0, 0, 0, 0};
const probe_args krk_won = {0, 40, 56, 3, 1, 0, 0, 0, 0};   // White Ka6, Rb1; Black Ka8
const probe_args kqkr_won = {0, 20, 44, 2, 19, 9, 6, 0, 0}; // White Ke3, Qd3; Black Ke6, Rg1
const probe_args krkp_won = {0, 0, 63, 3, 27, 12, 8, 0, 0}; // White Ka1, Rd4; Black Kh8, a2
const probe_args kbpk = {0, 0, 63, 4, 9, 6, 12, 0, 0};      // White Ka1, Bb2, e2; Black Kh8

// Damage done to a copy of a test table: made at target from the bytes of source.
using damage = void (*)(const std::string& source, const fs::path& target);

} // namespace

// A table file that Fathom cannot read safely, or that is no regular file, is
// named with why and not used; the material is probed as without that file
// (a WDL file: no table; a DTZ file: wins without their distance), and every
// other table answers. Before, the load itself ended the engine (a file of 16
// bytes, another table's file under a table's name) or hung (a named pipe, a
// body of random bytes).
TEST_F(Syzygy, DamagedTableFilesAreDroppedAndTheOtherTablesAnswer) {
    struct row {
        const char* what;
        const char* table; // the test table damaged
        const char* as;    // the name it is written under
        damage make;
        const char* reason; // what the library says
        probe_args lost;    // a position of the damaged material
        int lost_value;     // its value without the file
    };
    const row rows[] = {
        {"16 bytes", "KRvK.rtbw", "KRvK.rtbw",
         [](const std::string& s, const fs::path& t) {
             write_bytes(t, file_bytes(s).substr(0, 16));
         },
         "its size is no table's", krk_won, EGBB_NOT_FOUND},
        {"cut in half", "KQvKR.rtbz", "KQvKR.rtbz",
         [](const std::string& s, const fs::path& t) {
             std::string b = file_bytes(s);
             write_bytes(t, b.substr(0, table_size_below(b.size() / 2)));
         },
         "its data runs past its end", kqkr_won, WIN_MIN},
        {"its last 64 bytes lost", "KRvKP.rtbw", "KRvKP.rtbw",
         [](const std::string& s, const fs::path& t) {
             std::string b = file_bytes(s);
             write_bytes(t, b.substr(0, b.size() - 64));
         },
         "its data runs past its end", krkp_won, EGBB_NOT_FOUND},
        {"a damaged magic number", "KRvKP.rtbw", "KRvKP.rtbw",
         [](const std::string& s, const fs::path& t) {
             std::string b = file_bytes(s);
             b[0] ^= 1;
             write_bytes(t, b);
         },
         "no table's magic number", krkp_won, EGBB_NOT_FOUND},
        // Its header lists the men at bytes 6 to 9: a white rook for the queen.
        {"a man of another material in the header", "KQvKR.rtbz", "KQvKR.rtbz",
         [](const std::string& s, const fs::path& t) {
             std::string b = file_bytes(s);
             b[7] = 0x04;
             write_bytes(t, b);
         },
         "its header does not describe its material", kqkr_won, WIN_MIN},
        // Byte 19 is the length of its shortest code.
        {"codes of no length", "KQvKR.rtbz", "KQvKR.rtbz",
         [](const std::string& s, const fs::path& t) {
             std::string b = file_bytes(s);
             b[19] = 0;
             write_bytes(t, b);
         },
         "its compression tables are damaged", kqkr_won, WIN_MIN},
        // Its index starts at byte 12368 with the number of a block.
        {"an index entry past the blocks", "KQvKR.rtbz", "KQvKR.rtbz",
         [](const std::string& s, const fs::path& t) {
             std::string b = file_bytes(s);
             b.replace(12368, 4, "\xff\xff\xff\x7f");
             write_bytes(t, b);
         },
         "its index is damaged", kqkr_won, WIN_MIN},
        {"another table's file under a table's name", "KRvKP.rtbw", "KBPvK.rtbw",
         [](const std::string& s, const fs::path& t) { fs::copy_file(s, t); },
         "its header does not describe its material", kbpk, EGBB_NOT_FOUND},
        {"random bytes after the magic number", "KRvKP.rtbw", "KRvKP.rtbw",
         [](const std::string& s, const fs::path& t) {
             std::string b = file_bytes(s);
             std::mt19937 random(11);
             for (size_t i = 4; i < b.size(); i++) b[i] = static_cast<char>(random());
             write_bytes(t, b);
         },
         nullptr, krkp_won, EGBB_NOT_FOUND},
        {"a folder", "KRvK.rtbw", "KRvK.rtbw",
         [](const std::string&, const fs::path& t) { fs::create_directory(t); },
         "not a regular file", krk_won, EGBB_NOT_FOUND},
#ifndef _WIN32
        {"a named pipe", "KRvK.rtbw", "KRvK.rtbw",
         [](const std::string&, const fs::path& t) { ASSERT_EQ(mkfifo(t.c_str(), 0600), 0); },
         "not a regular file", krk_won, EGBB_NOT_FOUND},
#endif
    };
    library_handle library(syzygy_library);
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        std::vector<std::string> tables;
        for (const std::string& table : whole_tables)
            if (table != r.as) tables.push_back(table);
        table_folder folder("damaged-" + std::to_string(&r - rows), tables);
        r.make(table_dir + r.table, folder.path / r.as);
        ASSERT_EQ(library.load_from(folder.text()), 1);
        std::vector<std::string> dropped = library.dropped();
        ASSERT_EQ(dropped.size(), 1u);
        const std::string named = folder.text() + r.as + ": ";
        EXPECT_EQ(dropped[0].substr(0, named.size()), named);
        if (r.reason != nullptr) {
            EXPECT_EQ(dropped[0].substr(named.size()), r.reason);
        }
        EXPECT_EQ(library.probe(kqk_mate_in_one), WIN_MAX);
        EXPECT_EQ(outcome_of(library.probe(kqkr_won)), WIN);
        EXPECT_EQ(library.probe(r.lost), r.lost_value);
        library.release();
    }
}

// A damaged table in the first folder of the list and the whole one in the
// second: the second answers.
TEST_F(Syzygy, AWholeTableInALaterFolderStandsInForADamagedOne) {
    table_folder damaged("damaged-first", {"KRvK.rtbz"});
    table_folder whole("whole-second", {"KRvK.rtbw", "KRvK.rtbz"});
    write_bytes(damaged.path / "KRvK.rtbw", file_bytes(table_dir + "KRvK.rtbw").substr(0, 16));
    library_handle library(syzygy_library);
    ASSERT_EQ(library.load_from(damaged.folder + FOLDER_LIST_SEPARATOR + whole.folder), 1);
    EXPECT_EQ(library.dropped().size(), 1u);
    EXPECT_EQ(outcome_of(library.probe(krk_won)), WIN);
    EXPECT_GT(library.probe(krk_won), WIN_MIN) << "with its distance";
    EXPECT_EQ(library.tables(), (std::array<int, 3>{1, 1, 0}));
}

// Random damage to the header, the index or anywhere in a table, and cuts to
// sizes a table may have: the load drops the file or keeps it, and either way
// no probe of its material, of any kind, reads outside the file (which the
// sanitizer build would report) or fails to end, and the other tables answer.
TEST_F(Syzygy, RandomDamageIsDroppedOrHarmless) {
    struct target {
        const char* table;
        std::vector<int> codes; // the men besides the kings
    };
    const target targets[] = {
        {"KQvKR.rtbz", {EGBB_WHITE_QUEEN, EGBB_WHITE_ROOK + EGBB_BLACK_OFFSET}},
        {"KRvKP.rtbw", {EGBB_WHITE_ROOK, EGBB_BLACK_PAWN}},
        {"KPvKP.rtbz", {EGBB_WHITE_PAWN, EGBB_BLACK_PAWN}},
    };
    constexpr int VARIANTS = 40, PROBES = 300;
    library_handle library(syzygy_library);
    table_folder folder("random-damage", whole_tables);
    std::mt19937 random(20260104);
    int dropped = 0;
    for (const target& t : targets) {
        const std::string whole = file_bytes(table_dir + t.table);
        for (int v = 0; v < VARIANTS; v++) {
            std::string b = whole;
            const size_t spans[] = {64, 512, 4096, 65536, b.size()};
            const size_t span = std::min(spans[random() % 5], b.size());
            if (v % 8 == 7)
                b.resize(table_size_below(4 + random() % (b.size() - 4)));
            else
                for (int n = 1 + static_cast<int>(random() % 8); n > 0; n--)
                    b[4 + random() % (span - 4)] = static_cast<char>(random());
            library.release();
            write_bytes(folder.path / t.table, b);
            ASSERT_EQ(library.load_from(folder.text()), 1);
            dropped += !library.dropped().empty();
            for (int k = 0; k < PROBES; k++) {
                probe_args a = {static_cast<int>(random() % 2),
                                static_cast<int>(random() % 64),
                                static_cast<int>(random() % 64),
                                0,
                                0,
                                0,
                                0,
                                0,
                                0};
                for (size_t i = 0; i < t.codes.size(); i++) {
                    a[3 + 2 * i] = t.codes[i];
                    a[4 + 2 * i] = static_cast<int>(random() % 64);
                }
                library.probe(a);
                library.wdl(a);
                if (k % 30 == 0) library.root(a, static_cast<int>(random() % 100));
            }
            ASSERT_EQ(library.probe(kqk_mate_in_one), WIN_MAX) << t.table << " variant " << v;
        }
    }
    library.release();
    EXPECT_GT(dropped, VARIANTS / 2) << "much of the damage is found";
}

namespace {

// Calls check(args) for every placement of the two kings and one man of every
// three-men material, either colour, either side to move, legal or not; with a
// stride, for every stride-th of them only.
template <class F> void every_three_men_position(F check, int stride = 1) {
    int n = 0;
    for (int white_code :
         {EGBB_WHITE_QUEEN, EGBB_WHITE_ROOK, EGBB_WHITE_BISHOP, EGBB_WHITE_KNIGHT, EGBB_WHITE_PAWN})
        for (int code : {white_code, white_code + EGBB_BLACK_OFFSET})
            for (int player = 0; player < 2; player++)
                for (int w_king = 0; w_king < 64; w_king++)
                    for (int b_king = 0; b_king < 64; b_king++)
                        for (int square = 0; square < 64; square++)
                            if (w_king != b_king && square != w_king && square != b_king &&
                                n++ % stride == 0)
                                check(probe_args{player, w_king, b_king, code, square, 0, 0, 0, 0});
}

} // namespace

// For display a mate line is followed through the tables only while they give
// a mate, one ply nearer at each step. Syzygy's values are wins without a mate
// distance: with the win/draw/loss files alone all wins are equal, and
// following the best of them shuffled the men for the whole line.
TEST_F(Syzygy, OnlyAMateIsFollowedThroughTheTables) {
    static board_rec board;
    const char* const krk = "8/8/8/4k3/8/8/8/KR6 w - - 0 1";
    table_folder wdl_only = table_folder::with_suffixes("wdl-library", {".rtbw"});
    fs::copy_file(syzygy_library, wdl_only.path / EGBB_LIBRARY_FILE);
    struct row {
        const char* what;
        std::string folder;
        bool to_mate;
    };
    const row rows[] = {
        {"Gaviota: the mate", gaviota_dir, true},
        {"Syzygy", syzygy_dir, false},
        {"Syzygy, win/draw/loss files only", wdl_only.text(), false},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        ASSERT_TRUE(bitbases_load(r.folder.c_str(), CACHE_BYTES));
        fen_board(krk, board);
        int value = 0;
        ASSERT_TRUE(bitbases_probe(board, &value));
        uint16_t line[MAX_LINE_MOVES] = {};
        EXPECT_EQ(bitbases_extend_line(board, line, MAX_LINE_MOVES), r.to_mate ? MATE - value : 0);
        EXPECT_EQ(is_checkmated(board), r.to_mate);
    }
}

// Syzygy's win/draw/loss files against the Gaviota library over every three-men
// position: the same positions have answers (the others are illegal), a mate
// for the side to move is a win (or a draw by the 50-move rule, were it more
// than 100 plies away), being mated a loss, a draw a draw. Under Wine the
// comparison takes twenty times as long (100 s), so the Windows build compares
// one position in 16.
TEST_F(Syzygy, EveryThreeMenPositionAgreesWithGaviota) {
    table_folder wdl_only = table_folder::with_suffixes("wdl", {".rtbw"});
    library_handle gaviota(gaviota_dir + EGBB_LIBRARY_FILE);
    library_handle syzygy(syzygy_library);
    ASSERT_EQ(gaviota.load_from(gaviota_dir), 1);
    ASSERT_EQ(syzygy.load_from(wdl_only.text()), 1);
    int compared = 0, mismatches = 0;
    int kinds[NONE + 1] = {};
#ifdef _WIN32
    constexpr int STRIDE = 16;
#else
    constexpr int STRIDE = 1;
#endif
    every_three_men_position(
        [&](const probe_args& a) {
            int g = gaviota.probe(a), s = syzygy.probe(a);
            compared++;
            kinds[g == EGBB_NOT_FOUND ? NONE
                  : g == -MATE        ? MATED
                  : g > 0             ? WIN
                  : g < 0             ? LOSS
                                      : DRAW]++;
            bool agree;
            if (g == EGBB_NOT_FOUND || g == 0)
                agree = s == g;
            else if (g > 0)
                agree = s == WIN_MIN || (s == 0 && MATE - g > DTZ_MAX);
            else
                agree = s == -WIN_MIN || (s == 0 && MATE + g > DTZ_MAX);
            if (!agree && ++mismatches <= 10)
                ADD_FAILURE() << args_text(a) << ": Gaviota " << g << ", Syzygy " << s;
        },
        STRIDE);
    EXPECT_EQ(mismatches, 0) << "of " << compared;
    for (int kind = WIN; kind <= NONE; kind++)
        EXPECT_GT(kinds[kind], STRIDE == 1 ? 1000 : 20) << "kind " << kind;
}

// Without pawns, a three-men win is not converted before the mate: the plies
// to the next conversion are the plies to mate, and those are Gaviota's.
TEST_F(Syzygy, ThreeMenDistancesAreTheMateDistances) {
    library_handle gaviota(gaviota_dir + EGBB_LIBRARY_FILE);
    library_handle syzygy(syzygy_library);
    ASSERT_EQ(gaviota.load_from(gaviota_dir), 1);
    ASSERT_EQ(syzygy.load_from(syzygy_dir), 1);
    std::mt19937 random(31);
    int compared = 0, mismatches = 0;
    every_three_men_position([&](const probe_args& a) {
        int type = a[3] > EGBB_BLACK_OFFSET ? a[3] - EGBB_BLACK_OFFSET : a[3];
        bool mating = type == EGBB_WHITE_QUEEN || type == EGBB_WHITE_ROOK;
        if (!mating || random() % 64 != 0) return; // a sample of a few thousand
        int g = gaviota.probe(a), s = syzygy.probe(a);
        if (g == EGBB_NOT_FOUND || g == 0 || g == -MATE) return;
        compared++;
        bool agree = (s > 0) == (g > 0) && MATE - std::abs(g) == TABLE_WIN - std::abs(s);
        if (!agree && ++mismatches <= 10)
            ADD_FAILURE() << args_text(a) << ": Gaviota " << g << ", Syzygy " << s;
    });
    EXPECT_EQ(mismatches, 0) << "of " << compared;
    EXPECT_GT(compared, 5000);
}

namespace {

// Random legal positions of the materials, with either side to move.
std::vector<std::string> random_fens(const std::vector<std::string>& materials, int per_material,
                                     unsigned seed) {
    library_handle library(syzygy_library); // the binding's, loaded by the caller
    std::vector<std::string> fens;
    for (const random_position& p : random_positions(library, materials, per_material, seed))
        fens.push_back(p.fen);
    return fens;
}

// A position with the values of its children after each legal move.
struct family {
    std::string fen;
    int value;
    std::vector<int> moves; // the legal moves in generation order
    std::vector<int> children;
    std::vector<bool> zeroing; // the move is a capture or a pawn move
};

// Probes each position, then its children, in the given order of positions.
std::vector<family> probe_families(const std::vector<std::string>& fens, bool children_first) {
    static board_rec board;
    std::vector<family> families;
    for (const std::string& fen : fens) {
        family f{fen, 0, {}, {}, {}};
        if (!children_first) f.value = probe_fen(fen.c_str());
        fen_board(fen.c_str(), board);
        move_list list;
        generate_legal(list, board);
        for (int i = 0; i < list.size; i++) {
            int move = list.move[i];
            bool zeroing =
                is_pawn(board.square[move_from(move)]) || board.square[move_to(move)] != EMPTY;
            undo_rec undo;
            make_move(board, move, undo);
            int value = EGBB_NOT_FOUND;
            bitbases_probe(board, &value);
            unmake_move(board, move, undo);
            f.moves.push_back(move);
            f.children.push_back(value);
            f.zeroing.push_back(zeroing);
        }
        if (children_first) f.value = probe_fen(fen.c_str());
        families.push_back(f);
    }
    return families;
}

// The distance to the next conversion, in plies, of a decided value.
int distance(int value) { return TABLE_WIN - std::abs(value); }

} // namespace

// Without pawns, a won position's distance is one more than the best
// non-converting move leaves, or 1 when a capture (or mate) keeps the win; a
// lost one's is one more than the longest defence, at least 1. (With pawns the
// tables' distances do not always follow a pawn move of the losing side.) The
// answers are the same whether a position is asked before its children or
// after: the library reads some answers from its probes of other positions.
TEST_F(Syzygy, DistancesFollowTheBestMoveInAnyOrder) {
    ASSERT_TRUE(bitbases_load(syzygy_dir.c_str(), CACHE_BYTES));
    std::vector<std::string> fens = random_fens({"Qr", "BN", "Rb", "Pp", "Q"}, 60, 20240611);
    ASSERT_TRUE(bitbases_load(syzygy_dir.c_str(), CACHE_BYTES)); // an empty cache
    std::vector<family> parents_first = probe_families(fens, false);
    std::reverse(fens.begin(), fens.end());
    ASSERT_TRUE(bitbases_load(syzygy_dir.c_str(), CACHE_BYTES)); // an empty cache
    std::vector<family> children_first = probe_families(fens, true);
    std::reverse(children_first.begin(), children_first.end());

    int won = 0, lost = 0;
    for (size_t i = 0; i < parents_first.size(); i++) {
        const family& f = parents_first[i];
        SCOPED_TRACE(f.fen);
        EXPECT_EQ(f.value, children_first[i].value);
        EXPECT_EQ(f.children, children_first[i].children);
        outcome kind = outcome_of(f.value);
        if ((kind != WIN && kind != LOSS) || f.fen.find_first_of("Pp") != std::string::npos)
            continue;
        int expected = kind == WIN ? 1 << 20 : 0;
        for (size_t c = 0; c < f.children.size(); c++) {
            outcome child = outcome_of(f.children[c]);
            if (kind == WIN && (child == MATED || (f.zeroing[c] && child == LOSS)))
                expected = std::min(expected, 1);
            else if (kind == WIN && child == LOSS)
                expected = std::min(expected, distance(f.children[c]) + 1);
            else if (kind == LOSS && f.zeroing[c])
                expected = std::max(expected, 1);
            else if (kind == LOSS)
                expected = std::max(expected, distance(f.children[c]) + 1);
        }
        EXPECT_EQ(distance(f.value), expected);
        (kind == WIN ? won : lost)++;
    }
    EXPECT_GT(won, 50);
    EXPECT_GT(lost, 50);
}

// The outcome that the WDL probe gives is the one of the position's value; it
// sees an en-passant capture, and takes no en-passant square that no double
// step can have made.
TEST_F(Syzygy, WinDrawLossProbesGiveTheOutcomeOfTheValue) {
    library_handle library(syzygy_library);
    ASSERT_EQ(library.load_from(syzygy_dir), 1);
    int compared = 0;
    for (const random_position& p :
         random_positions(library, {"Qr", "BN", "Rp", "Pp", "Q", "N"}, 80, 20260106)) {
        const int expected[] = {EGBB_WIN, EGBB_DRAW, EGBB_LOSS, EGBB_LOSS, EGBB_NOT_FOUND};
        EXPECT_EQ(library.wdl(p.args), expected[outcome_of(library.probe(p.args))]) << p.fen;
        compared++;
    }
    EXPECT_EQ(compared, 480);
    // 4K3/8/8/4Pp2/8/8/8/k7 w - f6: exf6 wins, and only it.
    const probe_args a = args_of_fen("4K3/8/8/4Pp2/8/8/8/k7 w - - 0 1");
    auto with = [&](int en_passant) {
        return library.wdl_function(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8],
                                    en_passant);
    };
    EXPECT_EQ(with(45), EGBB_WIN) << "f6";
    EXPECT_EQ(with(EGBB_NO_SQUARE), EGBB_DRAW);
    EXPECT_EQ(with(44), EGBB_NOT_FOUND) << "e6: no black pawn stepped past it";
    EXPECT_EQ(with(21), EGBB_NOT_FOUND) << "f3: not White's to take";
    EXPECT_EQ(with(64), EGBB_NOT_FOUND) << "off the board";
}

namespace {

// The library's promotion code of a move (EGBB_NO_PIECE for none).
int promotion_of(int move) {
    if (move_kind(move) != MOVE_PROMOTION) return EGBB_NO_PIECE;
    const int codes[] = {EGBB_WHITE_KNIGHT, EGBB_WHITE_BISHOP, EGBB_WHITE_ROOK, EGBB_WHITE_QUEEN};
    return codes[move_promote_piece(move)];
}

const egbb_root_move* root_move_of(const std::vector<egbb_root_move>& root, int move) {
    for (const egbb_root_move& r : root)
        if (r.from == move_from_index(move) && r.to == move_to_index(move) &&
            r.promotion == promotion_of(move))
            return &r;
    return nullptr;
}

} // namespace

// The root probe gives every legal move the outcome of the position it leads
// to, for the mover, and its distance to the next conversion from the root: 1
// through a capture, a pawn move or a mate, else one more than the child's.
// The half-move clock counts: a win converted after the 100th ply from the
// last conversion is cursed.
TEST_F(Syzygy, RootMovesCarryTheOutcomeAndDistanceOfTheirPositions) {
    ASSERT_TRUE(bitbases_load(syzygy_dir.c_str(), CACHE_BYTES));
    library_handle library(syzygy_library); // the binding's, loaded above
    std::vector<family> families =
        probe_families(random_fens({"Qr", "Rb", "Pp", "BN", "R"}, 30, 20260105), false);
    int decided = 0, clocked = 0;
    for (const family& f : families) {
        SCOPED_TRACE(f.fen);
        const probe_args a = args_of_fen(f.fen);
        std::vector<egbb_root_move> root = library.root(a, 0);
        ASSERT_EQ(root.size(), f.moves.size());
        for (size_t c = 0; c < f.moves.size(); c++) {
            const egbb_root_move* r = root_move_of(root, f.moves[c]);
            ASSERT_NE(r, nullptr) << "move " << c;
            const outcome child = outcome_of(f.children[c]);
            if (child == DRAW || child == NONE) {
                EXPECT_EQ(r->outcome, child == DRAW ? EGBB_DRAW : r->outcome);
                continue;
            }
            if (std::abs(f.children[c]) == WIN_MIN) continue; // no distance to follow
            const bool won = child == LOSS || child == MATED;
            const int d = f.zeroing[c] || child == MATED ? 1 : distance(f.children[c]) + 1;
            EXPECT_EQ(r->distance, d) << "move " << c;
            EXPECT_EQ(r->outcome, won ? EGBB_WIN : EGBB_LOSS) << "move " << c;
            decided++;
            if (clocked > 40) continue;
            // The last clock that keeps the result, and the first that turns it.
            const std::vector<egbb_root_move> before = library.root(a, DTZ_MAX - d);
            const std::vector<egbb_root_move> after = library.root(a, DTZ_MAX + 1 - d);
            const egbb_root_move* kept = root_move_of(before, f.moves[c]);
            const egbb_root_move* turned = root_move_of(after, f.moves[c]);
            ASSERT_TRUE(kept != nullptr && turned != nullptr);
            EXPECT_EQ(kept->outcome, r->outcome);
            EXPECT_EQ(turned->outcome, won ? EGBB_CURSED_WIN : EGBB_BLESSED_LOSS);
            EXPECT_EQ(turned->distance, d);
            clocked++;
        }
    }
    EXPECT_GT(decided, 500);
    EXPECT_GT(clocked, 40);
    // KRvKP has no DTZ file among the test tables: outcomes, no distances.
    const std::vector<egbb_root_move> wdl_only =
        library.root(args_of_fen("8/8/1K4k1/2p5/8/8/7R/8 w - - 0 1"), 0);
    EXPECT_EQ(wdl_only.size(), 22u);
    for (const egbb_root_move& r : wdl_only) EXPECT_EQ(r.distance, 0);
    EXPECT_TRUE(std::any_of(wdl_only.begin(), wdl_only.end(),
                            [](const egbb_root_move& r) { return r.outcome == EGBB_WIN; }));
}

// Eight threads probe the same positions in their own orders on an empty
// cache: every answer is the one a single thread got.
TEST_F(Syzygy, ConcurrentProbesGetTheSequentialAnswers) {
    constexpr int THREADS = 8;
    ASSERT_TRUE(bitbases_load(syzygy_dir.c_str(), CACHE_BYTES));
    std::vector<std::string> fens = random_fens({"Qr", "BN", "Pp", "Rb", "R"}, 40, 7);
    std::vector<board_rec> boards(fens.size());
    for (size_t i = 0; i < fens.size(); i++) fen_board(fens[i].c_str(), boards[i]);
    std::vector<int> expected;
    for (const board_rec& board : boards) {
        int value = EGBB_NOT_FOUND;
        bitbases_probe(board, &value);
        expected.push_back(value);
    }
    ASSERT_TRUE(bitbases_load(syzygy_dir.c_str(), CACHE_BYTES)); // an empty cache
    std::vector<int> mismatches(THREADS, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < THREADS; t++) {
        threads.emplace_back([&, t] {
            for (size_t k = 0; k < boards.size(); k++) {
                size_t i = (k + 37 * t) % boards.size();
                int value = EGBB_NOT_FOUND;
                bitbases_probe(boards[i], &value);
                if (value != expected[i]) mismatches[t]++;
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    for (int t = 0; t < THREADS; t++) EXPECT_EQ(mismatches[t], 0) << "thread " << t;
}
