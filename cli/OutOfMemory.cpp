#include "cli/OutOfMemory.h"

#include <sys/resource.h>

#include <cstdint>
#include <fstream>
#include <string>

#include <fmt/format.h>

#include "host/procedure/data/MemoryShortage.h"

namespace {

// The most address space the process has held (VmPeak), in bytes; 0 when unknown.
std::uint64_t PeakMemory() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmPeak:", 0) == 0) return std::stoull(line.substr(7)) * 1024;  // given in kB
  }
  return 0;
}

// " (korvel is limited to 2.0 GB and had taken 1.9 GB)", as far as known.
std::string WhatItHad() {
  const std::uint64_t peak = PeakMemory();
  struct rlimit limit {};
  const bool limited = ::getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY;
  if (limited && peak > 0) {
    return fmt::format(" (korvel is limited to {} and had taken {})", MemoryAmountText(limit.rlim_cur),
                       MemoryAmountText(peak));
  }
  if (limited) return fmt::format(" (korvel is limited to {})", MemoryAmountText(limit.rlim_cur));
  if (peak > 0) return fmt::format(" (korvel had taken {})", MemoryAmountText(peak));
  return {};
}

} // namespace

std::string OutOfMemoryMessage(const RunStage& stage, const std::bad_alloc& failure) {
  const auto* shortage = dynamic_cast<const MemoryShortage*>(&failure);
  const std::string had = WhatItHad();
  switch (stage.fKind) {
    case RunStage::Kind::RunningCommand:
      return fmt::format(
          "Not enough memory: command {} on {} cases of {} variables, with {} thread{} for the data passes, needed "
          "more memory than korvel could get{}. The model's matrices grow with the square of its number of "
          "parameters, and each thread keeps its own copies of them: use fewer factor levels or effects, fewer "
          "threads (--threads 1), or give korvel more memory.",
          stage.fCommand, GroupedCountText(static_cast<std::uint64_t>(stage.fNCases)), stage.fNVariables,
          stage.fNThreads, stage.fNThreads == 1 ? "" : "s", had);
    case RunStage::Kind::Writing:
      return fmt::format("Not enough memory: writing the results needed more memory than korvel could get{}. "
                         "Give korvel more memory.",
                         had);
    case RunStage::Kind::ReadingData:
      if (shortage != nullptr) {
        return fmt::format("Not enough memory: {}, more than korvel could get{}. Give korvel more memory, or use a "
                           "data file with fewer cases or variables.",
                           shortage->what(), had);
      }
      return fmt::format("Not enough memory: reading the data file {} needed more memory than korvel could get{}. "
                         "Give korvel more memory, or use a data file with fewer cases or variables.",
                         stage.fDataPath, had);
    case RunStage::Kind::Starting:
      break;
  }
  return fmt::format("Not enough memory: korvel could not get the memory it needed{}. Give korvel more memory.", had);
}
