#include "shell/poll.h"

#include "platform/platform.h"

bool poll_reads_input = true;

bool stdin_has_input() { return platform_input_waiting(); }
