/*
 * Builds the single message shown when the system refuses an allocation. PeakMemory reads the
 * process's peak address space from /proc/self/status, and WhatItHad pairs it with the RLIMIT_AS
 * soft limit to state what the program had. OutOfMemoryMessage chooses its wording from the
 * RunStage kind. When the failure is an MCMemoryShortage, it uses that object's own description
 * and amount; for a plain std::bad_alloc it falls back to a generic phrase.
 */
#include "cli/OutOfMemory.h"

#include <sys/resource.h>

#include <cstdint>
#include <fstream>
#include <string>

#include <fmt/format.h>

#include "host/math/MCMemoryShortage.h"

namespace {

// The most address space the process has held (VmPeak), in bytes; 0 when unknown.
std::uint64_t PeakMemory() {
  // A file that cannot be opened, or has no VmPeak line, falls through to 0, which callers read as
  // unknown.
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    // The line reads like "VmPeak:   409600 kB"; stoull skips the leading blanks and stops at the
    // space before kB, so 409600 * 1024 = 419430400 bytes.
    if (line.rfind("VmPeak:", 0) == 0) return std::stoull(line.substr(7)) * 1024;  // given in kB
  }
  return 0;
}

// " (korvel is limited to 400.0 MB and had taken 13.1 MB)", as far as known.
std::string WhatItHad() {
  const std::uint64_t peak = PeakMemory();
  struct rlimit limit {};
  // An unlimited RLIMIT_AS counts as no limit, so only a finite soft limit is reported.
  const bool limited = ::getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY;
  // Four cases give four phrasings: limit and peak, limit only, peak only, or an empty string when
  // neither is known.
  if (limited && peak > 0) {
    return fmt::format(" (korvel is limited to {} and had taken {})", MCMemoryAmountText(limit.rlim_cur),
                       MCMemoryAmountText(peak));
  }
  if (limited) return fmt::format(" (korvel is limited to {})", MCMemoryAmountText(limit.rlim_cur));
  if (peak > 0) return fmt::format(" (korvel had taken {})", MCMemoryAmountText(peak));
  return {};
}

// "488.4 MB", "at least 457.8 MB"
std::string AmountText(const MCMemoryShortage& shortage) {
  // The "at least " prefix marks a shortage whose byte count is a lower bound.
  return (shortage.IsAtLeast() ? "at least " : "") + MCMemoryAmountText(shortage.Bytes());
}

} // namespace

std::string OutOfMemoryMessage(const RunStage& stage, const std::bad_alloc& failure) {
  const std::string had = WhatItHad();
  // A null shortage means the failure was an ordinary std::bad_alloc with no amount attached.
  const auto* shortage = dynamic_cast<const MCMemoryShortage*>(&failure);
  switch (stage.fKind) {
    case RunStage::Kind::RunningCommand: {
      // One thread reads "1 thread", and any other count gets the plural "s".
      std::string needed = fmt::format("command {} on {} cases of {} variables ({} thread{} for the data passes) needed ",
                                       stage.fCommand, MCGroupedCountText(static_cast<std::uint64_t>(stage.fNCases)),
                                       stage.fNVariables, stage.fNThreads, stage.fNThreads == 1 ? "" : "s");
      // With a shortage, the text reads "... needed <what> (<amount>), more than ..."; without
      // one, it reads "needed more memory than ...".
      needed += shortage != nullptr ? fmt::format("{} ({}), more", shortage->what(), AmountText(*shortage))
                                    : std::string("more memory");
      return fmt::format(
          "Not enough memory: {} than korvel could get{}. The model's matrices grow with the square of its number "
          "of parameters, and each thread keeps its own copies of some: use fewer factor levels or effects, fewer "
          "threads (--threads 1), or give korvel more memory.",
          needed, had);
    }
    case RunStage::Kind::ReadingData: {
      const std::string needed =
          shortage != nullptr ? fmt::format("{} need {}, more", shortage->what(), AmountText(*shortage))
                              : "reading the data file " + stage.fDataPath + " needed more memory";
      return fmt::format("Not enough memory: {} than korvel could get{}. Give korvel more memory, or use a data file "
                         "with fewer cases or variables.",
                         needed, had);
    }
    case RunStage::Kind::Writing:
      return fmt::format("Not enough memory: writing the results needed more memory than korvel could get{}. Give "
                         "korvel more memory.",
                         had);
    // Starting, and any kind not listed, fall through to the generic message below.
    case RunStage::Kind::Starting:
      break;
  }
  return fmt::format("Not enough memory: korvel could not get the memory it needed{}. Give korvel more memory.", had);
}
