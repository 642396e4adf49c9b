// The PGN reader and writer of the analysis: the fixture with every form the
// reader takes, games it cannot read, SAN both ways, and the annotated games
// read back by the same reader.
#include "analyse/annotate.h"
#include "analyse/pgn.h"

#include "board_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct PgnTest : BoardTest {};

std::string read_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string forms_text() { return read_bytes(test_data_file("analyse/forms.pgn")); }

std::string value_of(const pgn_game& game, const char* tag) {
    const std::string* v = pgn_tag_value(game, tag);
    return v != nullptr ? *v : "(none)";
}

std::vector<std::string> sans(const pgn_game& game) {
    std::vector<std::string> list;
    for (const pgn_move& m : game.moves) list.push_back(m.san);
    return list;
}

// Every line end of text made CR LF, and no byte-order mark.
std::string with_crlf(const std::string& text) {
    std::string out;
    size_t start = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    for (size_t i = start; i < text.size(); i++) {
        if (text[i] == '\r') continue;
        if (text[i] == '\n') out += '\r';
        out += text[i];
    }
    return out;
}

// Made-up figures for every position of a game: values that swing, chances
// that follow them, the first legal move as the engine's choice, and a
// checkmated end judged as the tool judges it.
std::vector<position_eval> made_up_evals(const pgn_game& game) {
    std::vector<position_eval> evals;
    for (size_t p = 0; p <= game.moves.size(); p++) {
        board_rec board = pgn_board_at(game, static_cast<int>(p));
        move_list list;
        generate_legal(list, board);
        if (list.size == 0) {
            evals.push_back(eval_of_mated());
            continue;
        }
        position_eval e;
        e.known = true;
        e.value = static_cast<int>(p * 37 % 400) - 200;
        e.win = 400 + e.value;
        e.loss = 400 - e.value;
        e.draw = PER_MILLE - e.win - e.loss;
        char text[MOVE_TEXT_SIZE];
        move_text(list.move[0], text, sizeof text);
        e.best = text;
        evals.push_back(e);
    }
    return evals;
}

// The first comment after the move, or "".
std::string first_comment(const pgn_move& m) {
    for (const pgn_item& item : m.items)
        if (item.kind == PGN_COMMENT) return item.text;
    return "";
}

bool has_nag(const pgn_move& m, int nag) {
    for (const pgn_item& item : m.items)
        if (item.kind == PGN_NAG && item.nag == nag) return true;
    return false;
}

} // namespace

TEST_F(PgnTest, FixtureHoldsEveryForm) {
    std::vector<pgn_game> games = pgn_read_games(forms_text());
    struct row {
        const char* event;
        size_t plies;
        const char *first, *last, *result;
        bool chess960;
        int first_move_number, first_turn;
    };
    const row rows[] = {
        {"Club \"Open\" 2024", 22, "e4", "Qc7", "1/2-1/2", false, 1, WHITE},
        {"Promotions", 7, "a8=Q+", "Kg1", "*", false, 1, WHITE},
        {"Black first", 3, "Nf6", "Bb4", "*", false, 23, BLACK},
        {"Chess960 by its variant", 6, "g3", "Nd6", "*", true, 1, WHITE},
        {"Chess960 by its castling field", 3, "g3", "O-O", "*", true, 1, WHITE},
        {"A known blunder", 7, "e4", "Qxf7#", "1-0", false, 1, WHITE},
        {"(none)", 81, "d4", "Qf4", "1-0", false, 1, WHITE},
    };
    ASSERT_EQ(games.size(), std::size(rows));
    for (size_t i = 0; i < games.size(); i++) {
        const pgn_game& g = games[i];
        const row& r = rows[i];
        SCOPED_TRACE(r.event);
        ASSERT_TRUE(pgn_game_is_read(g)) << g.error;
        EXPECT_EQ(g.number, static_cast<int>(i) + 1);
        EXPECT_EQ(value_of(g, "Event"), r.event);
        ASSERT_EQ(g.moves.size(), r.plies);
        EXPECT_EQ(g.moves.front().san, r.first);
        EXPECT_EQ(g.moves.back().san, r.last);
        EXPECT_EQ(g.result, r.result);
        EXPECT_EQ(g.chess960, r.chess960);
        EXPECT_EQ(g.first_move_number, r.first_move_number);
        EXPECT_EQ(g.first_turn, r.first_turn);
    }
    // The tag escapes, and the comments, NAGs and variations of the first game.
    const pgn_game& club = games[0];
    EXPECT_EQ(value_of(club, "Site"), "C:\\Chess\\club");
    ASSERT_EQ(club.prelude.size(), 1u);
    EXPECT_EQ(club.prelude[0].text, "A Ruy Lopez with every kind of comment.");
    EXPECT_EQ(first_comment(club.moves[4]), "the Spanish");
    const pgn_item& line = club.moves[5].items.at(0);
    ASSERT_EQ(line.kind, PGN_VARIATION);
    EXPECT_EQ(std::count(line.tokens.begin(), line.tokens.end(), "("), 2);
    EXPECT_EQ(line.tokens.back(), ")");
    EXPECT_TRUE(has_nag(club.moves[8], NAG_GOOD));         // 5. 0-0 $1
    EXPECT_TRUE(has_nag(club.moves[11], NAG_INTERESTING)); // 6... b5!?
    EXPECT_EQ(club.moves[8].san, "O-O");
    ASSERT_EQ(club.moves[9].items.size(), 1u);
    EXPECT_EQ(club.moves[9].items[0].kind, PGN_LINE_COMMENT);
    EXPECT_EQ(club.moves[9].items[0].text, " a line comment");
    EXPECT_EQ(pgn_move_number(games[2], 0, true), "23...");
    EXPECT_EQ(pgn_move_number(games[2], 1, true), "24.");
    // Every line end CR LF, without the mark: the same games.
    std::vector<pgn_game> again = pgn_read_games(with_crlf(forms_text()));
    ASSERT_EQ(again.size(), games.size());
    for (size_t i = 0; i < games.size(); i++) {
        EXPECT_EQ(sans(again[i]), sans(games[i])) << i;
        EXPECT_EQ(again[i].tags.size(), games[i].tags.size()) << i;
    }
}

