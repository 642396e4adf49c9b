// Fathom's file opening in the Syzygy library (fathom_files.cpp, called from
// fathom.c): it opens only the table files that the library accepts.
#pragma once

// Whether Fathom may open the file of this name: a table of at most
// EGBB_PAIRS + 2 men that passed its checks (syzygy.cpp). A file found
// damaged is remembered, with why, for the engine to name. During a load only.
bool table_file_accepted(const char* name);
