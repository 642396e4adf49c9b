// Search reporting: thread statistics, the multi-PV lines merged from all
// threads under the report lock, and the final statistics with "bestmove".
#pragma once

// Final statistics and "bestmove"; runs when no thread searches.
void report_bestmove();
// Initialises the report lock (deferred initialisation).
void report_lock_init();
