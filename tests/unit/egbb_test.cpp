// The bitbase library egbbdll.so on its own, and the engine's binding to it:
// the arguments the binding hands over (checked with a recording stand-in),
// clean failures, reloading, and values of real positions compared with
// Gaviota probed directly, also from many threads at once.
#include "ansi_name.h"
#include "egbb/egbb.h"
#include "egbb/egbbdll.h"
#include "fake_egbbdll.h"
#include "platform/file_names.h"
#include "platform/library.h"
#include "temp_path.h"

#include <gtb-probe.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

// Tests bitbase probing at two levels. Through the engine's binding, a list of men becomes a
// board_rec, bitbases_probe turns that into nine numbers for the library, and the answer returns
// as an optional value; the later fixture opens the library itself and passes the numbers
// directly. A recording library shows which arguments arrived and returns whatever the test has
// set, while the real one is compared with Gaviota. The loaded library and Gaviota belong to the
// whole process, so the tests unload at their end and gaviota_values must run before a load.
const std::string egbb_dir = OSTRA_EGBB_DIR;
const std::string fake_dir = OSTRA_FAKE_EGBB_DIR;
// Folder names keep their trailing slash, because file names are appended to them directly.
const std::string recording_dir = fake_dir + "recording/";
const std::string gaviota_tables = OSTRA_GAVIOTA_TABLES;
const std::string missing_dir = "/nonexistent-ostra-bitbases/";

// 4 << 20 is 4194304 bytes, or 4 MiB.
constexpr int CACHE_BYTES = 4 << 20;

// One man on the board. The code carries the colour as well as the type, and the square must go
// through to_index before it can be used as a number from 0 to 63.
struct man {
    int code;
    int square; // 16x16 square
};

// The order of the men matters: board_of fills the piece lists in that order, and the arguments of
// the probe follow the lists.
struct position {
    int turn;
    std::vector<man> men;
};

// The fields bitbases_probe reads, filled as the set-up scan would: kings
// first in their piece lists, the other men in the order given.
board_rec board_of(const position& p) {
    // Zeroed first, which also means no castling rights and no en-passant square; with either of
    // them set the binding would not probe.
    board_rec board{};
    for (int pass = 0; pass < 2; pass++) {
        for (const man& m : p.men) {
            // Pass 0 takes only the kings and pass 1 only the others, so a king named last still
            // becomes the first entry of its piece list.
            if (is_king(m.code) != (pass == 0)) continue;
            int colour = is_colour(m.code, WHITE) ? WHITE : BLACK;
            board.square[m.square] = m.code;
            if (is_pawn(m.code))
                board.pawn_list[colour][board.pawn_count[colour]++] = m.square;
            else
                board.piece_list[colour][board.piece_count[colour]++] = m.square;
            // Counts all men, kings and pawns included, unlike the separate list counts.
            board.piece_total++;
        }
    }
    board.turn = p.turn;
    return board;
}

// Keeps "no answer" apart from a draw: nullopt when the binding declines or finds nothing, 0 when
// the position is known to be drawn.
std::optional<int> probe(const position& p) {
    board_rec board = board_of(p);
    int value = 0;
    if (!bitbases_probe(board, &value)) return std::nullopt;
    return value;
}

