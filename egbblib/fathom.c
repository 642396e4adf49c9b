// Fathom, the Syzygy probing code, compiled from the source of Debian's fathom
// package (fetched by make) into the Syzygy library, with its locks on:
// Debian's own libfathom is built without them (TB_NO_THREADS) and documents
// its DTZ probe as unsafe from several threads.
//
// In this version of Fathom a probe changes nothing shared but a table's
// set-up, which its first probe does: it maps the file, reads its headers and
// marks the table ready (under Fathom's lock, with the ready flags atomic), or
// on failure takes the table out of Fathom's hash. fathom_set_up does that for
// one material at load time. Once every table has been set up, WDL and DTZ
// probes only read the mapped files and the tables' headers, from any number
// of threads at once; no probe takes the lock again.
//
// Fathom trusts its files: it follows every count, offset and index a table
// holds, so a damaged file sent it outside the mapping, into an endless loop or
// an endless recursion. Every file it opens therefore passes
// fathom_table_fault first: its one call that opens a file goes to
// fathom_files.cpp, which asks the library (syzygy.cpp) whether the file was
// found whole.
//
// Included whole, so that the checks, the set-up and our probes can call
// Fathom's own functions.
//
// On Windows Fathom opens its tables with CreateFile, which reads the name as
// ANSI text; fathom_open_file (fathom_files.cpp) opens a name that is valid
// UTF-8 as UTF-8, as the engine opens its files (platform/file_names.h), so
// that the tables of folders named in any language load.
#include <stdbool.h>
#include <stdint.h>
#ifdef _WIN32
#include <windows.h>
HANDLE fathom_open_file(const char* name, DWORD access, DWORD share,
                        LPSECURITY_ATTRIBUTES security, DWORD disposition, DWORD flags,
                        HANDLE template_file);
#undef CreateFile
#define CreateFile fathom_open_file
#else
#include <fcntl.h>
int fathom_open_table(const char* name, int flags);
// Fathom's one call of open(), in open_tb.
#define open(name, flags) fathom_open_table(name, flags)
#endif

// Fathom counts bits at every table lookup (a material's key). The library is
// built for any x86-64 processor, so the count takes the processor's
// instruction only where fathom_choose_popcount found it.
#if defined(__x86_64__) && !defined(__POPCNT__)
static bool popcount_instruction;

static inline unsigned fathom_popcount(uint64_t x) {
    if (popcount_instruction) {
        uint64_t n;
        __asm__("popcnt %1, %0" : "=r"(n) : "r"(x));
        return (unsigned)n;
    }
    return (unsigned)__builtin_popcountll(x);
}

void fathom_choose_popcount(void) {
    __builtin_cpu_init();
    popcount_instruction = __builtin_cpu_supports("popcnt");
}
#define TB_CUSTOM_POP_COUNT(x) fathom_popcount(x)
#else
void fathom_choose_popcount(void) {}
#define TB_CUSTOM_POP_COUNT(x) ((unsigned)__builtin_popcountll(x))
#endif

#define TB_NO_HELPER_API
#include "tbprobe.c"

#undef open
#include "fathom.h"

// ---------------------------------------------------------------------------
// The checks of a table file. They follow init_table, setup_pairs and
// init_enc_info step by step, and decompress_pairs for what a probe reads,
// with every read tested against the file's end. Offsets are counted from the
// start of the file: Fathom's alignments are of addresses in a mapping that
// starts on a page, which come to the same.

enum {
    CHECKSUM_BYTES = 16,   // a table file ends in a checksum of its contents
    FILE_SIZE_GRAIN = 64,  // so its size is 16 more than a multiple of 64
    CODE_BITS_MAX = 32,    // the longest code decompress_pairs can read
    INDEX_BITS_MAX = 30,   // the widest run of positions one index entry may cover
    BLOCK_BITS_MAX = 24,   // the largest block, as a power of two
    WDL_LEAF_MAX = 4,      // a WDL value is stored as 0..4 (loss .. win)
    SYMBOL_LENGTH_MAX = 255, // the literals of a symbol, less one, in a byte
    DTZ_MAP_FLAG = 2,      // the DTZ values of a sub-table go through maps
    DTZ_WIDE_MAP_FLAG = 16 // of 16 bits each
};

