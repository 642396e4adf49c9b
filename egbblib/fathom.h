// What egbblib/fathom.c adds to Fathom's interface (tbprobe.h).
#pragma once

#include <tbprobe.h>

#ifdef __cplusplus
extern "C" {
#endif

// Sets up the WDL and the DTZ table of the material of the position given by
// its bitboards (one bit per man; turn true for White to move), as the first
// probe of each would: maps the file and reads its headers. A material without
// such a table, and a table set up before, are left as they are. The position
// must be one the tables can encode: distinct squares, no pawn on the first or
// last rank. While no probe runs.
void fathom_set_up(uint64_t white, uint64_t black, uint64_t kings, uint64_t queens, uint64_t rooks,
                   uint64_t bishops, uint64_t knights, uint64_t pawns, bool turn);

#ifdef __cplusplus
}
#endif
