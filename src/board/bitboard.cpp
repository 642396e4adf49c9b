#include "board/bitboard.h"

#include "board/attack.h"

bits_t ray_bits[RAY_DIRECTIONS][PLAYING_SQUARES];
bits_t bishop_lines[PLAYING_SQUARES];
bits_t rook_lines[PLAYING_SQUARES];
bits_t knight_bits[PLAYING_SQUARES];
bits_t king_bits[PLAYING_SQUARES];
bits_t between_bits[PLAYING_SQUARES][PLAYING_SQUARES];
int ray_direction_table[STEP_TABLE_SIZE];
slider_magic bishop_magics[PLAYING_SQUARES];
slider_magic rook_magics[PLAYING_SQUARES];

namespace {

// The table entries of every square: 2 to the power of its mask's size each.
constexpr int BISHOP_ENTRIES = 5248;
constexpr int ROOK_ENTRIES = 102400;
bits_t bishop_reached[BISHOP_ENTRIES];
bits_t rook_reached[ROOK_ENTRIES];

const bits_t bishop_magic_numbers[PLAYING_SQUARES] = {
    0x10102002004A1420ull, 0x8020040400584008ull, 0x10510800811201C8ull, 0x5204042080000088ull,
    0x2204106880000002ull, 0x1401042004000000ull, 0x0400880410042004ull, 0x0028208200A02020ull,
    0x1500241990010E00ull, 0x8001200182020A40ull, 0x40004101030B0000ull, 0x8002041042000100ull,
    0x4010011041020038ull, 0x0000010421044000ull, 0x1500210808020A00ull, 0x8000088400880520ull,
    0x0405004010040100ull, 0x1005823210040108ull, 0x2708008102040011ull, 0x4048200404009100ull,
    0x0018104101400024ull, 0x0003000601190101ull, 0x8004803108491000ull, 0x8014241200820800ull,
    0x0006E080100C3040ull, 0x0501044A11041800ull, 0x9020300008004045ull, 0x0894080000220040ull,
    0x1001010083104000ull, 0x5004030040900080ull, 0x000400422C012400ull, 0x0002128698404812ull,
    0x1010108404900440ull, 0x0928021182084100ull, 0x2006080409020024ull, 0x1010202020180080ull,
    0xA010008200202200ull, 0x2098015100019004ull, 0x0002041440810811ull, 0x802A02020000B098ull,
    0x0009015090004060ull, 0x4000821082081001ull, 0x0100210040420800ull, 0x0800004010488A00ull,
    0x2000081104004040ull, 0x4C8E029015000082ull, 0x0420340322224842ull, 0x1298260043400210ull,
    0x0000822802400008ull, 0x00008A0101600000ull, 0x3040003412080021ull, 0x3040290220884800ull,
    0x4A1500401041004Aull, 0x8010200282020781ull, 0x0020203142209091ull, 0x0070300600902110ull,
    0x0040808800B62048ull, 0x0000810400C44420ull, 0x00080400440C0441ull, 0x8340080020840411ull,
    0x0000000104208200ull, 0x0000800810D00080ull, 0x0400530411080200ull, 0x4040702400932244ull,
};
const bits_t rook_magic_numbers[PLAYING_SQUARES] = {
    0x1080004008801020ull, 0x0840092002C03000ull, 0x1900200010400900ull, 0x0880100008000480ull,
    0x4200100420080200ull, 0x8100020100080400ull, 0x0200040110886200ull, 0x0200008040220411ull,
    0x0404800084400220ull, 0x0000401000402000ull, 0x0086001081220440ull, 0x0408800800100280ull,
    0x000A001201040820ull, 0x8848800200840080ull, 0x4001000100040200ull, 0x0442000102105084ull,
    0x9080010020804100ull, 0x0040404000201009ull, 0x0000808010002009ull, 0x2200090021D00100ull,
    0x0008008008040080ull, 0x0004004002010040ull, 0x0011040008015042ull, 0x00000A0001768104ull,
    0x0000800080204009ull, 0x2010004140002001ull, 0x9800200280100080ull, 0x1000100080080080ull,
    0x0442000A00049020ull, 0x2100040080020080ull, 0x0800120400900148ull, 0x0010040A00128541ull,
    0x2800804000800030ull, 0x1010002000400041ull, 0x4000200011004100ull, 0x0610008410800800ull,
    0x0400802402800800ull, 0xC100020080800400ull, 0x0002000802000401ull, 0x0182085882000401ull,
    0x0220204000808000ull, 0x2860100040024022ull, 0x0001002004110040ull, 0x99101042000A0020ull,
    0x0004080004008080ull, 0x0010040002008080ull, 0x2012004881020004ull, 0x8300842444820011ull,
    0x0088403882010200ull, 0x0820400080210100ull, 0x0110910040A00300ull, 0x0801100280080480ull,
    0x0242009008200600ull, 0x1002000489500200ull, 0x0040800200010080ull, 0x0091800041000080ull,
    0x0000209300488001ull, 0x04C1002414824001ull, 0x020020000B001041ull, 0x7000100004200901ull,
    0x8002002004100802ull, 0x30010002084C0007ull, 0x0888221800813004ull, 0x4000002840840112ull,
};

// The squares reached from sq by the steps until the first man of occupied;
// with edges false, only the squares whose men block something beyond them.
bits_t slide(int sq, const int* steps, bits_t occupied, bool edges) {
    bits_t set = 0;
    for (const int* step = steps; *step; step++)
        for (int to = sq + *step; is_playing_square(to); to += *step) {
            if (!edges && !is_playing_square(to + *step)) break;
            set |= square_bit(to_index(to));
            if (occupied & square_bit(to_index(to))) break;
        }
    return set;
}

// Each square's mask and table, filled for every subset of the mask (the
// carry-rippler walk), the squares' tables one after the other.
void build_magics(slider_magic magics[PLAYING_SQUARES], const bits_t numbers[PLAYING_SQUARES],
                  bits_t* table, const int* steps) {
    for (int index = 0; index < PLAYING_SQUARES; index++) {
        slider_magic& m = magics[index];
        int sq = to_square(index);
        m.mask = slide(sq, steps, 0, false);
        m.number = numbers[index];
        m.shift = 64 - bits_count(m.mask);
        m.reached = table;
        bits_t men = 0;
        do {
            table[(men * m.number) >> m.shift] = slide(sq, steps, men, true);
            men = (men - m.mask) & m.mask;
        } while (men != 0);
        table += bits_t{1} << bits_count(m.mask);
    }
}

// The set of the playing squares reached from sq by each step of a 0-terminated list.
bits_t step_set(int sq, const int* steps) {
    bits_t set = 0;
    // The playing-square test has to come first: to_index gives -1 off the board, which is no
    // valid shift count.
    for (const int* step = steps; *step; step++)
        if (is_playing_square(sq + *step)) set |= square_bit(to_index(sq + *step));
    return set;
}

} // namespace