// Gaviota's own answer, with its own set-up and tear-down, in the engine's
// value convention. Gaviota is one instance per process, shared with
// egbbdll.so, so no bitbase library may be open meanwhile.
std::vector<std::optional<int>> gaviota_values(const std::vector<position>& positions) {
    // Indexed by type_index, so the order here must be that of the engine's types, from pawn to
    // king.
    static const unsigned char piece_of_type[] = {tb_PAWN, tb_KNIGHT, tb_BISHOP,
                                                  tb_ROOK, tb_QUEEN,  tb_KING};
    EXPECT_FALSE(tb_is_initialized()) << "a bitbase library still holds Gaviota";
    const char** paths = tbpaths_add(tbpaths_init(), gaviota_tables.c_str());
    tb_init(0, tb_CP4, paths);
    tbcache_init(CACHE_BYTES, 8);
    std::vector<std::optional<int>> values;
    for (const position& p : positions) {
        // Six slots hold up to five men of one colour and the end mark that Gaviota expects after
        // them.
        std::array<unsigned, 6> squares[2];
        std::array<unsigned char, 6> pieces[2];
        int count[2] = {0, 0};
        for (const man& m : p.men) {
            int colour = is_colour(m.code, WHITE) ? WHITE : BLACK;
            squares[colour][count[colour]] = static_cast<unsigned>(to_index(m.square));
            pieces[colour][count[colour]++] = piece_of_type[type_index[m.code]];
        }
        // Gaviota takes no counts: each list is read up to its end mark, so both the squares and
        // the pieces must be closed, even behind a lone king.
        for (int c = WHITE; c <= BLACK; c++) {
            squares[c][count[c]] = tb_NOSQUARE;
            pieces[c][count[c]] = tb_NOPIECE;
        }
        unsigned info = 0, plies = 0;
        // The hard probe reads the table from disk when the cache lacks it, so a false result does
        // not merely mean that the block was not cached yet.
        bool ok = tb_probe_hard(static_cast<unsigned>(p.turn), tb_NOSQUARE, tb_NOCASTLE,
                                squares[WHITE].data(), squares[BLACK].data(), pieces[WHITE].data(),
                                pieces[BLACK].data(), &info, &plies);
        // Stays empty when the probe fails or reports neither a draw nor a mate, which matches the
        // binding's missing value.
        std::optional<int> value;
        if (ok && info == tb_DRAW) value = 0;
        if (ok && (info == tb_WMATE || info == tb_BMATE)) {
            bool mover_wins = (info == tb_WMATE) == (p.turn == WHITE);
            // Gaviota names the winning colour, the engine wants the view of the side to move.
            // White to move and mating in 1 ply gives 30000 - 1 = 29999; Black to move and already
            // mated gives -(30000 - 0) = -30000.
            value = (mover_wins ? 1 : -1) * (30000 - static_cast<int>(plies));
        }
        values.push_back(value);
    }
    // Undone in the reverse order of the set-up, so that a bitbase library loaded afterwards can
    // initialize Gaviota itself.
    tbcache_done();
    tb_done();
    tbpaths_done(paths);
    return values;
}

// Random placements (legal or not) of every material the Debian tables cover,
// for either colour, and of one they do not.
std::vector<position> random_positions(int per_material) {
    // The men added to the two kings. The last entry, queen against rook, is the material without
    // a table.
    const std::vector<std::vector<int>> materials = {
        {W_QUEEN}, {B_QUEEN},  {W_ROOK},   {B_ROOK},          {W_PAWN},
        {B_PAWN},  {W_BISHOP}, {B_KNIGHT}, {W_QUEEN, B_ROOK},
    };
    // The seed is fixed and the standard defines the output of mt19937, so a failing position
    // number means the same position on every run.
    std::mt19937 random(20240607);
    std::vector<position> positions;
    for (const std::vector<int>& extra : materials) {
        for (int n = 0; n < per_material; n++) {
            std::vector<int> codes = {W_KING, B_KING};
            codes.insert(codes.end(), extra.begin(), extra.end());
            position p{static_cast<int>(random() % 2), {}};
            std::vector<int> used;
            for (int code : codes) {
                int sq;
                // Draws again until the square is free. Two men never share a square, but kings
                // may touch and pawns may stand on the first or last rank.
                do sq = to_square(static_cast<int>(random() % 64));
                while (std::find(used.begin(), used.end(), sq) != used.end());
                used.push_back(sq);
                p.men.push_back({code, sq});
            }
            positions.push_back(p);
        }
    }
    return positions;
}

// Gives access to the recording library's own variables. The reference stays valid only while the
// binding keeps that library loaded, so it must be fetched again after every load.
fake_egbb_record& fake_state() {
    // The binding's library is already open, so this finds the same instance.
    void* library = platform_library_open((recording_dir + EGBB_LIBRARY_FILE).c_str());
    EXPECT_NE(library, nullptr);
    auto* state =
        static_cast<fake_egbb_record*>(platform_library_symbol(library, FAKE_EGBB_STATE_EXPORT));
    // Gives back only the reference taken here; the binding's own one keeps the library, and with
    // it the state, in memory.
    platform_library_close(library);
    return *state;
}