struct table_file {
    const uint8_t* data;
    size_t size; // the whole file
    size_t end;  // where the tables end: before the checksum
};

static uint16_t file_u16(const struct table_file* f, size_t at) {
    uint16_t v;
    memcpy(&v, f->data + at, sizeof v);
    return from_le_u16(v);
}

static uint32_t file_u32(const struct table_file* f, size_t at) {
    uint32_t v;
    memcpy(&v, f->data + at, sizeof v);
    return from_le_u32(v);
}

// count bytes at *at lie inside the tables; *at moves past them.
static bool take(const struct table_file* f, size_t* at, size_t count) {
    if (*at > f->end || count > f->end - *at) return false;
    *at += count;
    return true;
}

// The material of a table's name, as init_tb reads it into a BaseEntry.
static bool material_of_name(const char* men, struct BaseEntry* be, int pcs[16]) {
    memset(pcs, 0, 16 * sizeof pcs[0]);
    memset(be, 0, sizeof *be);
    int color = 0;
    for (const char* s = men; *s; s++) {
        if (*s == 'v' && color == 0) {
            color = 8;
            continue;
        }
        int type = char_to_piece_type(*s);
        if (type == 0 || be->num >= TB_PIECES) return false;
        pcs[type | color]++;
        be->num++;
    }
    if (color == 0 || pcs[W_KING] != 1 || pcs[B_KING] != 1) return false;
    be->hasPawns = pcs[W_PAWN] || pcs[B_PAWN];
    if (!be->hasPawns) {
        int singles = 0;
        for (int i = 0; i < 16; i++) singles += pcs[i] == 1;
        be->kk_enc = singles == 2;
    } else {
        be->pawns[0] = pcs[W_PAWN];
        be->pawns[1] = pcs[B_PAWN];
        if (pcs[B_PAWN] && (!pcs[W_PAWN] || pcs[W_PAWN] > pcs[B_PAWN]))
            Swap(be->pawns[0], be->pawns[1]);
    }
    return true;
}

// init_enc_info on the piece byte tb with shift, checked: the header names the
// material's men, each kind side by side (fill_squares fills a kind in one
// run), the leading pawns first and of the same kind as lead's (the first
// sub-table's, with which every probe starts), and its order nibbles name
// groups of men that the factors loop reaches. Fills ei and *tb_size.
static bool enc_info_ok(struct EncInfo* ei, const struct BaseEntry* be, const int pcs[16],
                        const uint8_t* tb, int shift, int t, int enc, int lead,
                        size_t* tb_size) {
    bool more_pawns = enc != PIECE_ENC && be->pawns[1] > 0;
    int count[16] = {0};
    for (int i = 0; i < be->num; i++) {
        ei->pieces[i] = (tb[i + 1 + more_pawns] >> shift) & 0x0f;
        ei->norm[i] = 0;
        count[ei->pieces[i]]++;
    }
    for (int p = 0; p < 16; p++)
        if (count[p] != pcs[p]) return false;
    for (int i = 1; i < be->num; i++)
        for (int j = i + 1; j < be->num && ei->pieces[i] != ei->pieces[i - 1]; j++)
            if (ei->pieces[j] == ei->pieces[i - 1]) return false;
    if (enc != PIECE_ENC) {
        if (TypeOfPiece(lead) != PAWN || ei->pieces[0] != lead || count[lead] != be->pawns[0])
            return false;
        if (more_pawns) {
            int other = ei->pieces[be->pawns[0]];
            if (TypeOfPiece(other) != PAWN || other == lead) return false;
        }
    }
    int order = (tb[0] >> shift) & 0x0f;
    int order2 = more_pawns ? (tb[1] >> shift) & 0x0f : 0x0f;
    int k = ei->norm[0] = enc != PIECE_ENC ? be->pawns[0] : be->kk_enc ? 2 : 3;
    if (more_pawns) {
        ei->norm[k] = be->pawns[1];
        k += ei->norm[k];
    }
    for (int i = k; i < be->num; i += ei->norm[i])
        for (int j = i; j < be->num && ei->pieces[j] == ei->pieces[i]; j++) ei->norm[i]++;
    int n = 64 - k;
    size_t f = 1;
    bool ordered = false, ordered2 = !more_pawns;
    for (int i = 0; k < be->num || i == order || i == order2; i++) {
        if (i == order) {
            ei->factor[0] = f;
            f *= enc == FILE_ENC ? PawnFactorFile[ei->norm[0] - 1][t] : be->kk_enc ? 462 : 31332;
            ordered = true;
        } else if (i == order2) {
            ei->factor[ei->norm[0]] = f;
            f *= subfactor(ei->norm[ei->norm[0]], 48 - ei->norm[0]);
            ordered2 = true;
        } else {
            ei->factor[k] = f;
            f *= subfactor(ei->norm[k], n);
            n -= ei->norm[k];
            k += ei->norm[k];
        }
    }
    *tb_size = f;
    return ordered && ordered2;
}