TEST_F(PgnTest, GamesThatCannotBeReadKeepTheirTextAndTheRestAreRead) {
    const std::string good = "[Event \"good\"]\n\n1. e4 e5 *";
    struct row {
        const char* text;
        const char* reason;
    };
    const row rows[] = {
        {"[Event \"bad\"]\n\n1. e4 e5 2. Ke3 *", "move 2. Ke3 is not legal here"},
        {"1. Nf3 a6 2. d3 a5 3. Nd2 *", "move 3. Nd2 is not legal here"}, // b1 or f3
        {"[FEN \"8/8/8 w - - 0 1\"]\n\n1. e4 *",
         "the FEN tag cannot be read (board_from_fen(): bad FEN"},
        {"[Variant \"Atomic\"]\n\n1. e4 *", "the variant \"Atomic\" is not chess"},
        {"1. e4 -- 2. d4 *", "a null move in the main line"},
        {"1. e4 ) e5 *", "a \")\" without its \"(\""},
        {"1. e4 e5 ] *", "a stray \"]\""},
        {"[Event \"unquoted]\n\n1. e4 *", "a tag is not of the form"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.text);
        std::vector<pgn_game> games = pgn_read_games(good + "\n\n" + r.text + "\n\n" + good + "\n");
        ASSERT_EQ(games.size(), 3u);
        EXPECT_TRUE(pgn_game_is_read(games[0]));
        EXPECT_TRUE(pgn_game_is_read(games[2]));
        EXPECT_EQ(games[2].number, 3);
        EXPECT_EQ(sans(games[2]), (std::vector<std::string>{"e4", "e5"}));
        const pgn_game& bad = games[1];
        ASSERT_FALSE(pgn_game_is_read(bad));
        EXPECT_EQ(bad.error.rfind(r.reason, 0), 0u) << bad.error;
        EXPECT_EQ(bad.text, r.text);
        EXPECT_EQ(pgn_write_game(bad), std::string(r.text) + "\n\n");
    }
    // Open to the end of the file: a variation, a comment.
    for (const char* tail : {"1. e4 (1. d4 e5", "1. e4 {never closed"}) {
        std::vector<pgn_game> games = pgn_read_games(good + "\n" + tail);
        ASSERT_EQ(games.size(), 2u) << tail;
        EXPECT_FALSE(pgn_game_is_read(games[1])) << tail;
        EXPECT_EQ(games[1].text, tail);
    }
}

