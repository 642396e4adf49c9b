// The transposition table, shared by every search thread without locks.
#pragma once

// Start-up: the table exists without slots.
void tt_setup();
// Sizes the table from "Hash", allocates and wipes it.
void tt_allocate();
// Frees the slots.
void tt_release();
// Empties every slot and restarts the generation count.
void tt_wipe();
