#include "analyse/progress.h"

#include "platform/platform.h"
#include "platform/process.h"

#include <cinttypes>
#include <cstdio>

namespace {

std::string duration_text(uint64_t seconds) {
    char text[32];
    if (seconds >= 3600)
        snprintf(text, sizeof text, "%" PRIu64 ":%02" PRIu64 ":%02" PRIu64, seconds / 3600,
                 seconds / 60 % 60, seconds % 60);
    else
        snprintf(text, sizeof text, "%" PRIu64 ":%02" PRIu64, seconds / 60, seconds % 60);
    return text;
}

double rate_of(const progress_rec& p, uint64_t elapsed_ms) {
    return elapsed_ms > 0 ? p.positions_done * 1000.0 / static_cast<double>(elapsed_ms) : 0.0;
}

void write_err(const std::string& text) { platform_write_err(text.data(), text.size()); }

} // namespace

void progress_start(progress_rec& p, int games_total, int64_t positions_total) {
    p.terminal = platform_stderr_is_terminal();
    p.start_ms = p.shown_ms = platform_now_ms();
    p.games_total = games_total;
    p.positions_total = positions_total;
}

std::string progress_text(const progress_rec& p, uint64_t elapsed_ms) {
    char text[256];
    std::string line = "ostra-tool: ";
    if (p.games_total >= 0) {
        snprintf(text, sizeof text, "%d of %d games, ", p.games_done, p.games_total);
        line += text;
    }
    double rate = rate_of(p, elapsed_ms);
    snprintf(text, sizeof text, "%" PRId64 " of %" PRId64 " positions, %.1f positions/s",
             p.positions_done, p.positions_total, rate);
    line += text;
    if (rate > 0 && p.positions_done < p.positions_total) {
        double left = static_cast<double>(p.positions_total - p.positions_done) / rate;
        line += ", " + duration_text(static_cast<uint64_t>(left + 0.5)) + " left";
    }
    return line;
}

void progress_show(progress_rec& p, bool force) {
    uint64_t now = platform_now_ms();
    uint64_t gap = p.terminal ? PROGRESS_REDRAW_MS : PROGRESS_INTERVAL_MS;
    if (!force && now - p.shown_ms < gap) return;
    p.shown_ms = now;
    std::string line = progress_text(p, now - p.start_ms);
    if (!p.terminal) return write_err(line + "\n");
    // Blanks over what is left of a longer line before.
    size_t length = line.size();
    if (line.size() < p.shown_length) line.append(p.shown_length - line.size(), ' ');
    p.shown_length = length;
    write_err("\r" + line);
}

void progress_hide(progress_rec& p) {
    if (!p.terminal || p.shown_length == 0) return;
    std::string blank = "\r";
    blank.append(p.shown_length, ' ');
    write_err(blank + "\r");
    p.shown_length = 0;
}

void progress_end(progress_rec& p) {
    uint64_t elapsed = platform_now_ms() - p.start_ms;
    std::string line = "ostra-tool: ";
    char text[256];
    if (p.games_total >= 0) {
        snprintf(text, sizeof text, "%d games, ", p.games_done);
        line += text;
    }
    snprintf(text, sizeof text, "%" PRId64 " positions in %s (%.1f positions/s)", p.positions_done,
             duration_text((elapsed + 500) / 1000).c_str(), rate_of(p, elapsed));
    line += text;
    if (p.terminal && line.size() < p.shown_length) line.append(p.shown_length - line.size(), ' ');
    write_err((p.terminal ? "\r" : "") + line + "\n");
}