struct Bitbases : ::testing::Test {
    static void SetUpTestSuite() { static_tables_build(); }
    // A failed load leaves no library open: the next test starts from nothing.
    void TearDown() override { EXPECT_FALSE(bitbases_load(missing_dir.c_str(), CACHE_BYTES)); }
};

// Qb7 is mate, supported by the king on a6, so the value is 30000 - 1 = 29999.
const position kqk_white_mates_in_one = {WHITE, {{W_KING, A6}, {W_QUEEN, B1}, {B_KING, A8}}};

} // namespace

TEST_F(Bitbases, LoadHandsTheFolderTheCacheAndOptionOne) {
    ASSERT_TRUE(bitbases_load(recording_dir.c_str(), 12345678));
    fake_egbb_record& state = fake_state();
    // Exactly one call also shows that the library was freshly loaded, with no count left over
    // from an earlier test.
    EXPECT_EQ(state.load_calls, 1);
    EXPECT_EQ(std::string(state.path), recording_dir);
    EXPECT_EQ(state.cache_size, 12345678);
    EXPECT_EQ(state.load_options, 1);
}

TEST_F(Bitbases, ProbeArgumentsFollowTheListsAndPieceCodes) {
    struct row {
        position p;
        // Side to move, White's king, Black's king, then three pairs of piece code and square.
        // Squares run from a1 = 0 to h8 = 63, and an unused pair is 0, 0.
        std::array<int, 9> args;
    };
    // The first row reads: White to move (0), kings on e1 (4) and e8 (60), a white queen (2) on d1
    // (3). In the fourth row the bishop comes before the rook because it was listed first, and
    // both precede Black's queen although Black is to move.
    const row rows[] = {
        {{WHITE, {{W_KING, E1}, {W_QUEEN, D1}, {B_KING, E8}}}, {0, 4, 60, 2, 3, 0, 0, 0, 0}},
        {{BLACK, {{B_ROOK, H1}, {W_KING, C3}, {B_KING, A8}}}, {1, 18, 56, 9, 7, 0, 0, 0, 0}},
        // White's pieces, White's pawns, Black's pieces, Black's pawns.
        {{WHITE, {{B_PAWN, H7}, {W_PAWN, A2}, {W_KING, G1}, {W_KNIGHT, B1}, {B_KING, G8}}},
         {0, 6, 62, 5, 1, 6, 8, 12, 55}},
        {{BLACK, {{W_BISHOP, C1}, {W_ROOK, A1}, {B_QUEEN, D8}, {W_KING, E1}, {B_KING, E8}}},
         {1, 4, 60, 4, 2, 3, 0, 8, 59}},
        {{WHITE, {{B_KNIGHT, F6}, {B_BISHOP, C8}, {W_KING, H1}, {B_KING, A8}}},
         {0, 7, 56, 11, 45, 10, 58, 0, 0}},
        {{BLACK, {{W_KING, D4}, {B_KING, F5}}}, {1, 27, 37, 0, 0, 0, 0, 0, 0}},
    };
    ASSERT_TRUE(bitbases_load(recording_dir.c_str(), CACHE_BYTES));
    fake_egbb_record& state = fake_state();
    // The same negative value must come back for either side to move, which shows that the binding
    // does not turn the sign round.
    state.probe_result = -29990;
    for (const row& r : rows) {
        int calls = state.probe_calls;
        EXPECT_EQ(probe(r.p), -29990);
        // One more call and no other: the value came from the library, and the arguments read
        // below belong to this probe.
        ASSERT_EQ(state.probe_calls, calls + 1);
        std::array<int, 9> args;
        std::copy(state.probe_args, state.probe_args + 9, args.begin());
        EXPECT_EQ(args, r.args);
    }
}

