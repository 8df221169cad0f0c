// The program's exit statuses, defined once for every layer and every
// program of the project (the game, the tournament, the relay): the
// services end a run with the first two, the hosts and main add the others.
#pragma once

namespace services {

// The game ended (the farewell, "B", the break key), or a host stopped the
// run (a closed window, a script that ran out at a prompt).
inline constexpr int kExitSuccess = 0;
// A service stopped the program with an error ("Illegal function call",
// "Out of memory"), or the program could not run at all (no window).
inline constexpr int kExitFailure = 1;
// A bad option or script, or an output (trace, recording, shot, dump) that
// could not be written.
inline constexpr int kExitUsage = 2;
// A bot ended a headless run: a malformed line, an exit, or silence past
// its time limit.
inline constexpr int kExitBotFailed = 3;
// A headless run stopped by a signal ends as the shell reports a process
// the signal killed: 128 and the signal's number (SIGTERM 143, SIGINT 130,
// SIGHUP 129), though it ended cleanly.
inline constexpr int kExitSignalBase = 128;
constexpr int exit_status_for_signal(int signal_number) {
  return kExitSignalBase + signal_number;
}
// A bot's child process whose program could not be started at all, as a
// shell says it (command not found).
inline constexpr int kExitCannotStartProgram = 127;

}  // namespace services
