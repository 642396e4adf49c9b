// The test-suite runner: "ostra-tool epd FILE". Each line of the file is a
// position (the four FEN fields, perhaps with the two move counters) and its
// operations, "opcode operands;" ("bm Qg6 Rf8;", "am e4;", "id \"WAC.001\";").
// The positions with "bm" or "am" are searched; a position is solved when the
// engine's move is one of its "bm" moves and none of its "am" moves. The moves
// are SAN or coordinates.
#include "analyse/analyse.h"

#include "analyse/annotate.h"
#include "analyse/command_line.h"
#include "analyse/pgn.h"
#include "analyse/pool.h"
#include "analyse/progress.h"
#include "platform/platform.h"

#include <cinttypes>
#include <cstdio>
#include <sstream>

namespace {

constexpr int COLLECT_MS = 100;
constexpr int FEN_FIELDS = 4;

struct epd_position {
    int line = 0;
    std::string id;
    std::string fen; // six fields
    bool chess960 = false;
    std::vector<int> best, avoid;      // the bm and am moves
    std::string best_text, avoid_text; // as the file gives them
};

bool is_number(const std::string& s) {
    return !s.empty() && s.find_first_not_of("0123456789") == std::string::npos;
}

// The operations "opcode operand ...;" after the FEN fields; quoted operands
// keep their blanks and semicolons.
std::vector<std::vector<std::string>> operations_of(const std::string& text) {
    std::vector<std::vector<std::string>> ops(1);
    std::string word;
    bool quoted = false, has_word = false;
    auto end_word = [&] {
        if (has_word) ops.back().push_back(word);
        word.clear();
        has_word = false;
    };
    for (char c : text) {
        if (quoted) {
            if (c == '"')
                quoted = false;
            else
                word += c;
        } else if (c == '"') {
            quoted = has_word = true;
        } else if (c == ';') {
            end_word();
            ops.emplace_back();
        } else if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            end_word();
        } else {
            word += c;
            has_word = true;
        }
    }
    end_word();
    std::vector<std::vector<std::string>> kept;
    for (auto& op : ops)
        if (!op.empty()) kept.push_back(std::move(op));
    return kept;
}

// One line of the file; false with the reason for a position that cannot be
// used. A line without "bm" or "am" gives a position without moves.
bool read_line(const std::string& line, epd_position& p, std::string& why) {
    std::istringstream in(line);
    std::vector<std::string> fields;
    std::string field;
    for (int i = 0; i < FEN_FIELDS && in >> field; i++) fields.push_back(field);
    if (fields.size() < FEN_FIELDS) return why = "fewer than four FEN fields", false;
    std::string rest;
    std::getline(in, rest);
    // Two move counters may follow.
    std::istringstream counters(rest);
    std::string half, full;
    std::string clocks = " 0 1";
    if (counters >> half >> full && is_number(half) && is_number(full)) {
        clocks = " " + half + " " + full;
        std::getline(counters, rest);
    }
    p.fen = fields[0] + " " + fields[1] + " " + fields[2] + " " + fields[3] + clocks;
    board_rec board;
    if (!fen_set_up(board, p.fen, &p.chess960, &why)) return false;
    for (const std::vector<std::string>& op : operations_of(rest)) {
        const std::string& code = op[0];
        if (code == "id" && op.size() > 1) p.id = op[1];
        if (code != "bm" && code != "am") continue;
        for (size_t i = 1; i < op.size(); i++) {
            int move = move_of_san(board, op[i]);
            if (move == MOVE_NONE) return why = code + " " + op[i] + " is no legal move", false;
            (code == "bm" ? p.best : p.avoid).push_back(move);
            std::string& text = code == "bm" ? p.best_text : p.avoid_text;
            text += (text.empty() ? "" : " ") + op[i];
        }
    }
    return true;
}

bool contains(const std::vector<int>& moves, int move) {
    for (int m : moves)
        if (m == move) return true;
    return false;
}

std::string result_line(int number, const epd_position& p, const search_result& r, bool* solved) {
    board_rec board;
    fen_read(board, p.fen, p.chess960, nullptr); // read once already
    int move = legal_move_of_text(board, r.best);
    std::string found = move == MOVE_NONE ? "none" : san_of_move(board, move);
    *solved =
        move != MOVE_NONE && (p.best.empty() || contains(p.best, move)) && !contains(p.avoid, move);
    std::string line = "position " + std::to_string(number) + " id \"" + p.id + "\"";
    if (!p.best.empty()) line += " bm " + p.best_text;
    if (!p.avoid.empty()) line += " am " + p.avoid_text;
    char figures[96];
    snprintf(figures, sizeof figures, " depth %d time_ms %" PRId64, r.change_depth,
             r.change_time_ms);
    return line + " found " + found + (*solved ? " solved" : " unsolved") + figures;
}

} // namespace

int epd_command(int argc, char** argv) {
    command_options o;
    if (int status = read_options(argc, argv, false, o)) return status;
    std::string text;
    if (!read_file(o.input, text)) {
        fprintf(stderr, "ostra-tool: cannot read %s: %s\n", o.input.c_str(), platform_error_text());
        return 1;
    }
    std::vector<epd_position> positions;
    std::istringstream lines(text);
    int number = 0;
    for (std::string line; std::getline(lines, line);) {
        number++;
        if (line.find_first_not_of(" \t\r") == std::string::npos || line[0] == '#') continue;
        epd_position p;
        p.line = number;
        std::string why;
        if (!read_line(line, p, why)) {
            fprintf(stderr, "ostra-tool: line %d skipped: %s\n", number, why.c_str());
            continue;
        }
        if (!p.best.empty() || !p.avoid.empty()) positions.push_back(std::move(p));
    }
    progress_rec progress;
    progress_start(progress, -1, static_cast<int64_t>(positions.size()));
    search_pool pool;
    pool_start(pool, o.pool, static_cast<int>(positions.size()), [&positions](int i) {
        const epd_position& p = positions[static_cast<size_t>(i)];
        return search_task{"position fen " + p.fen, p.chess960};
    });
    std::vector<std::pair<int, search_result>> results;
    std::vector<search_result> found(positions.size());
    std::vector<bool> done(positions.size(), false);
    size_t printed = 0;
    int solved_count = 0;
    while (pool_collect(pool, COLLECT_MS, results)) {
        for (auto& [index, result] : results) {
            found[static_cast<size_t>(index)] = result;
            done[static_cast<size_t>(index)] = true;
            progress.positions_done++;
        }
        results.clear();
        for (; printed < positions.size() && done[printed]; printed++) {
            bool solved = false;
            std::string line = result_line(static_cast<int>(printed) + 1, positions[printed],
                                           found[printed], &solved);
            solved_count += solved;
            progress_hide(progress);
            printf("%s\n", line.c_str());
            fflush(stdout);
        }
        progress_show(progress, false);
    }
    std::string failure = pool_finish(pool);
    progress_end(progress);
    if (!failure.empty()) {
        fprintf(stderr, "ostra-tool: %s\n", failure.c_str());
        return 1;
    }
    printf("solved %d of %d\n", solved_count, static_cast<int>(positions.size()));
    return 0;
}
