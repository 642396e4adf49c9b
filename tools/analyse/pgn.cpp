#include "analyse/pgn.h"

#include "board/attack.h"
#include "board/fen.h"
#include "board/movegen.h"
#include "core/services.h"

#include <cctype>
#include <cstring>
#include <stdexcept>

namespace {

// ---- tokens ----

enum token_kind {
    TOKEN_TAG,
    TOKEN_COMMENT,
    TOKEN_LINE_COMMENT,
    TOKEN_OPEN,
    TOKEN_CLOSE,
    TOKEN_NAG,
    TOKEN_RESULT,
    TOKEN_NUMBER,
    TOKEN_SYMBOL,
    TOKEN_BAD,
};

struct token {
    token_kind kind;
    std::string text;  // tag name, comment text, symbol, result; the reason for TOKEN_BAD
    std::string value; // a tag's value
    int nag = 0;
    size_t begin = 0, end = 0; // bytes of the text
};

const char BYTE_ORDER_MARK[] = "\xEF\xBB\xBF";
constexpr size_t BYTE_ORDER_MARK_LENGTH = 3;

bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// Characters that end a symbol.
bool is_delimiter(char c) { return is_blank(c) || strchr("{}()[];$\"", c) != nullptr; }

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The NAG of a suffix annotation, or 0.
int suffix_nag(const std::string& s) {
    static const char* const suffixes[] = {"!", "?", "!!", "??", "!?", "?!"};
    for (int i = 0; i < 6; i++)
        if (s == suffixes[i]) return i + 1;
    return 0;
}

// A result as written, or empty.
std::string result_text(const std::string& s) {
    if (s == "1-0" || s == "0-1" || s == "1/2-1/2" || s == "*") return s;
    if (s == "\xC2\xBD-\xC2\xBD") return "1/2-1/2"; // "½-½"
    return "";
}

struct tokenizer {
    const std::string& text;
    size_t pos;
    std::vector<token> tokens;

    void add(token_kind kind, size_t begin, std::string s = "") {
        token t;
        t.kind = kind;
        t.text = std::move(s);
        t.begin = begin;
        t.end = pos;
        tokens.push_back(std::move(t));
    }

    bool at_line_start() const { return pos == 0 || text[pos - 1] == '\n'; }

    void skip_line() {
        while (pos < text.size() && text[pos] != '\n') pos++;
    }

    void comment() {
        size_t begin = pos;
        size_t close = text.find('}', pos + 1);
        if (close == std::string::npos) {
            pos = text.size();
            add(TOKEN_BAD, begin, "a comment is not closed");
            return;
        }
        pos = close + 1;
        add(TOKEN_COMMENT, begin, text.substr(begin + 1, close - begin - 1));
    }

    void line_comment() {
        size_t begin = pos;
        skip_line();
        size_t end = pos;
        if (end > begin && text[end - 1] == '\r') end--;
        add(TOKEN_LINE_COMMENT, begin, text.substr(begin + 1, end - begin - 1));
    }

    // [Name "value"], the value with \" and \\ escapes.
    void tag() {
        size_t begin = pos++;
        auto skip_blanks = [this] {
            while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t')) pos++;
        };
        auto bad = [this, begin] {
            skip_line();
            add(TOKEN_BAD, begin, "a tag is not of the form [Name \"value\"]");
        };
        skip_blanks();
        size_t name_begin = pos;
        while (pos < text.size() && (isalnum(static_cast<unsigned char>(text[pos])) ||
                                     text[pos] == '_' || text[pos] == '-'))
            pos++;
        std::string name = text.substr(name_begin, pos - name_begin);
        skip_blanks();
        if (name.empty() || pos >= text.size() || text[pos] != '"') return bad();
        std::string value;
        for (pos++; pos < text.size() && text[pos] != '"' && text[pos] != '\n'; pos++) {
            if (text[pos] == '\\' && pos + 1 < text.size() &&
                (text[pos + 1] == '"' || text[pos + 1] == '\\'))
                pos++;
            value += text[pos];
        }
        if (pos >= text.size() || text[pos] != '"') return bad();
        pos++;
        skip_blanks();
        if (pos >= text.size() || text[pos] != ']') return bad();
        pos++;
        add(TOKEN_TAG, begin, name);
        tokens.back().value = value;
    }