// One compressed table (setup_pairs' PairsData) as the checks see it.
struct pairs_check {
    bool constant; // one value for every position: nothing to decompress
    uint8_t flags;
    int block_bits, index_bits, min_len, max_len;
    uint32_t real_blocks, blocks, symbols;
    size_t header, symbols_at; // offsets of the header and of its symbol patterns
    size_t index_at, sizes_at, data_at;
    size_t tb_size, index_bytes, size_bytes, data_bytes;
    int max_leaf; // the largest value a symbol stands for
    uint8_t length[TB_MAX_SYMS]; // literals of each symbol, less one (Fathom's symLen)
    uint64_t base[CODE_BITS_MAX]; // decompress_pairs' code bases, by length - min_len
};

// calc_symLen, checked: both halves of a pair are symbols, the pairs hold no
// cycle (Fathom's recursion would not end) and no symbol stands for more
// literals than its byte counts. state: 0 not seen, 1 being expanded, 2 done.
static bool symbol_ok(const struct table_file* f, struct pairs_check* p, uint32_t s,
                      uint8_t* state) {
    if (state[s] == 2) return true;
    if (state[s] == 1) return false;
    state[s] = 1;
    const uint8_t* w = f->data + p->symbols_at + 3 * (size_t)s;
    uint32_t s2 = (w[2] << 4) | (w[1] >> 4);
    if (s2 == 0x0fff) {
        int value = w[0] | (w[1] & 0x0f) << 8;
        if (value > p->max_leaf) p->max_leaf = value;
        p->length[s] = 0;
    } else {
        uint32_t s1 = ((w[1] & 0x0f) << 8) | w[0];
        if (s1 >= p->symbols || s2 >= p->symbols) return false;
        if (!symbol_ok(f, p, s1, state) || !symbol_ok(f, p, s2, state)) return false;
        int length = p->length[s1] + p->length[s2] + 1;
        if (length > SYMBOL_LENGTH_MAX) return false;
        p->length[s] = (uint8_t)length;
    }
    state[s] = 2;
    return true;
}

