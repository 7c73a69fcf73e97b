// The input adapter's standard messages about cases, issued to the run's
// message stream (translated through the catalogue when one is given).
#pragma once

#include <vector>

#include "host/procedure/adapter/UAInputAdapter.h"
#include "host/procedure/output/BpSplitValue.h"
#include "host/procedure/output/MessageSink.h"
#include "host/procedure/output/TextCatalogue.h"

class UAInpAdaptMsg {
 public:
  static constexpr const char* kNoValidCases = "There are no valid cases for this analysis.";
  static constexpr const char* kNoValidCasesSplit = "There are no valid cases in split [%1 = %2:,^1 = ^2:]1.";
  static constexpr const char* kCasesLeftOut = "Of the ^1 cases, ^2.";
  static constexpr const char* kCasesLeftOutSplit = "Of the ^1 cases of split [%1 = %2:,^1 = ^2:]3, ^2.";
  static constexpr const char* kNoValidCasesForSelect =
      "The active data set has no variables, so no cases can be selected.";

  // The sink (and the catalogue) must outlive the object.
  explicit UAInpAdaptMsg(IMessageSink& sink, const ITextCatalogue* catalogue = nullptr)
      : fSink(sink), fpCatalogue(catalogue) {}

  // No case of the data set (or of the only group) can be used: an error.
  void NoValidCases() const;
  // No case of one split group can be used (a warning); `split` names the group.
  void NoValidCasesSplit(const std::vector<BpSplitValue>& split) const;
  // Which variables left the cases of a group out: "Of the 189 cases, 189
  // have a missing value of lwt and 4 of age." (`split` null without split
  // files). Nothing when no case was left out for a missing value or weight.
  void CasesLeftOut(const UAMissingTally& tally, const std::vector<BpSplitValue>* split) const;
  // The data set has nothing to select cases from.
  void NoValidCasesForSelect() const;

 private:
  IMessageSink& fSink;
  const ITextCatalogue* fpCatalogue;
};