    void nag_token() {
        size_t begin = pos++;
        int nag = 0;
        while (pos < text.size() && is_digit(text[pos]) && nag < 1000)
            nag = nag * 10 + (text[pos++] - '0');
        if (pos == begin + 1) return add(TOKEN_BAD, begin, "a \"$\" without a number");
        add(TOKEN_NAG, begin);
        tokens.back().nag = nag;
    }

    // A run of symbol characters: a result, a move number (digits and dots,
    // perhaps with the move glued on), a move with suffix annotations glued on.
    void symbol() {
        size_t begin = pos;
        while (pos < text.size() && !is_delimiter(text[pos])) pos++;
        std::string s = text.substr(begin, pos - begin);
        std::string result = result_text(s);
        if (!result.empty()) return add(TOKEN_RESULT, begin, result);
        size_t digits = 0;
        while (digits < s.size() && is_digit(s[digits])) digits++;
        size_t dots = digits;
        while (dots < s.size() && s[dots] == '.') dots++;
        if (dots == s.size()) return add(TOKEN_NUMBER, begin, s); // "12", "12.", "12...", "..."
        if (digits > 0 && dots > digits) {
            size_t end = pos;
            pos = begin + dots;
            add(TOKEN_NUMBER, begin, s.substr(0, dots));
            pos = end;
            s = s.substr(dots);
            begin += dots;
        }
        size_t suffix = s.size();
        while (suffix > 0 && (s[suffix - 1] == '!' || s[suffix - 1] == '?')) suffix--;
        int nag = suffix_nag(s.substr(suffix));
        if (suffix == 0) {
            if (nag == 0) return add(TOKEN_BAD, begin, "\"" + s + "\" is no annotation");
            add(TOKEN_NAG, begin);
            tokens.back().nag = nag;
            return;
        }
        add(TOKEN_SYMBOL, begin, s.substr(0, suffix));
        if (suffix < s.size()) {
            if (nag == 0) {
                tokens.back().kind = TOKEN_BAD;
                tokens.back().text = "\"" + s + "\" has an unknown annotation";
                return;
            }
            add(TOKEN_NAG, begin);
            tokens.back().nag = nag;
        }
    }