// The code bases as setup_pairs computes them, and whether every code that
// decompress_pairs can meet decodes to a symbol: a code is read at the
// shortest length whose base it reaches, and its symbol is that length's
// offset plus its distance from the base.
static bool codes_ok(const struct table_file* f, struct pairs_check* p) {
    int h = p->max_len - p->min_len + 1;
    size_t offsets = p->header + 10;
    p->base[h - 1] = 0;
    for (int i = h - 2; i >= 0; i--)
        p->base[i] = (p->base[i + 1] + file_u16(f, offsets + 2 * i) -
                      file_u16(f, offsets + 2 * (i + 1))) /
                     2;
    for (int i = 0; i < h; i++) p->base[i] <<= 64 - (p->min_len + i);
    uint64_t below = UINT64_MAX; // the codes of this length lie below every shorter base
    bool bounded = false;
    for (int i = 0; i < h; i++) {
        int length = p->min_len + i;
        uint64_t low = p->base[i];
        if (!bounded || low < below) {
            uint64_t high = bounded ? below - 1 : UINT64_MAX;
            uint64_t last = file_u16(f, offsets + 2 * i) + ((high - low) >> (64 - length));
            if (last >= p->symbols) return false;
        }
        if (!bounded || low < below) below = low;
        bounded = true;
    }
    return true;
}

// setup_pairs at *at, checked; *at moves past the header.
static bool pairs_ok(const struct table_file* f, size_t* at, size_t tb_size, int kind,
                     struct pairs_check* p) {
    memset(p, 0, offsetof(struct pairs_check, length));
    p->header = *at;
    p->tb_size = tb_size;
    const uint8_t* d = f->data + *at;
    if (!take(f, at, 1)) return false;
    p->flags = d[0];
    if (d[0] & 0x80) {
        p->constant = true;
        if (!take(f, at, 1)) return false;
        p->max_leaf = kind == FATHOM_WDL ? d[1] : 0;
        return kind != FATHOM_WDL || d[1] <= WDL_LEAF_MAX;
    }
    if (!take(f, at, 9)) return false;
    p->block_bits = d[1];
    p->index_bits = d[2];
    p->real_blocks = file_u32(f, p->header + 4);
    p->blocks = p->real_blocks + d[3];
    p->max_len = d[8];
    p->min_len = d[9];
    if (p->min_len < 1 || p->max_len < p->min_len || p->max_len > CODE_BITS_MAX ||
        p->index_bits < 1 || p->index_bits > INDEX_BITS_MAX || p->block_bits > BLOCK_BITS_MAX ||
        p->real_blocks == 0 || p->blocks < p->real_blocks)
        return false;
    int h = p->max_len - p->min_len + 1;
    if (!take(f, at, 2 * (size_t)h + 2)) return false;
    p->symbols = file_u16(f, p->header + 10 + 2 * (size_t)h);
    p->symbols_at = p->header + 12 + 2 * (size_t)h;
    if (p->symbols == 0 || p->symbols >= TB_MAX_SYMS) return false;
    if (!take(f, at, 3 * (size_t)p->symbols + (p->symbols & 1))) return false;
    uint8_t state[TB_MAX_SYMS] = {0};
    for (uint32_t s = 0; s < p->symbols; s++)
        if (!symbol_ok(f, p, s, state)) return false;
    if (kind == FATHOM_WDL && p->max_leaf > WDL_LEAF_MAX) return false;
    if (!codes_ok(f, p)) return false;
    size_t run = (size_t)1 << p->index_bits;
    p->index_bytes = 6 * ((tb_size + run - 1) >> p->index_bits);
    p->size_bytes = 2 * (size_t)p->blocks;
    p->data_bytes = (size_t)p->real_blocks << p->block_bits;
    return true;
}

// Where the block-size walk of decompress_pairs from block, at literal lit,
// ends; false when it leaves the blocks.
static bool walk_ok(const struct table_file* f, const struct pairs_check* p, uint32_t block,
                    int64_t lit) {
    while (lit < 0) {
        if (block == 0) return false;
        block--;
        lit += file_u16(f, p->sizes_at + 2 * (size_t)block) + 1;
    }
    while (block < p->blocks && lit > file_u16(f, p->sizes_at + 2 * (size_t)block))
        lit -= file_u16(f, p->sizes_at + 2 * (size_t)block++) + 1;
    return block < p->real_blocks;
}

