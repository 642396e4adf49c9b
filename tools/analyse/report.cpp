#include "analyse/report.h"

#include <cstdio>

namespace {

// The graph's drawing area in SVG units; it scales with the page.
constexpr int GRAPH_WIDTH = 640;
constexpr int GRAPH_HEIGHT = 180;
constexpr int GRAPH_LABEL_HEIGHT = 22; // the row of move numbers below the plot
constexpr int GRAPH_LABEL_SIZE = 16;
constexpr int GRAPH_DOT_RADIUS = 5;
constexpr int GRAPH_MARGIN = 8;       // around the curve, so that dots at its ends show whole
constexpr int GRAPH_LABEL_EVERY = 10; // moves

const char STYLE[] = R"(
:root { --ink: #1d232b; --muted: #5a6572; --paper: #fbfaf7; --card: #ffffff;
  --line: #d9dde2; --white-share: #eeeae0; --black-share: #2e3f56;
  --inaccuracy: #e6c530; --mistake: #ef8a2b; --blunder: #d6403a; }
* { box-sizing: border-box; }
body { margin: 0; background: var(--paper); color: var(--ink);
  font: 16px/1.45 "DejaVu Sans", "Segoe UI", Helvetica, Arial, sans-serif; }
main { max-width: 980px; margin: 0 auto; padding: 16px; }
header h1 { font-size: 1.5rem; margin: 8px 0 4px; }
header p { margin: 0 0 12px; color: var(--muted); }
.legend span { display: inline-block; margin-right: 14px; white-space: nowrap; }
.swatch { display: inline-block; width: 0.8em; height: 0.8em; border-radius: 50%;
  margin-right: 4px; vertical-align: baseline; }
.game { background: var(--card); border: 1px solid var(--line); border-radius: 10px;
  padding: 16px; margin: 16px 0; }
.game h2 { font-size: 1.2rem; margin: 0 0 4px; overflow-wrap: anywhere; }
.game .result { color: var(--muted); font-weight: normal; white-space: nowrap; }
.players { width: 100%; border-collapse: collapse; margin: 10px 0; font-size: 0.95rem; }
.players th, .players td { text-align: left; padding: 4px 6px; border-bottom: 1px solid var(--line); }
.players td.num, .players th.num { text-align: right; white-space: nowrap; }
.players .name { overflow-wrap: anywhere; }
.players .accuracy { font-weight: bold; }
.side { display: inline-block; width: 0.9em; height: 0.9em; border: 1px solid #8a96a3;
  border-radius: 2px; vertical-align: -1px; margin-right: 6px; }
.side.white { background: #ffffff; } .side.black { background: #1d232b; }
.tags { display: grid; grid-template-columns: repeat(auto-fill, minmax(200px, 1fr));
  gap: 2px 16px; margin: 8px 0 12px; font-size: 0.85rem; color: var(--muted); }
.tags div { overflow-wrap: anywhere; } .tags b { color: var(--ink); font-weight: 600; }
svg.graph { display: block; width: 100%; height: auto; margin: 8px 0;
  border: 1px solid var(--line); border-radius: 6px; }
.moves { line-height: 1.9; overflow-wrap: anywhere; }
.moves .n { color: var(--muted); margin-left: 4px; }
.moves .mv { white-space: nowrap; }
.moves .m { padding: 1px 3px; border-radius: 4px; white-space: nowrap; }
.moves .inaccuracy { background: #f6eab4; }
.moves .mistake { background: #f9cf9f; }
.moves .blunder { background: #f2aaa5; font-weight: bold; }
.moves .best { color: var(--muted); font-size: 0.85em; white-space: nowrap; }
.unread { color: var(--blunder); }
@media (max-width: 600px) {
  main { padding: 8px; } .game { padding: 10px; border-radius: 8px; }
  .players { font-size: 0.85rem; } .players th, .players td { padding: 3px 3px; }
  .players .hide-narrow { display: none; }
}
)";

std::string escaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

std::string fixed(double value, int decimals) {
    char text[32];
    snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

std::string tag_or(const pgn_game& game, const char* name, const char* fallback) {
    const std::string* v = pgn_tag_value(game, name);
    return v != nullptr && !v->empty() && *v != "?" ? *v : fallback;
}

const char* mark_class(int mark) {
    switch (mark) {
    case NAG_INACCURACY:
        return "inaccuracy";
    case NAG_MISTAKE:
        return "mistake";
    case NAG_BLUNDER:
        return "blunder";
    default:
        return "";
    }
}

const char* mark_sign(int mark) {
    switch (mark) {
    case NAG_INACCURACY:
        return "?!";
    case NAG_MISTAKE:
        return "?";
    case NAG_BLUNDER:
        return "?\?";
    default:
        return "";
    }
}

int turn_at(const pgn_game& game, size_t position) {
    return (game.first_turn + static_cast<int>(position % 2)) % 2;
}

// White's expected score in the position, 0 to 1.
double white_score(const pgn_game& game, const game_analysis& a, size_t position) {
    double e = expected_score(a.evals[position]);
    return turn_at(game, position) == WHITE ? e : 1.0 - e;
}

std::string point(double x, double y) { return fixed(x, 1) + "," + fixed(y, 1) + " "; }

// White's expected score over the positions: White's share light from below,
// Black's dark from above, the even line, the marked moves as dots.
std::string graph(const pgn_game& game, const game_analysis& a) {
    size_t plies = game.moves.size();
    double step = static_cast<double>(GRAPH_WIDTH - 2 * GRAPH_MARGIN) /
                  static_cast<double>(plies > 0 ? plies : 1);
    auto x_of = [step](size_t position) {
        return GRAPH_MARGIN + static_cast<double>(position) * step;
    };
    auto y_of = [](double score) {
        return GRAPH_MARGIN + (1.0 - score) * (GRAPH_HEIGHT - 2 * GRAPH_MARGIN);
    };
    std::string svg = "<svg class=\"" + std::string(REPORT_GRAPH_CLASS) + "\" viewBox=\"0 0 " +
                      std::to_string(GRAPH_WIDTH) + " " +
                      std::to_string(GRAPH_HEIGHT + GRAPH_LABEL_HEIGHT) +
                      "\" role=\"img\" aria-label=\"White's expected score over the moves\">";
    svg += "<rect width=\"" + std::to_string(GRAPH_WIDTH) + "\" height=\"" +
           std::to_string(GRAPH_HEIGHT) + "\" fill=\"#2e3f56\"/>";
    std::string area = point(0, GRAPH_HEIGHT) + point(0, y_of(white_score(game, a, 0)));
    for (size_t p = 0; p <= plies; p++) area += point(x_of(p), y_of(white_score(game, a, p)));
    area +=
        point(GRAPH_WIDTH, y_of(white_score(game, a, plies))) + point(GRAPH_WIDTH, GRAPH_HEIGHT);
    svg += "<polygon points=\"" + area + "\" fill=\"#eeeae0\"/>";
    svg += "<line x1=\"0\" y1=\"" + std::to_string(GRAPH_HEIGHT / 2) + "\" x2=\"" +
           std::to_string(GRAPH_WIDTH) + "\" y2=\"" + std::to_string(GRAPH_HEIGHT / 2) +
           "\" stroke=\"#8a96a3\" stroke-width=\"1\" stroke-dasharray=\"4 4\"/>";
    // Move numbers below the plot.
    for (size_t p = 0; p < plies; p++) {
        int index = static_cast<int>(p) + (game.first_turn == BLACK ? 1 : 0);
        int number = game.first_move_number + index / 2;
        if (index % 2 != 0 || number % GRAPH_LABEL_EVERY != 0) continue;
        svg += "<text x=\"" + fixed(x_of(p), 1) + "\" y=\"" +
               std::to_string(GRAPH_HEIGHT + GRAPH_LABEL_HEIGHT - 5) + "\" font-size=\"" +
               std::to_string(GRAPH_LABEL_SIZE) + "\" fill=\"#5a6572\" text-anchor=\"middle\">" +
               std::to_string(number) + "</text>";
    }
    static const char* const dot_colours[] = {"", "", "#ef8a2b", "", "#d6403a", "", "#e6c530"};
    for (size_t i = 0; i < plies; i++) {
        int mark = a.marks[i];
        if (mark == 0) continue;
        svg += "<circle cx=\"" + fixed(x_of(i + 1), 1) + "\" cy=\"" +
               fixed(y_of(white_score(game, a, i + 1)), 1) + "\" r=\"" +
               std::to_string(GRAPH_DOT_RADIUS) + "\" fill=\"" + dot_colours[mark] +
               "\" stroke=\"#ffffff\" stroke-width=\"1.5\"><title>" +
               escaped(pgn_move_number(game, static_cast<int>(i), true) + " " + game.moves[i].san +
                       mark_sign(mark)) +
               "</title></circle>";
    }
    return svg + "</svg>";
}

std::string player_row(const pgn_game& game, const game_analysis& a, int colour) {
    const player_summary& s = a.players[colour];
    const char* side = colour == WHITE ? "white" : "black";
    std::string row = "<tr><td class=\"name\"><span class=\"side " + std::string(side) +
                      "\"></span>" +
                      escaped(tag_or(game, colour == WHITE ? "White" : "Black",
                                     colour == WHITE ? "White" : "Black")) +
                      "</td>";
    if (s.moves == 0) return row + "<td class=\"num\" colspan=\"5\">no moves</td></tr>";
    row += "<td class=\"num accuracy\">" + fixed(accuracy_of(average_loss(s)), 1) + "</td>";
    row += "<td class=\"num hide-narrow\">" + fixed(average_loss(s), 1) + "</td>";
    row += "<td class=\"num\">" + std::to_string(s.inaccuracies) + "</td>";
    row += "<td class=\"num\">" + std::to_string(s.mistakes) + "</td>";
    row += "<td class=\"num\">" + std::to_string(s.blunders) + "</td></tr>";
    return row;
}

std::string moves_text(const pgn_game& game, const game_analysis& a) {
    std::string out = "<p class=\"moves\">";
    for (size_t i = 0; i < game.moves.size(); i++) {
        // A move number stays on the line of its move.
        std::string number = pgn_move_number(game, static_cast<int>(i), i == 0);
        if (!number.empty()) out += "<span class=\"mv\"><span class=\"n\">" + number + "</span> ";
        int mark = a.marks[i];
        int after = turn_at(game, i + 1);
        std::string title = "eval " + eval_text(a.evals[i + 1], after) + ", loss " +
                            fixed(a.losses[i], 1) + " points";
        if (!a.better[i].empty())
            title += "; better " + a.better[i] + " (" + eval_text(a.evals[i], 1 - after) + ")";
        out += "<span class=\"m";
        if (mark != 0) out += std::string(" ") + mark_class(mark);
        out += "\" title=\"" + escaped(title) + "\">" + escaped(game.moves[i].san) +
               mark_sign(mark) + "</span>";
        if (!number.empty()) out += "</span>";
        if (!a.better[i].empty())
            out += " <span class=\"best\">(" + escaped(a.better[i]) + ")</span>";
        out += " ";
    }
    return out + "<span class=\"n\">" + escaped(game.result) + "</span></p>";
}

// The tags that the heading and the players' table do not show.
std::string tags_grid(const pgn_game& game) {
    static const char* const shown[] = {"White", "Black", "Result"};
    static const char* const summaries[] = {"Accuracy", "AverageLoss", "Inaccuracies", "Mistakes",
                                            "Blunders"};
    std::string out = "<div class=\"tags\">";
    for (const pgn_tag& tag : game.tags) {
        bool skip = false;
        for (const char* name : shown) skip = skip || tag.name == name;
        for (const char* side : {"White", "Black"})
            for (const char* summary : summaries)
                skip = skip || tag.name == std::string(side) + summary;
        if (!skip) out += "<div><b>" + escaped(tag.name) + "</b> " + escaped(tag.value) + "</div>";
    }
    return out + "</div>";
}

std::string game_section(const report_game& r) {
    const pgn_game& game = *r.game;
    std::string out = "<section class=\"game\" id=\"game-" + std::to_string(game.number) + "\">";
    if (r.analysis == nullptr) {
        return out + "<h2>Game " + std::to_string(game.number) +
               "</h2><p class=\"unread\">Not analysed: " + escaped(game.error) + "</p></section>";
    }
    const game_analysis& a = *r.analysis;
    out += "<h2>" + std::to_string(game.number) + ". " + escaped(tag_or(game, "White", "White")) +
           " &ndash; " + escaped(tag_or(game, "Black", "Black")) + " <span class=\"result\">" +
           escaped(game.result) + "</span></h2>";
    out += tags_grid(game);
    out += "<table class=\"players\"><tr><th>Player</th><th class=\"num\">Accuracy</th>"
           "<th class=\"num hide-narrow\">Avg. loss</th><th class=\"num\">?!</th>"
           "<th class=\"num\">?</th><th class=\"num\">?\?</th></tr>";
    out += player_row(game, a, WHITE) + player_row(game, a, BLACK) + "</table>";
    if (!game.moves.empty()) out += graph(game, a);
    out += moves_text(game, a);
    return out + "</section>";
}

} // namespace

std::string report_page(const std::vector<report_game>& games, const std::string& title,
                        const std::string& engine, const std::string& limit) {
    std::string out = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
                      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
                      "<title>Analysis of " +
                      escaped(title) + "</title>\n<style>" + STYLE +
                      "</style>\n</head>\n<body>\n<main>\n";
    out +=
        "<header><h1>Analysis of " + escaped(title) + "</h1><p>" + std::to_string(games.size()) +
        (games.size() == 1 ? " game" : " games") + ", analysed by " + escaped(engine) + " (" +
        escaped(limit) +
        " per position). The graphs show White's expected score (light) against Black's "
        "(dark).</p>"
        "<p class=\"legend\"><span><span class=\"swatch\" style=\"background:#e6c530\"></span>"
        "?! inaccuracy (" +
        fixed(MARK_INACCURACY, 0) +
        " points or more)</span><span><span class=\"swatch\" style=\"background:#ef8a2b\"></span>"
        "? mistake (" +
        fixed(MARK_MISTAKE, 0) +
        ")</span><span><span class=\"swatch\" style=\"background:#d6403a\"></span>?? blunder (" +
        fixed(MARK_BLUNDER, 0) + ")</span></p></header>\n";
    for (const report_game& r : games) out += game_section(r) + "\n";
    return out + "</main>\n</body>\n</html>\n";
}