    void run() {
        while (pos < text.size()) {
            char c = text[pos];
            if (is_blank(c)) {
                pos++;
            } else if (text.compare(pos, BYTE_ORDER_MARK_LENGTH, BYTE_ORDER_MARK) == 0) {
                pos += BYTE_ORDER_MARK_LENGTH; // files joined with their marks
            } else if (c == '%' && at_line_start()) {
                skip_line();
            } else if (c == '{') {
                comment();
            } else if (c == ';') {
                line_comment();
            } else if (c == '[') {
                tag();
            } else if (c == '(' || c == ')') {
                size_t begin = pos++;
                add(c == '(' ? TOKEN_OPEN : TOKEN_CLOSE, begin, std::string(1, c));
            } else if (c == '$') {
                nag_token();
            } else if (c == ']' || c == '}' || c == '"') {
                size_t begin = pos++;
                add(TOKEN_BAD, begin, std::string("a stray \"") + c + "\"");
            } else {
                symbol();
            }
        }
    }
};

// ---- positions ----

struct board_error : std::runtime_error {
    using std::runtime_error::runtime_error;
};

[[noreturn]] void throw_board_error(const char* message) { throw board_error(message); }

// Blanks at both ends gone, runs of blanks inside made one space.
std::string squeezed(const std::string& s) {
    std::string out;
    for (char c : s) {
        if (is_blank(c)) {
            if (!out.empty() && out.back() != ' ') out += ' ';
        } else {
            out += c;
        }
    }
    if (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

bool equals_nocase(const std::string& a, const char* b) {
    if (a.size() != strlen(b)) return false;
    for (size_t i = 0; i < a.size(); i++)
        if (tolower(static_cast<unsigned char>(a[i])) != tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// The full-move number of a FEN (its sixth field), 1 when it has none.
int fen_move_number(const std::string& fen) {
    size_t field = 0, i = 0;
    while (i < fen.size() && field < 5) {
        if (fen[i++] == ' ') field++;
    }
    int number = 0;
    while (i < fen.size() && is_digit(fen[i]) && number < 100000)
        number = number * 10 + (fen[i++] - '0');
    return number > 0 ? number : 1;
}

// Sets up the start of the game from its tags; false with the reason.
bool game_setup(pgn_game& game, board_rec& board) {
    const std::string* variant = pgn_tag_value(game, "Variant");
    bool chess960 = false;
    if (variant != nullptr && !variant->empty()) {
        std::string v = squeezed(*variant);
        if (equals_nocase(v, "Chess960") || equals_nocase(v, "Chess 960") ||
            equals_nocase(v, "Fischerandom") || equals_nocase(v, "Fischer Random"))
            chess960 = true;
        else if (!equals_nocase(v, "Standard") && !equals_nocase(v, "Normal") &&
                 !equals_nocase(v, "Chess") && !equals_nocase(v, "From Position"))
            return game.error = "the variant \"" + *variant + "\" is not chess", false;
    }
    const std::string* fen = pgn_tag_value(game, "FEN");
    if (fen == nullptr || squeezed(*fen).empty()) {
        game.fen.clear();
        game.chess960 = chess960;
        board_from_fen(board, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", chess960);
        return true;
    }
    game.fen = squeezed(*fen);
    std::string why;
    if (!fen_set_up(board, game.fen, &chess960, &why))
        return game.error = "the FEN tag cannot be read (" + why + ")", false;
    game.chess960 = chess960;
    game.first_move_number = fen_move_number(game.fen);
    game.first_turn = board.turn;
    return true;
}

// ---- games ----

// One past the last token of the game that starts at first.
size_t game_end(const std::vector<token>& tokens, size_t first) {
    size_t i = first;
    while (i < tokens.size() && (tokens[i].kind == TOKEN_TAG || tokens[i].kind == TOKEN_COMMENT ||
                                 tokens[i].kind == TOKEN_LINE_COMMENT))
        i++;
    int depth = 0;
    for (; i < tokens.size(); i++) {
        const token& t = tokens[i];
        if (t.kind == TOKEN_TAG) return i; // the next game's tags: this one had no result
        if (t.kind == TOKEN_OPEN) depth++;
        if (t.kind == TOKEN_CLOSE && depth > 0) depth--;
        if (t.kind == TOKEN_RESULT && depth == 0) return i + 1;
    }
    return tokens.size();
}

// Where a game's NAGs and comments go: after the last move, or before the first.
std::vector<pgn_item>& items_of(pgn_game& game) {
    return game.moves.empty() ? game.prelude : game.moves.back().items;
}

// Reads the tokens [first, end) into the game; false with the reason.
bool game_parse(pgn_game& game, const std::vector<token>& tokens, size_t first, size_t end) {
    size_t i = first;
    for (; i < end && tokens[i].kind == TOKEN_TAG; i++) {
        pgn_tag tag;
        tag.name = tokens[i].text;
        tag.value = tokens[i].value;
        game.tags.push_back(tag);
    }
    board_rec board;
    if (!game_setup(game, board)) return false;
    bool ended = false;
    for (; i < end; i++) {
        const token& t = tokens[i];
        if (ended) return game.error = "text after the result", false;
        switch (t.kind) {
        case TOKEN_BAD:
            return game.error = t.text, false;
        case TOKEN_TAG:
            return game.error = "a tag inside the moves", false;
        case TOKEN_NUMBER:
            break;
        case TOKEN_RESULT:
            game.result = t.text;
            ended = true;
            break;
        case TOKEN_NAG: {
            pgn_item item;
            item.kind = PGN_NAG;
            item.nag = t.nag;
            items_of(game).push_back(item);
            break;
        }
        case TOKEN_COMMENT:
        case TOKEN_LINE_COMMENT: {
            pgn_item item;
            item.kind = t.kind == TOKEN_COMMENT ? PGN_COMMENT : PGN_LINE_COMMENT;
            item.text = t.text;
            items_of(game).push_back(item);
            break;
        }
        case TOKEN_OPEN: {
            if (game.moves.empty()) return game.error = "a variation before the first move", false;
            pgn_item item;
            item.kind = PGN_VARIATION;
            int depth = 0;
            for (; i < end; i++) {
                const token& v = tokens[i];
                if (v.kind == TOKEN_BAD) return game.error = v.text, false;
                if (v.kind == TOKEN_NAG)
                    item.tokens.push_back(std::string("$") + std::to_string(v.nag));
                else if (v.kind == TOKEN_COMMENT)
                    item.tokens.push_back("{" + v.text + "}");
                else if (v.kind == TOKEN_LINE_COMMENT)
                    item.tokens.push_back(";" + v.text);
                else
                    item.tokens.push_back(v.text);
                if (v.kind == TOKEN_OPEN) depth++;
                if (v.kind == TOKEN_CLOSE && --depth == 0) break;
            }
            if (depth != 0) return game.error = "a variation is not closed", false;
            game.moves.back().items.push_back(item);
            break;
        }
        case TOKEN_CLOSE:
            return game.error = "a \")\" without its \"(\"", false;
        case TOKEN_SYMBOL: {
            if (t.text == "--" || t.text == "Z0")
                return game.error = "a null move in the main line", false;
            int ply = static_cast<int>(game.moves.size());
            int move = move_of_san(board, t.text);
            if (move == MOVE_NONE)
                return game.error = "move " + pgn_move_number(game, ply, true) + " " + t.text +
                                    " is not legal here",
                       false;
            pgn_move m;
            m.move = static_cast<move_t>(move);
            m.san = san_of_move(board, move);
            undo_rec undo;
            make_move(board, move, undo);
            board_trim_history(board);
            game.moves.push_back(std::move(m));
            break;
        }
        }
    }
    if (!ended) {
        // No termination marker: the Result tag's, when it is one.
        const std::string* tag = pgn_tag_value(game, "Result");
        std::string result = tag != nullptr ? result_text(squeezed(*tag)) : "";
        game.result = result.empty() ? "*" : result;
    }
    return true;
}

// ---- SAN ----

struct san_pattern {
    int type = -1;                   // PAWN_TYPE .. KING_TYPE; -1: any man (a coordinate move)
    int from_file = 0, from_row = 0; // 0: not given
    int to = NO_SQUARE;
    int promote = -1; // PROMOTE_KNIGHT .. PROMOTE_QUEEN
    int castle = -1;  // CASTLE_SHORT or CASTLE_LONG
};

int type_of_letter(char c) {
    const char* letters = "PNBRQK";
    const char* p = c != '\0' ? strchr(letters, c) : nullptr;
    return p != nullptr ? static_cast<int>(p - letters) : -1;
}

int promote_of_letter(char c) {
    switch (toupper(static_cast<unsigned char>(c))) {
    case 'N':
        return PROMOTE_KNIGHT;
    case 'B':
        return PROMOTE_BISHOP;
    case 'R':
        return PROMOTE_ROOK;
    case 'Q':
        return PROMOTE_QUEEN;
    default:
        return -1;
    }
}

bool is_file(char c) { return c >= 'a' && c <= 'h'; }
bool is_rank(char c) { return c >= '1' && c <= '8'; }

// The pattern of a move's text; false when it is none.
bool san_parse(std::string s, san_pattern& p) {
    while (!s.empty() && (s.back() == '+' || s.back() == '#')) s.pop_back();
    if (s.size() > 4 && s.compare(s.size() - 4, 4, "e.p.") == 0) s.resize(s.size() - 4);
    if (s == "O-O" || s == "0-0") return p.castle = CASTLE_SHORT, true;
    if (s == "O-O-O" || s == "0-0-0") return p.castle = CASTLE_LONG, true;
    size_t i = 0;
    int type = type_of_letter(s.empty() ? '\0' : s[0]);
    if (type >= 0) i++;
    // Up to two squares' worth of letters: [file][rank][-|x|:][file rank].
    std::string squares;
    bool capture_sign = false;
    for (; i < s.size(); i++) {
        char c = s[i];
        if (is_file(c) || is_rank(c))
            squares += c;
        else if ((c == 'x' || c == ':' || c == '-') && !capture_sign)
            capture_sign = true;
        else
            break;
    }
    // A promotion: "=Q", "Q", "=q" or "q" after the squares.
    if (i < s.size() && s[i] == '=') i++;
    if (i < s.size()) {
        p.promote = promote_of_letter(s[i]);
        if (p.promote < 0 || i + 1 != s.size()) return false;
    }
    if (squares.size() < 2) return false;
    char to_file = squares[squares.size() - 2], to_rank = squares.back();
    if (!is_file(to_file) || !is_rank(to_rank)) return false;
    p.to = make_square(row_from_char(to_rank), file_from_char(to_file));
    std::string from = squares.substr(0, squares.size() - 2);
    if (from.size() > 2) return false;
    for (char c : from) {
        if (is_file(c) && p.from_file == 0 && p.from_row == 0)
            p.from_file = file_from_char(c);
        else if (is_rank(c) && p.from_row == 0)
            p.from_row = row_from_char(c);
        else
            return false;
    }
    // Without a letter: a pawn, or any man when both from-coordinates are given (e2e4, g1f3).
    p.type = type >= 0 ? type : (p.from_file != 0 && p.from_row != 0 ? -1 : PAWN_TYPE);
    return true;
}

// The side of a castling move: the king's destination in standard chess, the
// rook's square (king takes rook) in Chess960.
int castle_side(const board_rec& board, int move) {
    int to_file = square_file(move_to(move));
    if (board.chess960) return to_file > square_file(move_from(move)) ? CASTLE_SHORT : CASTLE_LONG;
    return to_file == FILE_G ? CASTLE_SHORT : CASTLE_LONG;
}

bool matches(const board_rec& board, int move, const san_pattern& p) {
    int from = move_from(move), to = move_to(move);
    int code = board.square[from];
    if (p.castle >= 0)
        return move_kind(move) == MOVE_CASTLE && castle_side(board, move) == p.castle;
    if (p.type >= 0 && type_index[code] != p.type) return false;
    if (to != p.to) return false;
    if (p.from_file != 0 && square_file(from) != p.from_file) return false;
    if (p.from_row != 0 && square_row(from) != p.from_row) return false;
    if (move_kind(move) == MOVE_PROMOTION) return move_promote_piece(move) == p.promote;
    if (p.promote >= 0) return false;
    // SAN never names castling by the king's squares; a coordinate move does (e1g1).
    return move_kind(move) != MOVE_CASTLE || p.type != KING_TYPE || p.from_file != 0;
}

bool gives_check(board_rec& board, int move, bool* mate) {
    undo_rec undo;
    make_move(board, move, undo);
    attack_rec checkers;
    find_checkers(board, checkers);
    bool check = checkers.count > 0;
    *mate = check && is_checkmated(board);
    unmake_move(board, move, undo);
    return check;
}

} // namespace

bool fen_read(board_rec& board, const std::string& fen, bool chess960, std::string* why) {
    fatal_hook_t saved = fatal_hook;
    fatal_hook = throw_board_error;
    bool ok = true;
    try {
        board_from_fen(board, fen.c_str(), chess960);
    } catch (const board_error& e) {
        ok = false;
        if (why != nullptr) {
            *why = e.what();
            while (!why->empty() && why->back() == '\n') why->pop_back();
        }
    }
    fatal_hook = saved;
    return ok;
}

// A castling field that only Chess960 reads makes the position Chess960: the
// standard reading rejects file letters and drops X-FEN rights whose men stand
// elsewhere than on the standard squares.
bool fen_set_up(board_rec& board, const std::string& fen, bool* chess960, std::string* why) {
    if (*chess960) return fen_read(board, fen, true, why);
    bool standard = fen_read(board, fen, false, why);
    board_rec other;
    if (fen_read(other, fen, true, nullptr) &&
        (!standard || other.castle_flags != board.castle_flags)) {
        board = other;
        *chess960 = true;
        return true;
    }
    return standard;
}

std::vector<pgn_game> pgn_read_games(const std::string& text) {
    tokenizer scan{text, 0, {}};
    if (text.compare(0, BYTE_ORDER_MARK_LENGTH, BYTE_ORDER_MARK) == 0)
        scan.pos = BYTE_ORDER_MARK_LENGTH;
    scan.run();
    std::vector<pgn_game> games;
    for (size_t first = 0; first < scan.tokens.size();) {
        size_t end = game_end(scan.tokens, first);
        pgn_game game;
        game.number = static_cast<int>(games.size()) + 1;
        game.text = text.substr(scan.tokens[first].begin,
                                scan.tokens[end - 1].end - scan.tokens[first].begin);
        if (!game_parse(game, scan.tokens, first, end)) {
            pgn_game unread;
            unread.number = game.number;
            unread.text = std::move(game.text);
            unread.error = std::move(game.error);
            game = std::move(unread);
        }
        games.push_back(std::move(game));
        first = end;
    }
    return games;
}

const std::string* pgn_tag_value(const pgn_game& game, const std::string& name) {
    for (const pgn_tag& tag : game.tags)
        if (tag.name == name) return &tag.value;
    return nullptr;
}

void pgn_set_tag(pgn_game& game, const std::string& name, const std::string& value) {
    for (pgn_tag& tag : game.tags)
        if (tag.name == name) {
            tag.value = value;
            return;
        }
    game.tags.push_back({name, value});
}

board_rec pgn_board_at(const pgn_game& game, int ply) {
    board_rec board;
    if (game.fen.empty())
        board_from_fen(board, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
                       game.chess960);
    else
        board_from_fen(board, game.fen.c_str(), game.chess960);
    for (int i = 0; i < ply && i < static_cast<int>(game.moves.size()); i++) {
        undo_rec undo;
        make_move(board, game.moves[i].move, undo);
        board_trim_history(board);
    }
    return board;
}

std::string pgn_move_number(const pgn_game& game, int ply, bool black_dots) {
    int index = ply + (game.first_turn == BLACK ? 1 : 0);
    std::string number = std::to_string(game.first_move_number + index / 2);
    if (index % 2 == 0) return number + ".";
    return black_dots ? number + "..." : "";
}

std::string san_of_move(board_rec& board, int move) {
    int from = move_from(move), to = move_to(move);
    int code = board.square[from];
    std::string san;
    if (move_kind(move) == MOVE_CASTLE) {
        san = castle_side(board, move) == CASTLE_SHORT ? "O-O" : "O-O-O";
    } else {
        int type = type_index[code];
        bool capture = board.square[to] != EMPTY || move_kind(move) == MOVE_EN_PASSANT;
        if (type == PAWN_TYPE) {
            if (capture) san += file_char(square_file(from));
        } else {
            san += "PNBRQK"[type];
            // The other men of this kind that can go there, by legal moves.
            move_list list;
            generate_legal(list, board);
            bool other = false, same_file = false, same_row = false;
            for (int i = 0; i < list.size; i++) {
                int m = list.move[i];
                if (m == move || move_to(m) != to || board.square[move_from(m)] != code ||
                    move_kind(m) == MOVE_CASTLE)
                    continue;
                other = true;
                same_file = same_file || square_file(move_from(m)) == square_file(from);
                same_row = same_row || square_row(move_from(m)) == square_row(from);
            }
            if (other && (!same_file || same_row)) san += file_char(square_file(from));
            if (other && same_file) san += row_char(square_row(from));
        }
        if (capture) san += 'x';
        san += file_char(square_file(to));
        san += row_char(square_row(to));
        if (move_kind(move) == MOVE_PROMOTION) {
            san += '=';
            san += "NBRQ"[move_promote_piece(move)];
        }
    }
    bool mate = false;
    if (gives_check(board, move, &mate)) san += mate ? '#' : '+';
    return san;
}

int move_of_san(board_rec& board, const std::string& text) {
    san_pattern pattern;
    if (!san_parse(text, pattern)) return MOVE_NONE;
    move_list list;
    generate_legal(list, board);
    int found = MOVE_NONE, count = 0;
    for (int i = 0; i < list.size; i++) {
        if (!matches(board, list.move[i], pattern)) continue;
        found = list.move[i];
        count++;
    }
    if (count == 1) return found;
    // A coordinate castling written king takes rook (e1h1) in standard chess.
    if (count == 0 && pattern.type != PAWN_TYPE && pattern.from_file != 0 &&
        pattern.from_row != 0) {
        for (int i = 0; i < list.size; i++) {
            int m = list.move[i];
            if (move_kind(m) != MOVE_CASTLE) continue;
            int from = move_from(m);
            int rook = board.castle_rook[castle_bit(board.turn, castle_side(board, m))];
            if (from != make_square(pattern.from_row, pattern.from_file)) continue;
            if (pattern.to == rook) return m;
        }
    }
    return MOVE_NONE;
}

// ---- writing ----

namespace {

// The words of {text}, split at its blanks but never inside a command such
// as "[%eval 0.35]", which some readers take only on one line.
std::vector<std::string> comment_words(const std::string& text) {
    std::vector<std::string> words;
    std::string w;
    bool command = false;
    for (size_t i = 0; i < text.size(); i++) {
        char c = text[i];
        if (c == '[' && i + 1 < text.size() && text[i + 1] == '%') command = true;
        if (c == ']') command = false;
        if (!is_blank(c)) {
            w += c;
        } else if (command) {
            if (!w.empty() && w.back() != ' ') w += ' ';
        } else if (!w.empty()) {
            words.push_back(w);
            w.clear();
        }
    }
    if (!w.empty()) words.push_back(w);
    if (words.empty()) return {"{}"};
    words.front() = "{" + words.front();
    words.back() += "}";
    return words;
}

// Words into lines of at most PGN_LINE_LENGTH characters. A word ending in
// "\n" (a ";" comment) ends its line.
struct line_writer {
    std::string out;
    size_t line_start = 0;

    void word(const std::string& w) {
        size_t column = out.size() - line_start;
        if (column > 0 && column + 1 + w.size() > PGN_LINE_LENGTH) newline();
        if (out.size() > line_start) out += ' ';
        out += w;
        if (!w.empty() && w.back() == '\n') line_start = out.size();
    }
    void newline() {
        out += '\n';
        line_start = out.size();
    }
    void words(const std::vector<std::string>& list) {
        for (const std::string& w : list) word(w);
    }
};

// A ";" comment as a {comment}, which every reader takes (some stop at ";");
// one with a "}" in it stays a ";" comment to the end of its line.
std::vector<std::string> line_comment_words(const std::string& text) {
    if (text.find('}') == std::string::npos) return comment_words(text);
    return {";" + text + "\n"};
}

// A variation's words: "(" on the word after it, ")" on the word before it, a
// move number on the line of its move.
std::vector<std::string> variation_words(const std::vector<std::string>& tokens) {
    std::vector<std::string> words;
    std::string open;
    for (size_t i = 0; i < tokens.size(); i++) {
        const std::string& t = tokens[i];
        std::vector<std::string> parts;
        if (t == "(") {
            open += "(";
            continue;
        }
        if (t == ")" && !words.empty() && words.back().back() != '\n') {
            words.back() += ")";
            continue;
        }
        if (t.size() >= 2 && t.front() == '{' && t.back() == '}')
            parts = comment_words(t.substr(1, t.size() - 2));
        else if (!t.empty() && t.front() == ';')
            parts = line_comment_words(t.substr(1));
        else if (!t.empty() && t.back() == '.' && i + 1 < tokens.size() &&
                 tokens[i + 1].find_first_of("(){;") != 0)
            parts = {t + " " + tokens[++i]};
        else
            parts = {t};
        parts.front() = open + parts.front();
        open.clear();
        words.insert(words.end(), parts.begin(), parts.end());
    }
    if (!open.empty()) words.push_back(open);
    return words;
}

std::vector<std::string> item_words(const std::vector<pgn_item>& list) {
    std::vector<std::string> words;
    for (const pgn_item& item : list) {
        std::vector<std::string> parts;
        switch (item.kind) {
        case PGN_NAG:
            parts = {std::string("$") + std::to_string(item.nag)};
            break;
        case PGN_COMMENT:
            parts = comment_words(item.text);
            break;
        case PGN_LINE_COMMENT:
            parts = line_comment_words(item.text);
            break;
        case PGN_VARIATION:
            parts = variation_words(item.tokens);
            break;
        }
        words.insert(words.end(), parts.begin(), parts.end());
    }
    return words;
}

std::string escaped(const std::string& value) {
    std::string out;
    for (char c : value) {
        if (c == '"' || c == '\\') out += '\\';
        out += c == '\n' || c == '\r' ? ' ' : c;
    }
    return out;
}

// A move's items interrupt the line when a black move then needs its number again.
bool interrupts(const std::vector<pgn_item>& items) {
    for (const pgn_item& item : items)
        if (item.kind != PGN_NAG) return true;
    return false;
}

} // namespace

std::string pgn_write_game(const pgn_game& game) {
    if (!pgn_game_is_read(game)) return game.text + "\n\n";
    std::string out;
    for (const pgn_tag& tag : game.tags)
        out += "[" + tag.name + " \"" + escaped(tag.value) + "\"]\n";
    out += "\n";
    line_writer w;
    w.words(item_words(game.prelude));
    bool numbered = true; // the next black move needs its number
    for (size_t ply = 0; ply < game.moves.size(); ply++) {
        const pgn_move& m = game.moves[ply];
        // A move number stays on the line of its move.
        std::string number = pgn_move_number(game, static_cast<int>(ply), numbered);
        w.word(number.empty() ? m.san : number + " " + m.san);
        w.words(item_words(m.items));
        numbered = interrupts(m.items);
    }
    w.word(game.result);
    out += w.out;
    out += "\n\n";
    return out;
}
