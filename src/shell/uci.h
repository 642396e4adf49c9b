// The command loop: reads one line of standard input at a time and acts on it.
// The same command_step runs from main's endless loop and from thread 0's input
// poll inside a search (poll_input); initialised and the flags of the "go"
// command (shell/go.h) decide what each command may do at that moment.
//
// The shell's files stand in this order, and each includes only those after it:
// main, bench, uci, display, go, report, poll.
#pragma once

#include "board/board.h"
#include "search/thread.h"

#include <cstddef>

constexpr int LINE_BUFFER_SIZE = 65536; // a command line holds at most 65535 characters

// The release version comes from the file VERSION at the top of the source tree,
// which the build passes as OSTRA_VERSION; the Debian package and the release
// archives are named from the same file.
#ifndef OSTRA_VERSION
#error "OSTRA_VERSION is not defined: the build reads it from the file VERSION"
#endif
#define ENGINE_NAME "Ostra II " OSTRA_VERSION

extern const char* const startpos_fen;
extern const char* const engine_name; // ENGINE_NAME

// Main thread only: deferred_init has run.
extern bool initialised;

// Reads one line of standard input and acts on it. End of input ends the process.
void command_step();
// Thread 0's part of its poll during a search (search_hooks.poll_input): the
// once-a-second statistics, then every command waiting on standard input, until
// one stops the search.
void poll_input(search_thread& t);
// Reads one line (at most size - 1 characters, cut at its first newline, a
// carriage return before the newline dropped); false at end of input.
bool my_file_read_line(char* buffer, int size);
// The one-time initialisation that depends on options; does nothing after the first call.
void deferred_init();
// Sets the global board from a "position" line ("fen " and the FEN, or the start
// position; then "moves " and the moves). The moves must be legal: the first one
// that does not parse or is not legal ends the list, and the position reached so
// far stays. Writes into line (the FEN is cut off before "moves ").
void position_command(char* line);
// The "setoption" command: stores the value of the option it names (unknown
// names are ignored; a text option's value in double quotes without them, and
// "value" with nothing after it as the empty text where the option's row says
// so), then runs what a change of that option needs at once (its row's
// option_effect): a bitbase option reloads the bitbases, "Hash" makes the table
// anew once initialised, a thread count makes the threads a larger count asks
// for once initialised. Called only while no search runs and no best move is
// pending.
void setoption_command(char* line);
// A "setoption" of a button ("Clear Hash", with or without a value) runs the
// button's effect and nothing else; true when the line names a button. Called
// only while no search runs and no best move is pending.
bool button_command(const char* line);
// Reopens the book and rereads the evaluation settings: after every "setoption"
// line the command loop acts on, whatever option it names, known or not.
void refresh_eval_settings();
