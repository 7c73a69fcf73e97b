// The progress display: one line on standard error, rewritten in place
// ("\r" and erase-to-end-of-line), driven by the host's case counter and
// iteration counter. It is redrawn at most ten times a second, erased before
// any message is written (ProgressAwareSink) and when the run ends, and
// never written to standard output. A disabled display writes nothing.
#pragma once

#include <chrono>
#include <ostream>
#include <string>

#include "frontend/driver/KVLDriverProgress.h"
#include "host/procedure/output/MessageSink.h"

class ProgressLine final : public IKVLDriverProgress {
 public:
  ProgressLine(std::ostream& err, bool enabled) : fErr(err), fbEnabled(enabled) {}
  ~ProgressLine() override { Clear(); }

  void CaseCounter(long long nRecords) override;
  void IterationCounter(int counter, int nRows) override;
  // The command being run (1-based) of `count`.
  void SetCommand(int index, int count);
  // Erases the line if it is shown.
  void Clear();

 private:
  void Draw(bool force);

  std::ostream& fErr;
  const bool fbEnabled;
  bool fbShown = false;
  int fCommand = 0;
  int fNCommands = 0;
  long long fNRecords = -1;
  int fIterCounter = -1;
  int fNIterations = 0;
  std::chrono::steady_clock::time_point fLastDraw{};
};

// Passes messages on to `inner` after erasing the progress line, so that a
// message never shares a line with it.
class ProgressAwareSink final : public IMessageSink {
 public:
  ProgressAwareSink(ProgressLine& line, IMessageSink& inner) : fLine(line), fInner(inner) {}
  void Message(MessageLevel level, std::string_view text) override {
    fLine.Clear();
    fInner.Message(level, text);
  }

 private:
  ProgressLine& fLine;
  IMessageSink& fInner;
};
