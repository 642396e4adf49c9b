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
// Included whole, so that the set-up can call Fathom's own table probe.
//
// On Windows Fathom opens its tables with CreateFile, which reads the name as
// ANSI text; fathom_open_file (fathom_files.cpp) opens a name that is valid
// UTF-8 as UTF-8, as the engine opens its files (platform/file_names.h), so
// that the tables of folders named in any language load.
#ifdef _WIN32
#include <windows.h>
HANDLE fathom_open_file(const char* name, DWORD access, DWORD share,
                        LPSECURITY_ATTRIBUTES security, DWORD disposition, DWORD flags,
                        HANDLE template_file);
#undef CreateFile
#define CreateFile fathom_open_file
#endif
#define TB_NO_HELPER_API
#define TB_CUSTOM_POP_COUNT(x) ((unsigned)__builtin_popcountll(x))
#include "tbprobe.c"

#include "fathom.h"

void fathom_set_up(uint64_t white, uint64_t black, uint64_t kings, uint64_t queens,
                   uint64_t rooks, uint64_t bishops, uint64_t knights, uint64_t pawns, bool turn)
{
    Pos pos = {white, black, kings, queens, rooks, bishops, knights, pawns, 0, 0, turn};
    int success;
    probe_table(&pos, 0, &success, WDL);
    probe_table(&pos, 0, &success, DTZ);
}
