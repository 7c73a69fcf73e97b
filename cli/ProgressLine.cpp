/*
 * Keeps the latest command number, case count and iteration count, and redraws one status line
 * from them. SetCommand starts each command with a forced draw. The two counters only store their
 * value and ask for an unforced draw, which the 100 ms throttle may skip. A skipped value still
 * shows on the next draw that goes through.
 */
#include "cli/ProgressLine.h"

#include <fmt/format.h>

namespace {

constexpr auto kRedrawInterval = std::chrono::milliseconds(100);

// The iteration listeners by their counter: main fit, profile-likelihood
// intervals, Type I tests, Type III tests.
const char* IterationRole(int counter) {
  switch (counter) {
    case 0: return "model";
    case 1: return "profile intervals";
    case 2: return "Type I tests";
    case 3: return "Type III tests";
    default: return "fit";
  }
}

} // namespace

void ProgressLine::SetCommand(int index, int count) {
  fCommand = index;
  fNCommands = count;
  // The new command's line shows no cases or iteration until its counters report again.
  fNRecords = -1;
  fIterCounter = -1;
  fNIterations = 0;
  Draw(true);
}

void ProgressLine::CaseCounter(long long nRecords) {
  fNRecords = nRecords;
  if (nRecords < 0) return;  // a reset: the next count redraws
  Draw(false);
}

void ProgressLine::IterationCounter(int counter, int nRows) {
  fIterCounter = counter;
  fNIterations = nRows;
  Draw(false);
}

void ProgressLine::Draw(bool force) {
  if (!fbEnabled) return;
  const auto now = std::chrono::steady_clock::now();
  // The throttle applies only to unforced draws while a line is shown. A first line always
  // appears. For example, a count arriving 40 ms after the last draw is stored but not drawn yet.
  if (!force && fbShown && now - fLastDraw < kRedrawInterval) return;
  fLastDraw = now;
  std::string text = fNCommands > 1 ? fmt::format("korvel: command {} of {}", fCommand, fNCommands)
                                    : std::string("korvel: running");
  if (fNRecords >= 0) text += fmt::format(", {} cases read", fNRecords);
  if (fIterCounter >= 0) text += fmt::format(", iteration {} ({})", fNIterations, IterationRole(fIterCounter));
  fErr << '\r' << text << "\x1b[K" << std::flush;
  fbShown = true;
}

void ProgressLine::Clear() {
  if (!fbShown) return;
  fErr << "\r\x1b[K" << std::flush;
  fbShown = false;
}