TEST_F(Bitbases, NotFoundAndMoreThanFiveMenGiveNoValue) {
    ASSERT_TRUE(bitbases_load(recording_dir.c_str(), CACHE_BYTES));
    fake_egbb_record& state = fake_state();
    // The library's special value has to become "no value", while its 0 below must remain a draw.
    state.probe_result = EGBB_NOT_FOUND;
    EXPECT_EQ(probe(kqk_white_mates_in_one), std::nullopt);
    state.probe_result = 0;
    EXPECT_EQ(probe(kqk_white_mates_in_one), 0);

    int calls = state.probe_calls;
    // Two kings and four other men would need four pairs.
    position six_men = {
        WHITE,
        {{W_KING, E1}, {W_QUEEN, D1}, {W_ROOK, A1}, {W_PAWN, A2}, {B_KING, E8}, {B_PAWN, H7}}};
    EXPECT_EQ(probe(six_men), std::nullopt);
    EXPECT_EQ(state.probe_calls, calls); // never asked: only three pairs to fill
}

// The probe has no room for castling rights or an en-passant square, and tables
// assume neither: such a position is searched, not probed.
TEST_F(Bitbases, CastlingRightsOrEnPassantAreNotProbed) {
    ASSERT_TRUE(bitbases_load(recording_dir.c_str(), CACHE_BYTES));
    fake_egbb_record& state = fake_state();
    state.probe_result = 0;
    board_rec rook_castles = board_of({WHITE, {{W_KING, E1}, {W_ROOK, H1}, {B_KING, E8}}});
    rook_castles.castle_flags = CASTLE_WHITE_SHORT;
    // After e7-e5, White's d5 pawn may take en passant.
    board_rec en_passant =
        board_of({WHITE, {{W_KING, E1}, {W_PAWN, D5}, {B_PAWN, E5}, {B_KING, E8}}});
    en_passant.en_passant_square = E6;
    // A mark that must survive: a refused probe leaves the caller's value untouched.
    int value = 7;
    int calls = state.probe_calls;
    EXPECT_FALSE(bitbases_probe(rook_castles, &value));
    EXPECT_FALSE(bitbases_probe(en_passant, &value));
    EXPECT_EQ(state.probe_calls, calls);
    EXPECT_EQ(value, 7);
    // The same two boards are probed once the right and the square are cleared, so nothing else
    // about them caused the refusal.
    rook_castles.castle_flags = 0;
    en_passant.en_passant_square = 0;
    EXPECT_TRUE(bitbases_probe(rook_castles, &value));
    EXPECT_TRUE(bitbases_probe(en_passant, &value));
    EXPECT_EQ(state.probe_calls, calls + 2);
}

