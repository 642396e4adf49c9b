#include "analyse/engine.h"

#include "platform/library.h"
#include "platform/platform.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <vector>

namespace {

// Waits for the answers to "uci" and "isready", and for a search beyond its
// fixed time: long enough for a program that Wine starts in a fresh prefix.
constexpr int ANSWER_TIMEOUT_MS = 120000;
constexpr int QUIT_TIMEOUT_MS = 5000;
constexpr int LINE_SIZE = 65536;
constexpr int START_ATTEMPTS = 2;

bool send(engine_session& s, const std::string& line) {
    std::string text = line + "\n";
    if (platform_process_write(s.process, text.data(), text.size())) return true;
    s.error = "the engine " + s.path + " has ended";
    return false;
}

// The next line, false (with the reason) at the end of the output or on timeout.
bool receive(engine_session& s, std::string& line, int timeout_ms) {
    s.line.resize(LINE_SIZE);
    int r = platform_process_read_line(s.process, s.line.data(), LINE_SIZE, timeout_ms);
    if (r == 1) {
        line = s.line.data();
        return true;
    }
    s.error = r == 0 ? "the engine " + s.path + " has ended"
                     : "the engine " + s.path + " did not answer for " +
                           std::to_string(timeout_ms / 1000) + " s";
    return false;
}

std::vector<std::string> words_of(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

bool starts_with(const std::string& s, const char* prefix) {
    return s.compare(0, std::char_traits<char>::length(prefix), prefix) == 0;
}

// Reads up to the line that equals answer.
bool wait_for(engine_session& s, const char* answer) {
    std::string line;
    do {
        if (!receive(s, line, ANSWER_TIMEOUT_MS)) return false;
    } while (line != answer);
    return true;
}

// The option's name from an "option name NAME type ..." line.
std::string option_name(const std::string& line) {
    size_t type = line.find(" type ");
    const size_t name_at = std::char_traits<char>::length("option name ");
    if (type == std::string::npos || type < name_at) return "";
    return line.substr(name_at, type - name_at);
}

// "uci" up to "uciok", learning the name and the options; false when the
// engine ends before its first line (started again by the caller) or fails.
bool handshake(engine_session& s, bool* silent, bool* has_own_book, bool* has_threads) {
    *silent = false;
    if (!send(s, "uci")) return false;
    bool first = true;
    for (std::string line;;) {
        if (!receive(s, line, ANSWER_TIMEOUT_MS)) {
            *silent = first;
            return false;
        }
        first = false;
        if (line == "uciok") return true;
        if (starts_with(line, "id name ")) s.name = line.substr(8);
        if (!starts_with(line, "option name ")) continue;
        std::string name = option_name(line);
        if (name == "UCI_ShowWDL") s.has_wdl = true;
        if (name == "UCI_Chess960") s.has_chess960 = true;
        if (name == "OwnBook") *has_own_book = true;
        if (name == "Threads") *has_threads = true;
    }
}

// The figures of one "info" line into the result.
// last_time_ms keeps the time of the last line that gave one.
void read_info(const std::string& line, search_result& r, std::string& line_move,
               int64_t& last_time_ms) {
    std::vector<std::string> w = words_of(line);
    int depth = r.depth;
    int64_t time_ms = -1;
    bool score = false, mate = false, wdl = false, first_line = true;
    int value = 0, win = 0, draw = 0, loss = 0;
    std::string pv_move;
    for (size_t i = 1; i < w.size(); i++) {
        const std::string& k = w[i];
        bool has_next = i + 1 < w.size();
        if (k == "multipv" && has_next) {
            first_line = atoi(w[++i].c_str()) == 1;
        } else if (k == "depth" && has_next) {
            depth = atoi(w[++i].c_str());
        } else if (k == "time" && has_next) {
            time_ms = strtoll(w[++i].c_str(), nullptr, 10);
        } else if (k == "score" && i + 2 < w.size() && (w[i + 1] == "cp" || w[i + 1] == "mate")) {
            score = true;
            mate = w[i + 1] == "mate";
            value = atoi(w[i + 2].c_str());
            i += 2;
        } else if (k == "wdl" && i + 3 < w.size()) {
            wdl = true;
            win = atoi(w[i + 1].c_str());
            draw = atoi(w[i + 2].c_str());
            loss = atoi(w[i + 3].c_str());
            i += 3;
        } else if (k == "pv" && has_next) {
            pv_move = w[i + 1];
            break;
        } else if (k == "string") {
            return;
        }
    }
    if (time_ms >= 0) last_time_ms = time_ms;
    if (!first_line || !score) return;
    r.has_score = true;
    r.mate = mate;
    r.value = value;
    r.has_wdl = wdl;
    r.win = win;
    r.draw = draw;
    r.loss = loss;
    r.depth = depth;
    if (!pv_move.empty() && pv_move != line_move) {
        line_move = pv_move;
        r.change_depth = depth;
        r.change_time_ms = last_time_ms;
    }
}

} // namespace

std::string limit_go_command(const search_limit& limit) {
    const char* word = limit.kind == LIMIT_NODES   ? "nodes"
                       : limit.kind == LIMIT_DEPTH ? "depth"
                                                   : "movetime";
    return std::string("go ") + word + " " + std::to_string(limit.value);
}

bool engine_start(engine_session& s, const std::string& path, int threads) {
    s.path = path;
    const char* no_arguments[] = {nullptr};
    bool has_own_book = false, has_threads = false;
    for (int attempt = 1;; attempt++) {
        s.process = platform_process_start(path.c_str(), no_arguments);
        if (s.process == nullptr) {
            s.error = "cannot start the engine " + path + ": " + platform_error_text();
            return false;
        }
        bool silent = false;
        if (handshake(s, &silent, &has_own_book, &has_threads)) break;
        engine_stop(s);
        // Under Wine a program now and then ends before it has run: one that
        // printed nothing at all is started once more.
        if (!silent || attempt == START_ATTEMPTS) return false;
        fprintf(stderr, "ostra-tool: the engine %s ended before its first line; started again\n",
                path.c_str());
    }
    if (has_own_book && !send(s, "setoption name OwnBook value false")) return false;
    if (has_threads && !send(s, "setoption name Threads value " + std::to_string(threads)))
        return false;
    if (s.has_wdl && !send(s, "setoption name UCI_ShowWDL value true")) return false;
    if (!send(s, "isready")) return false;
    return wait_for(s, "readyok");
}

bool engine_search(engine_session& s, const std::string& position, bool chess960,
                   const search_limit& limit, search_result& result) {
    result = search_result();
    if (chess960 != (s.chess960 != 0)) {
        if (!s.has_chess960) {
            s.error = "the engine " + s.path + " does not play Chess960";
            return false;
        }
        if (!send(s, std::string("setoption name UCI_Chess960 value ") +
                         (chess960 ? "true" : "false")))
            return false;
        s.chess960 = chess960;
    }
    if (!send(s, "ucinewgame") || !send(s, "isready") || !wait_for(s, "readyok")) return false;
    if (!send(s, position) || !send(s, limit_go_command(limit))) return false;
    int timeout =
        limit.kind == LIMIT_MOVETIME
            ? static_cast<int>(std::min<int64_t>(limit.value, INT32_MAX / 2)) + ANSWER_TIMEOUT_MS
            : -1;
    std::string line_move;
    int64_t last_time_ms = 0;
    for (std::string line;;) {
        if (!receive(s, line, timeout)) return false;
        if (starts_with(line, "info ")) read_info(line, result, line_move, last_time_ms);
        if (!starts_with(line, "bestmove")) continue;
        std::vector<std::string> w = words_of(line);
        result.best = w.size() > 1 ? w[1] : "";
        // A best move that no shown line led with: it was found at the end.
        if (result.best != line_move) {
            result.change_depth = result.depth;
            result.change_time_ms = last_time_ms;
        }
        return true;
    }
}

void engine_stop(engine_session& s) {
    if (s.process == nullptr) return;
    const char quit[] = "quit\n";
    platform_process_write(s.process, quit, sizeof quit - 1); // it may have ended
    platform_process_finish(s.process, QUIT_TIMEOUT_MS);
    s.process = nullptr;
}

std::string engine_beside_program() {
    char folder[4096];
    if (!platform_program_folder(folder, sizeof folder)) return "";
    return std::string(folder) + "ostra" + platform_program_suffix;
}
