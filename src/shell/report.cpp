#include "shell/report.h"

void report_bestmove() {}

void report_lock_init() {}