TEST_F(Bitbases, FailedLoadsLeaveNoLibraryOpen) {
    struct row {
        const char* what;
        std::string path;
    };
    const row rows[] = {
        {"no library there", missing_dir},
        {"the library's file, not its folder", recording_dir + EGBB_LIBRARY_FILE},
        {"library without load_egbb_5men", fake_dir + "missing_load/"},
        {"library without probe_egbb_5men", fake_dir + "missing_probe/"},
        {"name longer than the buffer", "/" + std::string(400, 'x') + "/"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        // A working library is loaded first, so that the failing load has something to let go of.
        ASSERT_TRUE(bitbases_load(recording_dir.c_str(), CACHE_BYTES));
        // If the earlier library were still in use, the probe below would return this 7 instead of
        // no value.
        fake_state().probe_result = 7;
        EXPECT_FALSE(bitbases_load(r.path.c_str(), CACHE_BYTES));
        EXPECT_EQ(probe(kqk_white_mates_in_one), std::nullopt);
        // Loaded again, the earlier library starts afresh: it had been unloaded.
        ASSERT_TRUE(bitbases_load(recording_dir.c_str(), CACHE_BYTES));
        EXPECT_EQ(fake_state().load_calls, 1);
    }
}

namespace {

// A link where the system lets anybody make one; a copy on Windows.
void place_library(const std::string& library, const std::string& where) {
#ifdef _WIN32
    std::filesystem::copy_file(library, where);
#else
    std::filesystem::create_symlink(library, where);
#endif
}

} // namespace

TEST_F(Bitbases, TheLibraryNameMayFillTheBufferToTheLastByte) {
    namespace fs = std::filesystem;
    fs::path base = temp_path("egbb");
    // Clears what an interrupted run may have left, since creating a link or copy over an existing
    // file would fail.
    fs::remove_all(base);
    fs::create_directories(base);
    // sizeof counts the terminating zero of the name, which is taken off here.
    int name_length = static_cast<int>(sizeof EGBB_LIBRARY_FILE) - 1;
    struct row {
        int path_length;
        bool loads;
    };
    // Folder and file name together come to BITBASE_NAME_SIZE - 1 characters in the first row,
    // which with the terminating zero fills the buffer exactly. The second row is one character
    // longer and must be refused.
    for (const row& r : {row{BITBASE_NAME_SIZE - 1 - name_length, true},
                         row{BITBASE_NAME_SIZE - name_length, false}}) {
        std::string prefix = base.string() + "/";
        // Pads the folder name with 'd' to the wanted length, the final slash included. The
        // temporary path must be short enough to leave room, as the subtraction is unsigned.
        std::string path = prefix + std::string(r.path_length - prefix.size() - 1, 'd') + "/";
        ASSERT_EQ(static_cast<int>(path.size()), r.path_length);
        fs::create_directory(path);
        std::string library = recording_dir + EGBB_LIBRARY_FILE;
        place_library(library, path + EGBB_LIBRARY_FILE);
        // What a name cut to the buffer would open instead.
        std::string cut = (path + EGBB_LIBRARY_FILE).substr(0, BITBASE_NAME_SIZE - 1);
        // In the first row the cut name is the whole name and exists already. In the second it
        // lacks the last letter, and a library is put there so that a load that silently shortened
        // the name would succeed and be noticed.
        if (!fs::exists(cut)) place_library(library, cut);
        EXPECT_EQ(bitbases_load(path.c_str(), CACHE_BYTES), r.loads) << r.path_length;
    }
    // Removes links, not the library they point to. The last load failed, so no file in here is
    // still held open.
    fs::remove_all(base);
}

// A folder named in any language holds a working library and its tables: the
// engine opens the library, and the library lists the folder and opens the
// table, by a name in UTF-8 (and on Windows by one in the ANSI code page).
TEST_F(Bitbases, LibraryAndTablesLoadFromAFolderNamedInAnyLanguage) {
    namespace fs = std::filesystem;
    std::vector<std::string> folders = {temp_path("egbb-") + non_ascii_letters() + "/"};
#ifdef _WIN32
    if (!ansi_jose().empty()) folders.push_back(temp_path("egbb-ansi-") + ansi_jose() + "/");
#endif
    for (const std::string& folder : folders) {
        SCOPED_TRACE(folder);
        // The same folder in two forms: this path for the file system calls of the test, the plain
        // string for the engine, whose handling of the name is being tested.
        fs::path where = platform_file_path(folder.c_str());
        fs::remove_all(where);
        ASSERT_TRUE(fs::create_directories(where));
        fs::copy_file(egbb_dir + EGBB_LIBRARY_FILE, where / EGBB_LIBRARY_FILE);
        // Only this table is copied, so the answer below must come from the new folder.
        fs::copy_file(gaviota_tables + "kqk.gtb.cp4", where / "kqk.gtb.cp4");
        ASSERT_TRUE(bitbases_load(folder.c_str(), CACHE_BYTES));
        EXPECT_EQ(probe(kqk_white_mates_in_one), 29999);
        ASSERT_FALSE(bitbases_load(missing_dir.c_str(), CACHE_BYTES)); // lets go of the folder
        fs::remove_all(where);
    }
}

TEST_F(Bitbases, KnownPositionsThroughTheBinding) {
    struct row {
        const char* what;
        position p;
        std::optional<int> value;
    };
    // Values are from the view of the side to move, so the colour-swapped mate in one is also
    // 29999. A stalemate is a draw with value 0, whereas an illegal position or a material without
    // a table has no value at all.
    const row rows[] = {
        {"KQK, mate in one", kqk_white_mates_in_one, 29999},
        {"KQK, the mover is mated", {BLACK, {{W_KING, A6}, {W_QUEEN, B7}, {B_KING, A8}}}, -30000},
        {"KQK, stalemate", {BLACK, {{W_KING, A6}, {W_QUEEN, B1}, {B_KING, A8}}}, 0},
        {"KQK, Black mates in one", {BLACK, {{B_KING, A6}, {B_QUEEN, B1}, {W_KING, A8}}}, 29999},
        {"KRK, mate in one", {WHITE, {{W_KING, B6}, {W_ROOK, H7}, {B_KING, A8}}}, 29999},
        {"KPK, king in front of a rook pawn",
         {WHITE, {{W_KING, C2}, {W_PAWN, A4}, {B_KING, A8}}},
         0},
        {"KBK", {WHITE, {{W_KING, E1}, {W_BISHOP, C1}, {B_KING, E8}}}, 0},
        {"KQK, the side not to move is in check",
         {WHITE, {{W_KING, A6}, {W_QUEEN, B7}, {B_KING, A8}}},
         std::nullopt},
        {"KPK, pawn on the first rank",
         {WHITE, {{W_KING, E1}, {W_PAWN, A1}, {B_KING, E8}}},
         std::nullopt},
        {"KQKR, no table",
         {WHITE, {{W_KING, E1}, {W_QUEEN, D1}, {B_KING, E8}, {B_ROOK, A8}}},
         std::nullopt},
    };
    ASSERT_TRUE(bitbases_load(egbb_dir.c_str(), CACHE_BYTES));
    for (const row& r : rows) EXPECT_EQ(probe(r.p), r.value) << r.what;

    // King on the sixth in front of its pawn wins whoever moves.
    for (int turn : {WHITE, BLACK}) {
        std::optional<int> v = probe({turn, {{W_KING, E6}, {W_PAWN, E5}, {B_KING, E8}}});
        ASSERT_TRUE(v.has_value());
        // A win in n plies is worth 30000 - n, so more than 29744 means a mate within 255 plies.
        // With Black to move the value is that of the loser and is negated first.
        EXPECT_GT(turn == WHITE ? *v : -*v, 29744) << "turn " << turn;
    }
}

TEST_F(Bitbases, RandomPositionsAgreeWithGaviota) {
    std::vector<position> positions = random_positions(400);
    // Has to come before the load: the library and this process may share one Gaviota, which
    // cannot be set up twice at once.
    std::vector<std::optional<int>> expected = gaviota_values(positions);
    ASSERT_TRUE(bitbases_load(egbb_dir.c_str(), CACHE_BYTES));
    int wins = 0, losses = 0, draws = 0, none = 0;
    for (size_t i = 0; i < positions.size(); i++) {
        std::optional<int> v = probe(positions[i]);
        EXPECT_EQ(v, expected[i]) << "position " << i;
        if (!v)
            none++;
        else if (*v > 0)
            wins++;
        else if (*v < 0)
            losses++;
        else
            draws++;
    }
    // Every kind of answer was compared, not just "no result".
    EXPECT_GT(wins, 100);
    EXPECT_GT(losses, 100);
    EXPECT_GT(draws, 100);
    // The 400 positions of queen against rook alone give exactly 400 without a value, so a higher
    // count shows that illegal placements were compared too.
    EXPECT_GT(none, 400);
}

TEST_F(Bitbases, ReloadingSwitchesLibrariesAndCachesCleanly) {
    ASSERT_TRUE(bitbases_load(egbb_dir.c_str(), CACHE_BYTES));
    EXPECT_EQ(probe(kqk_white_mates_in_one), 29999);
    // A cache size of 0 is accepted and must not change the answer.
    ASSERT_TRUE(bitbases_load(egbb_dir.c_str(), 0));
    EXPECT_EQ(probe(kqk_white_mates_in_one), 29999);
    ASSERT_TRUE(bitbases_load(recording_dir.c_str(), CACHE_BYTES));
    // Fetched after the switch, because the recording library has only just been loaded.
    fake_state().probe_result = 5;
    EXPECT_EQ(probe(kqk_white_mates_in_one), 5);
    // From the recording library back to the real one, now with 64 MiB of cache.
    ASSERT_TRUE(bitbases_load(egbb_dir.c_str(), 64 << 20));
    EXPECT_EQ(probe(kqk_white_mates_in_one), 29999);
}

// The library called directly, as the engine's binding never would.
struct BitbaseLibrary : Bitbases {
    // Owned by the fixture. A test that closes it early sets it to null, so that TearDown does not
    // close the same handle twice.
    void* library = nullptr;
    egbb_load_function load = nullptr;
    egbb_probe_function probe_raw = nullptr;

    void SetUp() override {
        library = platform_library_open((egbb_dir + EGBB_LIBRARY_FILE).c_str());
        ASSERT_NE(library, nullptr);
        load = reinterpret_cast<egbb_load_function>(
            platform_library_symbol(library, EGBB_LOAD_EXPORT));
        probe_raw = reinterpret_cast<egbb_probe_function>(
            platform_library_symbol(library, EGBB_PROBE_EXPORT));
        ASSERT_NE(load, nullptr);
        ASSERT_NE(probe_raw, nullptr);
    }
    // Replaces the unloading of the base fixture: these tests never load through the binding, so
    // only their own handle needs closing.
    void TearDown() override { platform_library_close(library); }
    int load_from(const std::string& path, int cache) {
        // The copy gives the library a writable buffer and leaves the caller's string alone.
        std::string text = path;
        return load(text.data(), cache, EGBB_LOAD_OPTION);
    }
    int probe_args(const std::array<int, 9>& a) {
        return probe_raw(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8]);
    }
};

