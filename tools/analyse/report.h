// The report page of an analysis: one HTML file that needs nothing else (its
// styles inside, no script, no font or image from elsewhere). For each game:
// the players with their accuracy, average loss and marks, the other tags,
// a graph (SVG) of White's expected score over the moves with the marked moves
// as dots, and the moves with their marks, each marked move highlighted and
// telling its loss and the better move. It reads on a desktop and on a phone:
// the graph scales with the page and the moves wrap.
#pragma once

#include "analyse/annotate.h"
#include "analyse/pgn.h"

#include <string>
#include <vector>

// The class of each graph's svg element, for tools that look for the graphs.
constexpr char REPORT_GRAPH_CLASS[] = "graph";

struct report_game {
    const pgn_game* game;          // annotated
    const game_analysis* analysis; // null for a game that could not be read
};

// The page. title names the analysed file, limit the search limit as text
// ("1000000 nodes"), engine the engine's name.
std::string report_page(const std::vector<report_game>& games, const std::string& title,
                        const std::string& engine, const std::string& limit);
