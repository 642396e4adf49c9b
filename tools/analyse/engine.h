// A UCI engine in a process of its own, driven as a GUI drives it: "uci",
// the options, "isready", then for every search "ucinewgame", "position" and
// "go" with one limit, and its "info" lines read up to "bestmove". One engine
// runs one search at a time; the analysis runs one engine per job.
//
// The engine is set up so that a search with a node or depth limit gives the
// same result wherever and whenever it runs: "OwnBook" off (the book draws at
// random), the threads asked for (one, unless the user says otherwise), and
// "ucinewgame" before every search, so that no search sees the table of another.
// "UCI_ShowWDL" is switched on where the engine has it.
#pragma once

#include "platform/process.h"

#include <cstdint>
#include <string>
#include <vector>

enum limit_kind { LIMIT_NODES, LIMIT_DEPTH, LIMIT_MOVETIME };

struct search_limit {
    limit_kind kind = LIMIT_NODES;
    int64_t value = 1000000;
};

// "go nodes N", "go depth D" or "go movetime MS".
std::string limit_go_command(const search_limit& limit);

struct engine_session {
    platform_process* process = nullptr;
    std::string path;
    std::string name;          // its "id name"
    std::string error;         // why the last call failed
    bool has_wdl = false;      // announces "UCI_ShowWDL"
    bool has_chess960 = false; // announces "UCI_Chess960"
    int chess960 = 0;          // what "UCI_Chess960" was last set to
    std::vector<char> line;    // room for the line being read
};

struct search_result {
    bool has_score = false;
    bool mate = false; // value counts moves to a mate (negative: the side to move is mated)
    int value = 0;     // centipawns or moves, the side to move's point of view
    bool has_wdl = false;
    int win = 0, draw = 0, loss = 0; // per mille, the side to move's
    int depth = 0;
    std::string best; // "bestmove" in coordinates ("0000" or empty for none)
    // When the first move of the shown line last became the one it ended as.
    int change_depth = 0;
    int64_t change_time_ms = 0;
};

// Starts the engine and sets it up; false with session.error.
bool engine_start(engine_session& session, const std::string& path, int threads);
// One search of the position ("position ..." as the engine reads it) with the
// limit, played as Chess960 or not; false with session.error when the engine
// ends or answers out of protocol.
bool engine_search(engine_session& session, const std::string& position, bool chess960,
                   const search_limit& limit, search_result& result);
// Ends the engine ("quit", end of input) and frees its process.
void engine_stop(engine_session& session);

// The engine beside the running program, or empty when the system does not say.
std::string engine_beside_program();
