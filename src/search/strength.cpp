#include "search/strength.h"

#include "board/values.h"
#include "core/options.h"
#include "platform/platform.h"

#include <cmath>

strength_rec strength;

namespace {

// ---- the Elo scale: fitted to games at 10+0.1 against Debian's stockfish at
// the same "UCI_Elo" (see the README) ----
// The node budget at these levels, and in between on a straight line of its
// logarithm; the last point is about what full strength searches a move at
// 10+0.1, and the levels above 1800 are not measured.
struct budget_point {
    int elo;
    double nodes;
};
constexpr budget_point BUDGET_POINTS[] = {
    {STRENGTH_ELO_MIN, 2000}, {1600, 16000}, {1800, 40000}, {STRENGTH_ELO_MAX, 600000}};
// The choice's margin and spread fall in a straight line to 0 at MARGIN_ZERO_ELO.
constexpr int MARGIN_AT_ELO_MIN = 160; // centipawns
constexpr int SPREAD_AT_ELO_MIN = 40;
constexpr int MARGIN_ZERO_ELO = 2000;
// ---- end of the scale ----

static_assert(BUDGET_POINTS[0].elo == STRENGTH_ELO_MIN &&
              BUDGET_POINTS[3].elo == STRENGTH_ELO_MAX && BUDGET_POINTS[1].elo > STRENGTH_ELO_MIN &&
              BUDGET_POINTS[2].elo < STRENGTH_ELO_MAX);

double node_budget_of(int elo) {
    int i = 0;
    while (BUDGET_POINTS[i + 1].elo < elo) i++;
    const budget_point& low = BUDGET_POINTS[i];
    const budget_point& high = BUDGET_POINTS[i + 1];
    double share = static_cast<double>(elo - low.elo) / (high.elo - low.elo);
    return low.nodes * std::pow(high.nodes / low.nodes, share);
}

uint64_t generator_state = 0;

// splitmix64: every seed gives a full-period sequence of well-mixed numbers.
uint64_t next_random() {
    uint64_t z = (generator_state += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

// A number in [0, 1) with 53 random bits.
double random_fraction() { return static_cast<double>(next_random() >> 11) * 0x1.0p-53; }

bool is_candidate(const line_rec* lines, int i, int min_depth) {
    return lines[i].move != 0 && lines[i].depth >= min_depth &&
           !line_heads_contain(lines, i, lines[i].move);
}

} // namespace

strength_rec strength_for_elo(int elo) {
    if (elo < STRENGTH_ELO_MIN) elo = STRENGTH_ELO_MIN;
    if (elo > STRENGTH_ELO_MAX) elo = STRENGTH_ELO_MAX;
    strength_rec s = {};
    s.elo = elo;
    s.limited = elo < STRENGTH_ELO_MAX;
    if (!s.limited) return s;
    s.node_budget = static_cast<int64_t>(std::llround(node_budget_of(elo)));
    int below = elo < MARGIN_ZERO_ELO ? MARGIN_ZERO_ELO - elo : 0;
    constexpr int width = MARGIN_ZERO_ELO - STRENGTH_ELO_MIN;
    s.margin = MARGIN_AT_ELO_MIN * below / width;
    s.spread = SPREAD_AT_ELO_MIN * below / width;
    if (s.spread < 1) s.spread = 1;
    return s;
}

void strength_load() {
    strength = strength_for_elo(options.elo);
    if (!options.limit_strength) strength.limited = false;
}

void strength_seed(uint64_t seed) { generator_state = seed; }

// The calendar second and the fine clock: two engines started in the same second differ.
void strength_seed_from_clocks() {
    uint64_t seconds = static_cast<uint64_t>(platform_calendar_seconds());
    uint64_t nanoseconds = static_cast<uint64_t>(real_seconds() * 1e9);
    strength_seed(seconds * 0x100000001B3ULL ^ nanoseconds);
}

int strength_choose(const line_rec* lines, int count, const strength_rec& s) {
    if (count > MAX_PV_LINES) count = MAX_PV_LINES;
    if (count <= 0 || lines[0].move == 0) return 0;
    const int min_depth = lines[0].depth - 1;
    int top = 0;
    for (int i = 1; i < count; i++)
        if (is_candidate(lines, i, min_depth) && lines[i].value > lines[top].value) top = i;
    const int best = lines[top].value;
    if (mate_distance(best) > 0) return top;
    double weight[MAX_PV_LINES] = {};
    double sum = 0.0;
    for (int i = 0; i < count; i++) {
        if (!is_candidate(lines, i, min_depth) || best - lines[i].value > s.margin) continue;
        weight[i] = std::exp(-(best - lines[i].value) / static_cast<double>(s.spread));
        sum += weight[i];
    }
    double r = random_fraction() * sum;
    for (int i = 0; i < count; i++) {
        if (weight[i] <= 0.0) continue;
        if (r < weight[i]) return i;
        r -= weight[i];
    }
    return top;
}
