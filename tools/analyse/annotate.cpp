#include "analyse/annotate.h"

#include "board/fen.h"
#include "board/movegen.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

const char EVAL_COMMAND[] = "[%eval ";
const char EVAL_NAME[] = "[%eval"; // followed by any blank in what others write

std::string fixed_text(double value, int decimals) {
    char text[32];
    snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

// The comment without its "[%eval ...]" commands (and the blank after each).
std::string without_eval(std::string text) {
    const size_t name_length = sizeof EVAL_NAME - 1;
    for (size_t at = text.find(EVAL_NAME); at != std::string::npos; at = text.find(EVAL_NAME, at)) {
        size_t close = text.find(']', at);
        if (close == std::string::npos) break;
        if (at + name_length >= text.size() ||
            !isspace(static_cast<unsigned char>(text[at + name_length]))) {
            at += name_length; // another command, such as "[%evaluation"
            continue;
        }
        size_t end = close + 1;
        while (end < text.size() && text[end] == ' ') end++;
        text.erase(at, end - at);
    }
    return text;
}

// "[%eval X]" into the first comment after the move, when no variation comes
// before it; otherwise as a comment of its own after the NAGs that lead.
void put_eval(std::vector<pgn_item>& items, const std::string& command) {
    size_t lead = 0;
    while (lead < items.size() && items[lead].kind == PGN_NAG) lead++;
    for (size_t i = lead; i < items.size() && items[i].kind != PGN_VARIATION; i++) {
        if (items[i].kind != PGN_COMMENT) continue;
        std::string rest = without_eval(items[i].text);
        size_t first = rest.find_first_not_of(" \t\r\n");
        items[i].text = first == std::string::npos ? command : command + " " + rest.substr(first);
        return;
    }
    pgn_item comment;
    comment.kind = PGN_COMMENT;
    comment.text = command;
    items.insert(items.begin() + static_cast<long>(lead), comment);
}

// The NAG after the NAGs that lead, unless the move has it already.
void put_nag(std::vector<pgn_item>& items, int nag) {
    size_t lead = 0;
    while (lead < items.size() && items[lead].kind == PGN_NAG) {
        if (items[lead].nag == nag) return;
        lead++;
    }
    pgn_item item;
    item.kind = PGN_NAG;
    item.nag = nag;
    items.insert(items.begin() + static_cast<long>(lead), item);
}

// The variation at the end, unless the move has it already (a game annotated before).
void put_variation(std::vector<pgn_item>& items, const pgn_item& line) {
    for (const pgn_item& item : items)
        if (item.kind == PGN_VARIATION && item.tokens == line.tokens) return;
    items.push_back(line);
}

void count_mark(player_summary& s, int mark) {
    if (mark == NAG_INACCURACY) s.inaccuracies++;
    if (mark == NAG_MISTAKE) s.mistakes++;
    if (mark == NAG_BLUNDER) s.blunders++;
}

void put_summary_tags(pgn_game& game, const player_summary& s, const std::string& colour) {
    if (s.moves == 0) return;
    pgn_set_tag(game, colour + "Accuracy", fixed_text(accuracy_of(average_loss(s)), 1));
    pgn_set_tag(game, colour + "AverageLoss", fixed_text(average_loss(s), 1));
    pgn_set_tag(game, colour + "Inaccuracies", std::to_string(s.inaccuracies));
    pgn_set_tag(game, colour + "Mistakes", std::to_string(s.mistakes));
    pgn_set_tag(game, colour + "Blunders", std::to_string(s.blunders));
}

} // namespace

int legal_move_of_text(board_rec& board, const std::string& text) {
    if (text.empty()) return MOVE_NONE;
    int move = move_from_text(board, text.c_str(), nullptr);
    move_list list;
    generate_legal(list, board);
    for (int i = 0; i < list.size; i++)
        if (list.move[i] == move) return move;
    return MOVE_NONE;
}

position_eval eval_of_mated() {
    position_eval e;
    e.known = true;
    e.mate = true;
    e.loss = PER_MILLE;
    return e;
}

position_eval eval_of_stalemate() {
    position_eval e;
    e.known = true;
    e.draw = PER_MILLE;
    return e;
}

double expected_score(const position_eval& eval) {
    return (eval.win + eval.draw / 2.0) / PER_MILLE;
}

// In whole units of 1/2000 (twice the win chance and the draw chance in per
// mille), so that a loss on a threshold is never a hair below it.
double move_loss(const position_eval& before, const position_eval& after) {
    constexpr int WHOLE = 2 * PER_MILLE;
    constexpr double UNITS_PER_POINT = WHOLE / 100.0;
    int mover_before = 2 * before.win + before.draw;
    int mover_after = WHOLE - (2 * after.win + after.draw);
    int drop = mover_before - mover_after;
    return drop > 0 ? drop / UNITS_PER_POINT : 0.0;
}

int mark_of_loss(double loss) {
    if (loss >= MARK_BLUNDER) return NAG_BLUNDER;
    if (loss >= MARK_MISTAKE) return NAG_MISTAKE;
    if (loss >= MARK_INACCURACY) return NAG_INACCURACY;
    return 0;
}

double accuracy_of(double average_loss) { return 100.0 * std::exp(-average_loss / ACCURACY_SCALE); }

std::string eval_text(const position_eval& eval, int turn) {
    int value = turn == WHITE ? eval.value : -eval.value;
    if (eval.mate) return std::string("#") + std::to_string(value);
    std::string sign = value < 0 ? "-" : "";
    int pawns = std::abs(value) / 100, hundredths = std::abs(value) % 100;
    char text[32];
    snprintf(text, sizeof text, "%s%d.%02d", sign.c_str(), pawns, hundredths);
    return text;
}

game_analysis annotate_game(pgn_game& game, const std::vector<position_eval>& evals) {
    game_analysis a;
    a.evals = evals;
    board_rec board = pgn_board_at(game, 0);
    for (size_t ply = 0; ply < game.moves.size(); ply++) {
        pgn_move& m = game.moves[ply];
        const position_eval& before = evals[ply];
        const position_eval& after = evals[ply + 1];
        int mover = board.turn;
        double loss = move_loss(before, after);
        int best = legal_move_of_text(board, before.best);
        int mark = m.move == best ? 0 : mark_of_loss(loss);
        std::string better;
        if ((mark == NAG_MISTAKE || mark == NAG_BLUNDER) && best != MOVE_NONE) {
            better = san_of_move(board, best);
            pgn_item line;
            line.kind = PGN_VARIATION;
            line.tokens = {"(", pgn_move_number(game, static_cast<int>(ply), true), better,
                           std::string("{") + EVAL_COMMAND + eval_text(before, mover) + "]}", ")"};
            put_variation(m.items, line);
        }
        if (mark != 0) put_nag(m.items, mark);
        undo_rec undo;
        make_move(board, m.move, undo);
        board_trim_history(board);
        put_eval(m.items, EVAL_COMMAND + eval_text(after, board.turn) + "]");
        player_summary& s = a.players[mover];
        s.moves++;
        s.total_loss += loss;
        count_mark(s, mark);
        a.losses.push_back(loss);
        a.marks.push_back(mark);
        a.better.push_back(better);
    }
    // Readers take a Chess960 start only with its variant named.
    if (game.chess960 && pgn_tag_value(game, "Variant") == nullptr)
        pgn_set_tag(game, "Variant", "Chess960");
    put_summary_tags(game, a.players[WHITE], "White");
    put_summary_tags(game, a.players[BLACK], "Black");
    return a;
}
