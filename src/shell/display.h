// The commands that show what the engine holds, for a person at a console or a
// tool checking the engine: "d" (the board of the last "position", its FEN,
// key and checkers) and "eval" (the evaluation's trace of that position). The
// command loop runs them only while no search runs, after the deferred
// initialisation (the evaluation needs its weights and tables); they print
// through send_line and change no state.
#pragma once

// "d": the board as a diagram with White at the bottom (rank 8 first), then
// "Fen: ", "Key: " (the position key in hex) and "Checkers:" with the squares of
// the men giving check (nothing after it when there are none).
void display_command();
// "eval": the trace of eval_trace_send for the global board, in thread 0's tables.
void eval_command();
