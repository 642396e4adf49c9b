// The analysis commands of ostra-tool, over the engine in processes of its own.
//
//   analyse IN.pgn [--out OUT.pgn] [--html REPORT.html] [--movetime MS | --nodes N | --depth D]
//           [--jobs J] [--threads T] [--shard K/N] [--engine PATH]
//   epd FILE [--movetime MS | --nodes N | --depth D] [--jobs J] [--threads T] [--engine PATH]
//
// analyse searches every position of each game's main line and writes the
// games back annotated (annotate.h), to OUT.pgn or standard output, each as
// soon as it and the games before it are done; a game that cannot be read is
// reported on standard error and copied unchanged. --shard K/N analyses the
// K-th of N consecutive parts of the file (the games a..b with a = (K-1)G/N + 1
// and b = KG/N of G games), so that the parts' outputs, joined in order, are
// the whole file's. epd searches the positions of an EPD file that have "bm"
// or "am" operations and prints one line per position and the count solved.
//
// Every search starts from an empty table after "ucinewgame", so a result
// depends only on the position, the moves before it and the limit: with a node
// or depth limit and one thread per engine the output does not depend on the
// number of jobs.
#pragma once

#include "analyse/engine.h"

#include <string>

// The part of G games that shard K of N takes: games first .. last - 1 (0-based).
void shard_range(int games, int shard, int shards, int* first, int* last);

int analyse_command(int argc, char** argv);
int epd_command(int argc, char** argv);
