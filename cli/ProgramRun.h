// The korvel program's run: reads the syntax and the data file, runs each
// KORVEL command in turn over the active data set, shows the messages on
// standard error as they are issued, and writes the output document (and,
// when asked, the data set with its new variables).
//
// Exit status: 0 when every command ran (warnings allowed); 1 when a command
// was refused or ended in an error, a result file could not be written, or
// the run could not get the memory it needed (one message, OutOfMemory);
// 2 for a usage error, an unreadable syntax, data or dictionary file; 130
// when the user stopped the run with Ctrl-C, 143 after SIGTERM, 129 after
// SIGHUP (128 + the signal's number; InterruptHandler).
//
// Files appear complete or not at all. The output file and the saved data
// set are written only when every command succeeded; otherwise an earlier
// file of the same name stays as it was and a note says so. Standard output,
// which is no file, receives the document in any case once commands ran.
#pragma once

#include <ostream>

#include "cli/ProgramOptions.h"

inline constexpr int kExitOk = 0;
inline constexpr int kExitCommandFailed = 1;
inline constexpr int kExitUsage = 2;
inline constexpr int kExitInterrupted = 130;

int RunProgram(const ProgramOptions& options, std::ostream& out, std::ostream& err);
