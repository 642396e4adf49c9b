/*
 * Holds the quitting flag, which "quit" sets before calling resume_helpers.
 */
#include "shell/threads.h"

std::atomic<bool> quitting{false};

void create_helpers() {}

void resume_helpers() {}
