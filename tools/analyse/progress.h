// The progress line on standard error: games and positions done, positions
// per second and the time left. On a terminal it is redrawn in place (at most
// PROGRESS_REDRAW_MS apart); otherwise a line is printed every
// PROGRESS_INTERVAL_MS. The last line says what was done and how fast.
#pragma once

#include <cstdint>
#include <string>

constexpr int PROGRESS_REDRAW_MS = 250;
constexpr int PROGRESS_INTERVAL_MS = 5000;

struct progress_rec {
    bool terminal = false;
    uint64_t start_ms = 0, shown_ms = 0;
    size_t shown_length = 0; // of the line on the terminal
    int games_total = -1;    // -1: the count of games is not shown
    int games_done = 0;
    int64_t positions_total = 0, positions_done = 0;
};

void progress_start(progress_rec& p, int games_total, int64_t positions_total);
// Shows the line when it is time to (or at once with force).
void progress_show(progress_rec& p, bool force);
// Takes the line off a terminal, before other output there.
void progress_hide(progress_rec& p);
// The last line.
void progress_end(progress_rec& p);
// The line as it would be shown after elapsed_ms.
std::string progress_text(const progress_rec& p, uint64_t elapsed_ms);