// White Ka6, Qb1, Black Ka8, White to move: mate in one.
const std::array<int, 9> mate_in_one = {0, 40, 56, 2, 1, 0, 0, 0, 0};

TEST_F(BitbaseLibrary, LoadsAgainAndAgainAndReleasesGaviotaWhenUnloaded) {
    EXPECT_EQ(probe_args(mate_in_one), EGBB_NOT_FOUND); // nothing loaded yet
    EXPECT_EQ(load_from(gaviota_tables, CACHE_BYTES), 1);
    EXPECT_EQ(probe_args(mate_in_one), 29999);
    // A failed load also drops the tables that were in use, so the next probe finds nothing.
    EXPECT_EQ(load_from(missing_dir, CACHE_BYTES), 0);
    EXPECT_EQ(probe_args(mate_in_one), EGBB_NOT_FOUND);
    EXPECT_EQ(load_from(egbb_dir, 0), 1);
    EXPECT_EQ(probe_args(mate_in_one), 29999);
#ifdef _WIN32
    // The DLL carries its own copy of Gaviota, which this process cannot see.
    platform_library_close(library);
    library = nullptr;
#else
    // Here the library and the test use the same Gaviota, so its state can be watched from
    // outside: running while the library is loaded, shut down once it is unloaded.
    EXPECT_TRUE(tb_is_initialized());
    platform_library_close(library);
    library = nullptr;
    EXPECT_FALSE(tb_is_initialized());
#endif
}