// Every index entry sends decompress_pairs to a block of data, for the first
// and the last position it covers, and so for those between (the walk moves
// the further, the further the position).
static bool index_ok(const struct table_file* f, const struct pairs_check* p) {
    size_t entries = p->index_bytes / 6;
    int64_t half = (int64_t)1 << (p->index_bits - 1);
    for (size_t i = 0; i < entries; i++) {
        size_t at = p->index_at + 6 * i;
        uint32_t block = file_u32(f, at);
        int64_t offset = file_u16(f, at + 4);
        size_t first = i << p->index_bits;
        size_t last = first + ((size_t)1 << p->index_bits) - 1;
        if (last >= p->tb_size) last = p->tb_size - 1;
        if (block >= p->blocks || !walk_ok(f, p, block, offset - half) ||
            !walk_ok(f, p, block, (int64_t)(last - first) + offset - half))
            return false;
    }
    return true;
}

// Decodes the whole of block as decompress_pairs would for its last literal
// (so as far as any probe of the block reads): false when that reads past the
// end of the file.
static bool block_decodes(const struct table_file* f, const struct pairs_check* p,
                          uint32_t block) {
    size_t at = p->data_at + ((size_t)block << p->block_bits);
    int lit = file_u16(f, p->sizes_at + 2 * (size_t)block);
    if (at > f->size || f->size - at < 8) return false;
    uint64_t code;
    memcpy(&code, f->data + at, sizeof code);
    code = from_be_u64(code);
    at += 8;
    uint32_t bits = 0;
    size_t offsets = p->header + 10;
    for (;;) {
        int l = p->min_len;
        while (code < p->base[l - p->min_len]) l++;
        uint32_t sym = file_u16(f, offsets + 2 * (size_t)(l - p->min_len)) +
                       (uint32_t)((code - p->base[l - p->min_len]) >> (64 - l));
        if (lit < (int)p->length[sym] + 1) return true;
        lit -= (int)p->length[sym] + 1;
        code <<= l;
        bits += l;
        if (bits >= 32) {
            bits -= 32;
            if (f->size - at < 4) return false;
            uint32_t word;
            memcpy(&word, f->data + at, sizeof word);
            code |= (uint64_t)from_be_u32(word) << bits;
            at += 4;
        }
    }
}

// A damaged block may decode further than its own bytes: at most one code of
// the longest length per literal, after the first eight bytes. Blocks that
// could so read past the end of the file are decoded whole.
static bool tail_ok(const struct table_file* f, const struct pairs_check* p) {
    size_t reach = 8 + 4 * (((size_t)UINT16_MAX + 1) * p->max_len / 32 + 1);
    size_t from = f->size > reach ? f->size - reach : 0;
    uint32_t block = 0;
    if (from > p->data_at) {
        size_t skip = (from - p->data_at) >> p->block_bits;
        block = skip < p->real_blocks ? (uint32_t)skip : p->real_blocks;
    }
    for (; block < p->real_blocks; block++) {
        size_t at = p->data_at + ((size_t)block << p->block_bits);
        size_t literals = (size_t)file_u16(f, p->sizes_at + 2 * (size_t)block) + 1;
        size_t worst = 8 + 4 * ((literals * p->max_len + 31) / 32);
        if (at + worst > f->size && !block_decodes(f, p, block)) return false;
    }
    return true;
}

// The maps of the DTZ values of sub-table t: where each of its four starts
// (as init_table keeps it, in 16 bits) and that a probe's value stays in the
// file. map is the offset of the maps.
static bool dtz_maps_ok(const struct table_file* f, size_t* at, size_t map, uint8_t flags,
                        int max_leaf) {
    if (!(flags & DTZ_MAP_FLAG)) return true;
    bool wide = flags & DTZ_WIDE_MAP_FLAG;
    if (wide) *at += *at & 1;
    for (int i = 0; i < 4; i++) {
        size_t index = *at + 1 - map;
        if (index > UINT16_MAX) return false;
        size_t reads = wide ? map + 2 * (index + max_leaf) + 2 : map + index + max_leaf + 1;
        if (reads > f->end) return false;
        if (*at >= f->end) return false;
        size_t length = wide ? (*at + 2 <= f->end ? 2 + 2 * (size_t)file_u16(f, *at) : SIZE_MAX)
                             : 1 + (size_t)f->data[*at];
        if (!take(f, at, length)) return false;
    }
    return true;
}

