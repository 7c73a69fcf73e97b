#include "host/procedure/adapter/UAInpAdaptMsg.h"

#include <algorithm>
#include <string>

#include "host/procedure/output/BpComposite.h"
#include "host/procedure/output/BpError.h"

// A run without split files that has no valid case has failed: the message is
// an error, as the exit status says. Under split files only that group goes
// without results, which a warning says.
void UAInpAdaptMsg::NoValidCases() const {
  BpError(fSink, fpCatalogue, MessageLevel::Error).Show(BpComposite(kNoValidCases).Finish());
}

void UAInpAdaptMsg::NoValidCasesSplit(const std::vector<BpSplitValue>& split) const {
  BpError(fSink, fpCatalogue, MessageLevel::Warning).Show(BpComposite(kNoValidCasesSplit).SplitList(split).Finish());
}

void UAInpAdaptMsg::CasesLeftOut(const UAMissingTally& tally, const std::vector<BpSplitValue>* split) const {
  // The variables with missing values, most first (the one that left out
  // every case leads), then the weight.
  std::vector<std::pair<std::string, long long>> missing;
  for (const auto& entry : tally.fvNMissing) {
    if (entry.second > 0) missing.push_back(entry);
  }
  std::stable_sort(missing.begin(), missing.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
  std::vector<std::string> parts;
  for (std::size_t i = 0; i < missing.size(); ++i) {
    const std::string count = std::to_string(missing[i].second);
    if (i == 0) {
      parts.push_back(count + (missing[i].second == 1 ? " has" : " have") + " a missing value of " + missing[i].first);
    } else {
      parts.push_back(count + " of " + missing[i].first);
    }
  }
  if (tally.fNBadWeight > 0)
    parts.push_back(std::to_string(tally.fNBadWeight) +
                    (tally.fNBadWeight == 1 ? " has" : " have") +
                    " a frequency weight that is missing or rounds to 0 or less");
  if (parts.empty()) return;
  std::string list = parts.front();
  for (std::size_t i = 1; i < parts.size(); ++i) list += (i + 1 == parts.size() ? " and " : ", ") + parts[i];

  BpComposite message(split != nullptr ? kCasesLeftOutSplit : kCasesLeftOut);
  message.Add(std::to_string(tally.fNCases)).Add(list);
  if (split != nullptr) message.SplitList(*split);
  BpError(fSink, fpCatalogue, MessageLevel::Note).Show(message.Finish());
}

void UAInpAdaptMsg::NoValidCasesForSelect() const {
  BpError(fSink, fpCatalogue, MessageLevel::Note).Show(BpComposite(kNoValidCasesForSelect).Finish());
}