TEST_F(BitbaseLibrary, ArgumentsOutsideTheCodesHaveNoAnswer) {
    struct row {
        const char* what;
        std::array<int, 9> args;
    };
    // Each row departs from mate_in_one in a single point, so the refusal can only be due to that
    // argument.
    const row rows[] = {
        {"player 2", {2, 40, 56, 2, 1, 0, 0, 0, 0}},
        {"player -1", {-1, 40, 56, 2, 1, 0, 0, 0, 0}},
        {"white king off the board", {0, 64, 56, 2, 1, 0, 0, 0, 0}},
        {"black king off the board", {0, 40, -1, 2, 1, 0, 0, 0, 0}},
        {"kings on one square", {0, 40, 40, 2, 1, 0, 0, 0, 0}},
        {"a king as a pair", {0, 40, 56, 1, 1, 0, 0, 0, 0}},
        {"a black king as a pair", {0, 40, 56, 7, 1, 0, 0, 0, 0}},
        {"code 13", {0, 40, 56, 13, 1, 0, 0, 0, 0}},
        {"negative code", {0, 40, 56, -2, 1, 0, 0, 0, 0}},
        {"piece off the board", {0, 40, 56, 2, 64, 0, 0, 0, 0}},
        {"piece on a king", {0, 40, 56, 2, 56, 0, 0, 0, 0}},
        {"two pieces on one square", {0, 40, 56, 2, 1, 9, 1, 0, 0}},
    };
    ASSERT_EQ(load_from(egbb_dir, CACHE_BYTES), 1);
    // A valid probe comes first; without it, a library with no tables would pass every row below.
    EXPECT_EQ(probe_args(mate_in_one), 29999);
    // Code 0 marks a pair as empty, and its square is then ignored, even when it is 99 or -5.
    EXPECT_EQ(probe_args({0, 40, 56, 2, 1, 0, 99, 0, -5}), 29999) << "empty pairs' squares count";
    for (const row& r : rows) EXPECT_EQ(probe_args(r.args), EGBB_NOT_FOUND) << r.what;
}