const char* fathom_table_fault(const uint8_t* data, size_t size, const char* men,
                               enum fathom_file_kind kind) {
    struct BaseEntry be;
    int pcs[16];
    if (!material_of_name(men, &be, pcs)) return "not a table's name";
    if (size < FILE_SIZE_GRAIN || size % FILE_SIZE_GRAIN != CHECKSUM_BYTES)
        return "its size is no table's";
    int type = kind == FATHOM_WDL ? WDL : DTZ;
    struct table_file f = {data, size, size - CHECKSUM_BYTES};
    if (file_u32(&f, 0) != tbMagic[type]) return "no table's magic number";
    if (!initialized) init_indices();

    // A WDL file holds both sides to move ("split") unless the material is
    // the same for both, and a probe of the other side reads the second half.
    bool split = type != DTZ && (data[4] & 0x01);
    bool symmetric = calc_key_from_pcs(pcs, false) == calc_key_from_pcs(pcs, true);
    if (type == WDL && split == symmetric) return "its header does not describe its material";
    int num = num_tables(&be, type);
    int enc = !be.hasPawns ? PIECE_ENC : FILE_ENC;
    struct EncInfo ei[8];
    size_t tb_size[4][2];
    size_t at = 5;
    size_t piece_bytes = be.num + 1 + (be.hasPawns && be.pawns[1]);
    // The first sub-table's leading pawns, after its order byte or bytes.
    int lead = be.hasPawns ? (data[at + 1 + (be.pawns[1] > 0)] & 0x0f) : 0;
    for (int t = 0; t < num; t++) {
        const uint8_t* tb = data + at;
        if (!take(&f, &at, piece_bytes) ||
            !enc_info_ok(&ei[t], &be, pcs, tb, 0, t, enc, lead, &tb_size[t][0]) ||
            (split && !enc_info_ok(&ei[num + t], &be, pcs, tb, 4, t, enc, lead, &tb_size[t][1])))
            return "its header does not describe its material";
    }
    at += at & 1;

    static struct pairs_check pairs[4][2]; // large: loads run one at a time
    int sides = split ? 2 : 1;
    for (int t = 0; t < num; t++)
        for (int side = 0; side < sides; side++)
            if (!pairs_ok(&f, &at, tb_size[t][side], kind, &pairs[t][side]))
                return "its compression tables are damaged";
    if (type == DTZ) {
        size_t map = at;
        for (int t = 0; t < num; t++)
            if (!dtz_maps_ok(&f, &at, map, pairs[t][0].flags, pairs[t][0].max_leaf))
                return "its value maps are damaged";
        at += at & 1;
    }
    for (int t = 0; t < num; t++)
        for (int side = 0; side < sides; side++) {
            pairs[t][side].index_at = at;
            if (!take(&f, &at, pairs[t][side].index_bytes)) return "its index runs past its end";
        }
    for (int t = 0; t < num; t++)
        for (int side = 0; side < sides; side++) {
            pairs[t][side].sizes_at = at;
            if (!take(&f, &at, pairs[t][side].size_bytes)) return "its index runs past its end";
        }
    for (int t = 0; t < num; t++)
        for (int side = 0; side < sides; side++) {
            size_t aligned = (at + 0x3f) & ~(size_t)0x3f;
            if (!take(&f, &at, aligned - at)) return "its data runs past its end";
            pairs[t][side].data_at = at;
            if (!take(&f, &at, pairs[t][side].data_bytes)) return "its data runs past its end";
        }
    for (int t = 0; t < num; t++)
        for (int side = 0; side < sides; side++) {
            const struct pairs_check* p = &pairs[t][side];
            if (p->constant) continue;
            if (!index_ok(&f, p)) return "its index is damaged";
            if (!tail_ok(&f, p)) return "its data is damaged";
        }
    return NULL;
}

