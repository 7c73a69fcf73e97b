// The one message of a run that cannot get the memory it needs (the system
// refuses an allocation: a limit set with ulimit -v, or a machine without
// the memory). The run's objects have been unwound by then, so that its
// temporary files are gone and no result file was put in place; the message
// says what needed the memory, how much where that is known, how much the
// program had, and what the user can do about it.
#pragma once

#include <new>
#include <string>

// Where a run was when memory ran out; the program keeps it up to date.
struct RunStage {
  enum class Kind { Starting, ReadingData, RunningCommand, Writing };
  Kind fKind = Kind::Starting;
  std::string fDataPath;
  int fCommand = 0;         // 1-based
  long long fNCases = 0;
  int fNVariables = 0;
  int fNThreads = 0;
};

std::string OutOfMemoryMessage(const RunStage& stage, const std::bad_alloc& failure);
