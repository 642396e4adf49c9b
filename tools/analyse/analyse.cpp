#include "analyse/analyse.h"

#include "analyse/annotate.h"
#include "analyse/command_line.h"
#include "analyse/pgn.h"
#include "analyse/pool.h"
#include "analyse/progress.h"
#include "analyse/report.h"
#include "board/fen.h"
#include "board/movegen.h"
#include "eval/wdl.h"
#include "platform/file_names.h"
#include "platform/platform.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr int COLLECT_MS = 100;
std::string file_name_of(const std::string& path) {
    size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The figures of a search, with the chances from the engine's model where the
// engine does not show them.
position_eval eval_of_result(const search_result& r, int material) {
    position_eval e;
    e.known = true;
    e.mate = r.mate;
    e.value = r.value;
    e.depth = r.depth;
    e.best = r.best == "0000" ? "" : r.best;
    if (r.has_wdl) {
        e.win = r.win;
        e.draw = r.draw;
        e.loss = r.loss;
    } else if (r.mate) {
        (r.value > 0 ? e.win : e.loss) = PER_MILLE;
    } else {
        wdl_rec w = wdl_of(r.value, material);
        e.win = w.win;
        e.draw = w.draw;
        e.loss = w.loss;
    }
    return e;
}

// ---- analyse ----

// A game of the analysis: what its searches need, what they found.
struct game_work {
    pgn_game game;
    std::string position;           // "position startpos" or "position fen ..."
    std::vector<std::string> moves; // the main line in coordinates
    std::vector<int> material;      // per position, for the chances
    std::vector<position_eval> evals;
    int searches = 0; // positions the engine must search
    int searched = 0;
    game_analysis analysis;
};

// The positions of the main line, the last one judged here when it ends the game.
void game_work_set_up(game_work& w) {
    const pgn_game& g = w.game;
    w.position = g.fen.empty() ? "position startpos" : "position fen " + g.fen;
    board_rec board = pgn_board_at(g, 0);
    for (const pgn_move& m : g.moves) {
        char text[MOVE_TEXT_SIZE];
        move_text(m.move, text, sizeof text);
        w.moves.push_back(text);
        w.material.push_back(wdl_material(board));
        undo_rec undo;
        make_move(board, m.move, undo);
        board_trim_history(board);
    }
    w.material.push_back(wdl_material(board));
    w.evals.resize(g.moves.size() + 1);
    if (g.moves.empty()) return; // nothing to judge
    w.searches = static_cast<int>(g.moves.size()) + 1;
    move_list list;
    generate_legal(list, board);
    if (list.size == 0) {
        attack_rec checkers;
        find_checkers(board, checkers);
        w.evals.back() = checkers.count > 0 ? eval_of_mated() : eval_of_stalemate();
        w.searches--;
    }
}

search_task task_of(const game_work& w, int ply) {
    search_task t;
    t.chess960 = w.game.chess960;
    t.position = w.position;
    if (ply > 0) t.position += " moves";
    for (int i = 0; i < ply; i++) t.position += " " + w.moves[static_cast<size_t>(i)];
    return t;
}

struct analysis_run {
    command_options options;
    std::vector<game_work> games;
    std::vector<std::pair<int, int>> searches; // (game, ply) of each search
    FILE* out = nullptr;
    size_t written = 0; // games written so far
    bool write_failed = false;
    progress_rec progress;
};

// Writes the games that are done and have none undone before them.
void write_ready_games(analysis_run& run) {
    while (run.written < run.games.size()) {
        game_work& w = run.games[run.written];
        if (w.searched < w.searches) return;
        if (pgn_game_is_read(w.game)) w.analysis = annotate_game(w.game, w.evals);
        std::string text = pgn_write_game(w.game);
        if (fwrite(text.data(), 1, text.size(), run.out) != text.size() || fflush(run.out) != 0)
            run.write_failed = true;
        run.written++;
        run.progress.games_done++;
    }
}

bool write_report(analysis_run& run, const std::string& engine) {
    std::vector<report_game> games;
    for (const game_work& w : run.games)
        games.push_back({&w.game, pgn_game_is_read(w.game) ? &w.analysis : nullptr});
    std::string page = report_page(games, file_name_of(run.options.input), engine,
                                   limit_text(run.options.pool.limit));
    FILE* file = platform_file_open(run.options.html.c_str(), "wb");
    if (file == nullptr) return false;
    bool ok = fwrite(page.data(), 1, page.size(), file) == page.size();
    return fclose(file) == 0 && ok;
}

// The searches, with the games written as they are done.
std::string run_searches(analysis_run& run, std::string& engine_name) {
    search_pool pool;
    pool_start(pool, run.options.pool, static_cast<int>(run.searches.size()), [&run](int i) {
        const std::pair<int, int>& s = run.searches[static_cast<size_t>(i)];
        return task_of(run.games[static_cast<size_t>(s.first)], s.second);
    });
    std::vector<std::pair<int, search_result>> results;
    std::string failure;
    while (pool_collect(pool, COLLECT_MS, results)) {
        for (auto& [index, result] : results) {
            const std::pair<int, int>& s = run.searches[static_cast<size_t>(index)];
            game_work& w = run.games[static_cast<size_t>(s.first)];
            if (!result.has_score && failure.empty())
                failure = "the engine gave no score in game " + std::to_string(w.game.number);
            w.evals[static_cast<size_t>(s.second)] =
                eval_of_result(result, w.material[static_cast<size_t>(s.second)]);
            w.searched++;
            run.progress.positions_done++;
        }
        results.clear();
        if (failure.empty()) write_ready_games(run);
        if (run.write_failed || !failure.empty()) pool_cancel(pool); // nothing more can be written
        progress_show(run.progress, false);
    }
    std::string error = pool_finish(pool);
    engine_name = pool.engine_name;
    return error.empty() ? failure : error;
}

} // namespace