TEST_F(PgnTest, SanBothWays) {
    struct row {
        const char* fen;
        const char* move; // coordinates
        const char* san;
        bool chess960;
    };
    const row rows[] = {
        {START_FEN, "g1f3", "Nf3", false},
        {"4k3/8/8/8/8/5N2/8/1N2K3 w - - 0 1", "b1d2", "Nbd2", false},
        {"4k3/8/8/8/8/5N2/8/1N2K3 w - - 0 1", "f3d2", "Nfd2", false},
        {"4k3/8/8/R7/8/8/8/R3K3 w - - 0 1", "a1a3", "R1a3", false},
        {"4k3/8/8/8/8/Q7/8/Q1Q1K3 w - - 0 1", "a1b2", "Qa1b2", false},
        {"r3k3/1P6/8/8/8/8/8/4K3 w - - 0 1", "b7a8q", "bxa8=Q+", false},
        {"r3k3/1P6/8/8/8/8/8/4K3 w - - 0 1", "b7b8n", "b8=N", false},
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6", "exd6", false},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1g1", "O-O", false},
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "e8c8", "O-O-O", false},
        {"bqnbrkrn/pppppppp/8/8/8/8/PPPPPPPP/BQNBRKRN w KQkq - 0 1", "f1g1", "O-O", true},
        {"6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", "a1a8", "Ra8#", false},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(std::string(r.fen) + " " + r.move);
        board_rec board;
        board_from_fen(board, r.fen, r.chess960);
        int move = move_from_text(board, r.move, nullptr);
        EXPECT_EQ(san_of_move(board, move), r.san);
        EXPECT_EQ(move_of_san(board, r.san), move);
    }
    // Forms beyond standard SAN, and texts that name no move or more than one.
    struct lenient {
        const char* fen;
        const char* text;
        const char* move; // "" for none
    };
    const lenient texts[] = {
        {START_FEN, "Ng1-f3", "g1f3"},
        {START_FEN, "e2e4", "e2e4"},
        {START_FEN, "e2-e4", "e2e4"},
        {START_FEN, "Nf3+", "g1f3"},
        {"r3k3/1P6/8/8/8/8/8/4K3 w - - 0 1", "bxa8Q", "b7a8q"},
        {"r3k3/1P6/8/8/8/8/8/4K3 w - - 0 1", "b8=q", "b7b8q"},
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "exd6e.p.", "e5d6"},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "0-0-0", "e1c1"},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1h1", "e1g1"},
        {START_FEN, "Nf4", ""},
        {START_FEN, "O-O", ""},
        {START_FEN, "e5", ""},
        {"4k3/8/8/8/8/5N2/8/1N2K3 w - - 0 1", "Nd2", ""},
        {"r3k3/1P6/8/8/8/8/8/4K3 w - - 0 1", "b8", ""},
        {START_FEN, "", ""},
        {START_FEN, "Xe4", ""},
    };
    for (const lenient& t : texts) {
        SCOPED_TRACE(t.text);
        board_rec board;
        board_from_fen(board, t.fen);
        int expected = *t.move == '\0' ? MOVE_NONE : move_from_text(board, t.move, nullptr);
        EXPECT_EQ(move_of_san(board, t.text), expected);
    }
}

TEST_F(PgnTest, AnnotatedGamesReadBackTheSame) {
    std::vector<pgn_game> games = pgn_read_games(forms_text());
    std::string written;
    std::vector<game_analysis> analyses;
    for (pgn_game& g : games) {
        analyses.push_back(annotate_game(g, made_up_evals(g)));
        written += pgn_write_game(g);
    }
    std::vector<pgn_game> back = pgn_read_games(written);
    ASSERT_EQ(back.size(), games.size());
    for (size_t i = 0; i < games.size(); i++) {
        const pgn_game& g = games[i];
        const pgn_game& b = back[i];
        SCOPED_TRACE(value_of(g, "Event"));
        ASSERT_TRUE(pgn_game_is_read(b)) << b.error;
        ASSERT_EQ(b.moves.size(), g.moves.size());
        ASSERT_EQ(b.tags.size(), g.tags.size());
        for (size_t t = 0; t < g.tags.size(); t++) {
            EXPECT_EQ(b.tags[t].name, g.tags[t].name);
            EXPECT_EQ(b.tags[t].value, g.tags[t].value);
        }
        EXPECT_EQ(b.chess960, g.chess960);
        EXPECT_EQ(b.result, g.result);
        const game_analysis& a = analyses[i];
        for (size_t ply = 0; ply < g.moves.size(); ply++) {
            EXPECT_EQ(b.moves[ply].move, g.moves[ply].move) << ply;
            int turn = (g.first_turn + static_cast<int>(ply) + 1) % 2;
            std::string eval = "[%eval " + eval_text(a.evals[ply + 1], turn) + "]";
            EXPECT_EQ(first_comment(b.moves[ply]).rfind(eval, 0), 0u) << ply;
            if (a.marks[ply] != 0) {
                EXPECT_TRUE(has_nag(b.moves[ply], a.marks[ply])) << ply;
            }
        }
        // A second annotation replaces the values instead of adding to them.
        pgn_game twice = b;
        annotate_game(twice, made_up_evals(twice));
        EXPECT_EQ(pgn_write_game(twice), pgn_write_game(b));
    }
    EXPECT_EQ(value_of(games[4], "Variant"), "Chess960"); // known by its FEN alone
    // Lines stay within the length where words allow.
    std::istringstream lines(written);
    for (std::string line; std::getline(lines, line);)
        if (line.find(' ') != std::string::npos && line[0] != '[') {
            EXPECT_LE(line.size(), static_cast<size_t>(PGN_LINE_LENGTH)) << line;
        }
}