// ---------------------------------------------------------------------------
// Set-up and probes.

static Pos pos_of(const struct fathom_position* p, unsigned rule50) {
    Pos pos = {p->white,   p->black,   p->kings,          p->queens,      p->rooks,
               p->bishops, p->knights, p->pawns,          (uint8_t)rule50, (uint8_t)p->ep,
               p->turn};
    return pos;
}

// The DTZ table first: a table that fails its set-up takes its whole material
// out of Fathom's hash, the WDL table with it. probe_table sets "success" only
// when it fails (0), or to -1 when a DTZ file holds the other side to move.
int fathom_set_up(const struct fathom_position* p) {
    Pos pos = pos_of(p, 0);
    int ready = 0, success = 1;
    probe_table(&pos, 0, &success, DTZ);
    if (success) ready |= FATHOM_HAS_DTZ;
    success = 1;
    probe_table(&pos, 0, &success, WDL);
    if (success) ready |= FATHOM_HAS_WDL;
    return ready;
}

bool fathom_probe_wdl(const struct fathom_position* p, int* wdl) {
    Pos pos = pos_of(p, 0);
    int success;
    int v = probe_wdl(&pos, &success);
    if (!success) return false;
    *wdl = v;
    return true;
}

bool fathom_probe_dtz(const struct fathom_position* p, int* dtz, bool* mated) {
    Pos pos = pos_of(p, 0);
    int success;
    int v = probe_dtz(&pos, &success);
    if (!success) return false;
    *mated = v == -1 && is_mate(&pos);
    *dtz = *mated ? 0 : v;
    return true;
}

// The distance from the root of each move, as root_probe_dtz counts it:
// through a capture or pawn move 1 (101 into a position that the 50-move rule
// makes a draw), else one more than the child's own; a mating move 1.
static bool root_distances(const Pos* pos, const TbMove* moves, int count, int* dtz) {
    for (int i = 0; i < count; i++) {
        Pos child;
        do_move(&child, pos, moves[i]);
        int success, v;
        if (child.rule50 == 0) {
            v = WdlToDtz[-probe_wdl(&child, &success) + 2];
        } else {
            v = -probe_dtz(&child, &success);
            v += v > 0 ? 1 : v < 0 ? -1 : 0;
        }
        if (!success) return false;
        if (v == 2 && is_mate(&child)) v = 1;
        dtz[i] = v;
    }
    return true;
}

int fathom_probe_root(const struct fathom_position* p, unsigned rule50,
                      struct fathom_root_move* moves, int capacity) {
    Pos pos = pos_of(p, rule50 > UINT8_MAX ? UINT8_MAX : rule50);
    TbMove legal[TB_MAX_MOVES];
    int count = (int)(gen_legal(&pos, legal) - legal);
    if (count > capacity) return -1;
    int dtz[TB_MAX_MOVES];
    bool distances = root_distances(&pos, legal, count, dtz);
    for (int i = 0; i < count; i++) {
        struct fathom_root_move* m = &moves[i];
        m->from = move_from(legal[i]);
        m->to = move_to(legal[i]);
        m->promotes = move_promotes(legal[i]);
        if (distances) {
            m->wdl = (int)dtz_to_wdl(pos.rule50, dtz[i]) - 2;
            m->distance = dtz[i] < 0 ? -dtz[i] : dtz[i];
            continue;
        }
        Pos child;
        do_move(&child, &pos, legal[i]);
        int success;
        m->wdl = -probe_wdl(&child, &success);
        m->distance = 0;
        if (!success) return -1;
    }
    return count;
}