void shard_range(int games, int shard, int shards, int* first, int* last) {
    *first = static_cast<int>(static_cast<long long>(shard - 1) * games / shards);
    *last = static_cast<int>(static_cast<long long>(shard) * games / shards);
}

int analyse_command(int argc, char** argv) {
    analysis_run run;
    command_options& o = run.options;
    if (int status = read_options(argc, argv, true, o)) return status;
    std::string text;
    if (!read_file(o.input, text)) {
        fprintf(stderr, "ostra-tool: cannot read %s: %s\n", o.input.c_str(), platform_error_text());
        return 1;
    }
    std::vector<pgn_game> all = pgn_read_games(text);
    int first = 0, last = 0;
    shard_range(static_cast<int>(all.size()), o.shard, o.shards, &first, &last);
    for (int g = first; g < last; g++) {
        game_work w;
        w.game = std::move(all[static_cast<size_t>(g)]);
        if (!pgn_game_is_read(w.game))
            fprintf(stderr, "ostra-tool: game %d cannot be read (%s); copied unchanged\n",
                    w.game.number, w.game.error.c_str());
        else
            game_work_set_up(w);
        run.games.push_back(std::move(w));
    }
    for (size_t g = 0; g < run.games.size(); g++)
        for (int ply = 0; ply < run.games[g].searches; ply++)
            run.searches.emplace_back(static_cast<int>(g), ply);
    run.out = stdout;
    if (!o.out.empty()) {
        run.out = platform_file_open(o.out.c_str(), "wb");
        if (run.out == nullptr) {
            fprintf(stderr, "ostra-tool: cannot write %s: %s\n", o.out.c_str(),
                    platform_error_text());
            return 1;
        }
    }
    progress_start(run.progress, static_cast<int>(run.games.size()),
                   static_cast<int64_t>(run.searches.size()));
    write_ready_games(run);
    std::string engine_name;
    std::string failure = run.searches.empty() ? "" : run_searches(run, engine_name);
    progress_end(run.progress);
    if (run.out != stdout && fclose(run.out) != 0) run.write_failed = true;
    if (!failure.empty()) {
        fprintf(stderr, "ostra-tool: %s\n", failure.c_str());
        return 1;
    }
    if (run.write_failed) {
        fprintf(stderr, "ostra-tool: cannot write %s\n",
                o.out.empty() ? "the output" : o.out.c_str());
        return 1;
    }
    if (!o.html.empty() && !write_report(run, engine_name.empty() ? "the engine" : engine_name)) {
        fprintf(stderr, "ostra-tool: cannot write %s: %s\n", o.html.c_str(), platform_error_text());
        return 1;
    }
    return 0;
}
