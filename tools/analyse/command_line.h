// The command line of the analysis commands, and the few file chores they
// share: reading their options (each command's own and the search options),
// reading a whole file, the limit as text.
#pragma once

#include "analyse/pool.h"

#include <string>

struct command_options {
    std::string input, out, html;
    pool_settings pool; // the engine, the jobs, its threads and the limit
    int shard = 1, shards = 1;
};

// Reads the words after the command's name (analyse or epd); 0, or the exit
// status of a usage error (the reason and the usage on standard error).
int read_options(int argc, char** argv, bool analyse, command_options& options);
// The whole file into text; false when it cannot be read (platform_error_text tells why).
bool read_file(const std::string& path, std::string& text);
// "1000000 nodes", "depth 12", "500 ms".
std::string limit_text(const search_limit& limit);