void bitboard_tables_build() {
    for (int& d : ray_direction_table) d = -1;
    for (int d = 0; d < RAY_DIRECTIONS; d++) ray_direction_table[queen_steps[d] + STEP_OFFSET] = d;
    for (int index = 0; index < PLAYING_SQUARES; index++) {
        int sq = to_square(index);
        knight_bits[index] = step_set(sq, knight_steps);
        king_bits[index] = step_set(sq, king_steps);
        for (int d = 0; d < RAY_DIRECTIONS; d++) {
            bits_t ray = 0;
            for (int to = sq + queen_steps[d]; is_playing_square(to); to += queen_steps[d])
                ray |= square_bit(to_index(to));
            ray_bits[d][index] = ray;
        }
        bishop_lines[index] = ray_bits[RAY_DOWN_LEFT][index] | ray_bits[RAY_DOWN_RIGHT][index] |
                              ray_bits[RAY_UP_LEFT][index] | ray_bits[RAY_UP_RIGHT][index];
        rook_lines[index] = ray_bits[RAY_DOWN][index] | ray_bits[RAY_LEFT][index] |
                            ray_bits[RAY_RIGHT][index] | ray_bits[RAY_UP][index];
        for (int other = 0; other < PLAYING_SQUARES; other++) {
            bits_t between = 0;
            int step = line_step(to_square(other) - sq);
            if (step != 0)
                for (int to = sq + step; to != to_square(other); to += step)
                    between |= square_bit(to_index(to));
            between_bits[index][other] = between;
        }
    }
    build_magics(bishop_magics, bishop_magic_numbers, bishop_reached, bishop_steps);
    build_magics(rook_magics, rook_magic_numbers, rook_reached, rook_steps);
}

void bitboard_compute(const board_rec& board, bits_t occupied[2], bits_t kinds[KIND_COUNT]) {
    occupied[WHITE] = occupied[BLACK] = 0;
    for (int k = 0; k < KIND_COUNT; k++) kinds[k] = 0;
    for (int index = 0; index < PLAYING_SQUARES; index++) {
        int code = board.square[to_square(index)];
        // kind_index is -1 for codes outside the twelve, which must not be used as a subscript of
        // kinds.
        if (code == EMPTY || kind_index[code] < 0) continue;
        occupied[is_colour(code, WHITE) ? WHITE : BLACK] |= square_bit(index);
        kinds[kind_index[code]] |= square_bit(index);
    }
}
