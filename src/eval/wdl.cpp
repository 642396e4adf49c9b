#include "eval/wdl.h"

#include "board/values.h"

#include <cmath>

namespace {

// ---- the fitted model: the one place its figures live ----
// Printed by scripts/wdl-fit (which uses the same material clamp and scale);
// fitted on four fifths of 3008 self-play games at 5+0.05 (2389 games, whole
// openings), checked on the other 619.
constexpr int WDL_MATERIAL_MIN = 10;
constexpr int WDL_MATERIAL_MAX = 78;
constexpr double WDL_MATERIAL_SCALE = 58.0;
constexpr double WDL_A[] = {308.280, -639.495, 581.227, -172.768};
constexpr double WDL_B[] = {66.057, -23.273, 14.006, 21.016};
// ---- end of the fitted model ----

// Material of each type: pawn, knight, bishop, rook, queen, king.
constexpr int TYPE_MATERIAL[] = {1, 3, 3, 5, 9, 0};

double polynomial(const double (&c)[4], double x) {
    return ((c[3] * x + c[2]) * x + c[1]) * x + c[0];
}

} // namespace

int wdl_material(const board_rec& board) {
    int material = 0;
    for (int k = 0; k < KIND_COUNT; k++) material += board.kind_count[k] * TYPE_MATERIAL[k / 2];
    return material;
}

wdl_rec wdl_of(int value, int material) {
    if (mate_distance(value) > 0 || value > WON_FLOOR) return {PER_MILLE, 0, 0};
    if (mate_distance(value) < 0 || value < -WON_FLOOR) return {0, 0, PER_MILLE};
    int m = material < WDL_MATERIAL_MIN
                ? WDL_MATERIAL_MIN
                : (material > WDL_MATERIAL_MAX ? WDL_MATERIAL_MAX : material);
    double x = m / WDL_MATERIAL_SCALE;
    double a = polynomial(WDL_A, x);
    double b = polynomial(WDL_B, x);
    double win = 1.0 / (1.0 + std::exp((a - value) / b));
    double loss = 1.0 / (1.0 + std::exp((a + value) / b));
    // Each rounds by at most half a unit and win + loss < 1, so the draw figure
    // is never negative.
    int w = static_cast<int>(std::lround(PER_MILLE * win));
    int l = static_cast<int>(std::lround(PER_MILLE * loss));
    return {w, PER_MILLE - w - l, l};
}
