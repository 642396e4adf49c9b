// Shared set-up of the in-process fuzz targets: engine tables built once, and
// fatal errors turned into an exception that the target catches, so that bad
// input which the engine rejects on purpose is not reported as a crash. Any
// other way out (a sanitizer report, an assert, a crash) is a finding.
#pragma once

#include <string>

struct fuzz_fatal {
    std::string message;
};

// Tables, options and the piece-square table, and the fatal hook.
void fuzz_engine_setup();
// True when message is one the engine is meant to end with on bad input.
bool fuzz_expected_fatal(const std::string& message);
// Makes and unmakes every legal move of the board and checks the record each
// time; aborts on any inconsistency.
void fuzz_check_moves(struct board_rec& board);