// The load lists the folder: a material without a table there has no answer,
// whichever colour holds it, while one with a table answers for both colours.
TEST_F(BitbaseLibrary, OnlyTheMaterialsOfTheFolderAnswer) {
    namespace fs = std::filesystem;
    fs::path folder = temp_path("gtb");
    fs::remove_all(folder);
    fs::create_directories(folder);
    fs::copy_file(gaviota_tables + "kqk.gtb.cp4", folder / "kqk.gtb.cp4");
    // Contains a real table, but the name does not end like that of one, so it must not make KQKR
    // or KRK available.
    fs::copy_file(gaviota_tables + "krk.gtb.cp4", folder / "kqkr.gtb.cp4.part"); // not a table
    struct row {
        const char* what;
        std::array<int, 9> args;
        int value;
    };
    // The second row is mate_in_one with the colours exchanged, answered from the same file. Bare
    // kings are a draw without any table.
    const row rows[] = {
        {"KQK", mate_in_one, 29999},
        {"KKQ, Black mates in one", {1, 56, 40, 8, 1, 0, 0, 0, 0}, 29999},
        {"bare kings", {0, 4, 60, 0, 0, 0, 0, 0, 0}, 0},
        {"KRK: no table here", {0, 41, 56, 3, 7, 0, 0, 0, 0}, EGBB_NOT_FOUND},
        {"KQKR", {0, 4, 60, 2, 3, 9, 0, 0, 0}, EGBB_NOT_FOUND},
    };
    // The path object has no trailing slash, so it is added here.
    ASSERT_EQ(load_from(folder.string() + "/", CACHE_BYTES), 1);
    for (const row& r : rows) EXPECT_EQ(probe_args(r.args), r.value) << r.what;
    // Loaded again from the full folder, KRK answers.
    ASSERT_EQ(load_from(egbb_dir, CACHE_BYTES), 1);
    // Row 3 is White's king on b6 and rook on h1 against a king on a8: Rh8 is mate, hence 29999.
    // The earlier refusal came from the folder, not from the position.
    EXPECT_EQ(probe_args(rows[3].args), 29999);
    fs::remove_all(folder);
}

TEST_F(Bitbases, ConcurrentProbesGetTheSequentialAnswers) {
    constexpr int THREADS = 8;
    constexpr int ROUNDS = 5;
    std::vector<position> positions = random_positions(100);
    ASSERT_TRUE(bitbases_load(egbb_dir.c_str(), CACHE_BYTES));
    std::vector<std::optional<int>> expected;
    // Answers from a single thread, collected before the others start and only read afterwards.
    for (const position& p : positions) expected.push_back(probe(p));

    // One counter for each thread, so no lock is needed and the checks can be made in the main
    // thread.
    std::vector<int> mismatches(THREADS, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < THREADS; t++) {
        // The thread number is captured by value, because the loop goes on changing t while the
        // thread runs.
        threads.emplace_back([&, t] {
            for (int round = 0; round < ROUNDS; round++)
                for (size_t k = 0; k < positions.size(); k++) {
                    // Shifts the starting point by thread and round, so the threads ask for
                    // different tables at the same moment. Thread 1 in round 2 starts at 97 + 26 =
                    // 123; the remainder wraps round, so each round still visits every position
                    // once.
                    size_t i = (k + 97 * t + 13 * round) % positions.size(); // own order
                    if (probe(positions[i]) != expected[i]) mismatches[t]++;
                }
        });
    }
    // All threads must have ended before their counters are read, and before TearDown unloads the
    // library they are using.
    for (std::thread& thread : threads) thread.join();
    for (int t = 0; t < THREADS; t++) EXPECT_EQ(mismatches[t], 0) << "thread " << t;
}
