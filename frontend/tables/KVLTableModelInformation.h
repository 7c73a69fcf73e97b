// "Model Information" (identifier "ModelInformation"), with PRINT MODELINFO.
// The table is made once, before the data are read, and completed later:
//
//  - Make (before the data pass): one row per item along "Content", each a
//    label and a value: "Dependent Variable", or "Events Variable" with
//    "Trials Variable" or "Number of Trials"; "Probability Distribution";
//    "Link Function"; "Offset Variable" or "Offset"; "Scale Weight Variable";
//    with REPEATED "Subject Effect" and "Within-Subject Effect" (one row per
//    variable) and "Working Correlation Matrix Structure". An ordinal
//    dependent carries "Cumulative link function in order ^1 ..." with the
//    order of its categories.
//  - AddSplitRows (per split, after its fit): for a binomial dependent the
//    footnote "Response category ^1, reference category ^2" on the dependent
//    row (with ", split [%1 = %2:,^1 = ^2:]3" under split files); and, with
//    an estimated negative binomial k and no split files, the estimate in
//    place of "MLE" in the distribution row.
//  - AddLinkInformation (after all splits): an odds power or power link with
//    parameter 0 is the logit or log link: "Equivalent to the ^1 link
//    function" on the link row.
#pragma once

#include <memory>

#include "engine/settings/QVREnums.h"
#include "host/math/MCMV.h"

namespace QVR {
class QVRSettings;
}
class BpCategory;
class BpPivotTable;
class BpProcedure;
class KVLColumnLabels;
class KVLValidSpecs;
class VEXA_DataSource;

class KVLTableModelInformation {
 public:
  // The table from the command and the run's converted settings; null
  // without PRINT MODELINFO.
  static std::unique_ptr<KVLTableModelInformation> Make(BpProcedure& procedure, const KVLValidSpecs& specs,
                                                        const QVR::QVRSettings& settings,
                                                        const VEXA_DataSource& dictionary);

  // `settings` and `labels` are the split's; `estimatedK` the fitted k of a
  // negative binomial model with k estimated (missing otherwise).
  void AddSplitRows(const BpProcedure& procedure, const QVR::QVRSettings& settings, const KVLColumnLabels& labels,
                    double estimatedK = MCMV::gMissingValue);
  void AddLinkInformation(const BpProcedure& procedure);

  BpPivotTable& GetTable() const { return *fpTable; }

 private:
  KVLTableModelInformation() = default;

  BpPivotTable* fpTable = nullptr;
  BpCategory* fpDependentRow = nullptr;
  BpCategory* fpDistributionRow = nullptr;
  BpCategory* fpLinkRow = nullptr;
  QVR::LinkType fLink = QVR::LinkType::Identity;
  double fLinkParam = MCMV::gMissingValue;
  bool fbLinkEquivalenceShown = false;
};
