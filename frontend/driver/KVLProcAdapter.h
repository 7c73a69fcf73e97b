// The procedure's input adapter: the host's adapter over the variables of the
// record layout, with the model's case-validity test, its flags, and the set-
// up of each split group once the group's categories are known.
//
// Per-split set-up (after the group's first data pass), on a copy of the
// run's settings:
//  1. binomial single dependent: exactly two categories (else 130091, "Dependent
//     variable must have two values..."), ordered ascending; the reference
//     category is the code of an explicit REFERENCE value (a value absent from
//     the group: 130094 and the parser's absent-value message), else the last
//     (LAST) or the first (FIRST) code;
//  2. ordinal multinomial: at least two categories (else 130092, "Dependent
//     variable must have at least two values..."), ordered by the dependent's
//     ORDER; their number goes to the settings;
//  3. factors, ordered by the factors' ORDER, with their category counts;
//     then covariates, model effects and EMMEANS requests (the reference value
//     of a simple contrast encoded against the compared factor; a value absent
//     from the group leaves the request without one, with a warning);
//  4. subject and within-subject variables with their counts, ascending when
//     SORT = YES.
// Without split files the dependent messages are errors; with them they are
// warnings in split form. A group without any used case is set up without
// categories: it has nothing to fit, which the record file reports.
#pragma once

#include <memory>
#include <span>
#include <vector>

#include "engine/settings/QVRSettings.h"
#include "engine/settings/QVRStatus.h"
#include "frontend/driver/KVLCaseValidity.h"
#include "frontend/driver/KVLRecordLayout.h"
#include "frontend/command/KVLValidSpecs.h"
#include "host/procedure/output/BpSplitValue.h"
#include "host/procedure/output/MessageSink.h"
#include "host/procedure/parser/ParserMessage.h"
#include "host/procedure/output/TextCatalogue.h"
#include "host/procedure/adapter/UAInputAdapter.h"

// The split's settings and what became of its set-up.
struct KVLSplitSetup {
  std::unique_ptr<QVR::QVRSettings> fpSettings;
  QVR::QVRStatus fStatus;        // OK, or the error that keeps the group from being fitted
  bool fbNoValidCases = false;   // the group has no used case
};

// Where the set-up's messages go.
struct KVLAdapterMessages {
  IMessageSink& fSink;
  ParserMessage& fParser;
  const ITextCatalogue* fpCatalogue = nullptr;
};

class KVLProcAdapter final : public UAInputAdapter {
 public:
  static constexpr const char* kBinomialTwoValues = "Dependent variable must have two values...";
  static constexpr const char* kBinomialTwoValuesSplit =
      "Dependent variable must have two values for split [%1 = %2:,^1 = ^2:]1...";
  static constexpr const char* kMultinomialTwoValues = "Dependent variable must have at least two values...";
  static constexpr const char* kMultinomialTwoValuesSplit =
      "Dependent variable must have at least two values for split [%1 = %2:,^1 = ^2:]1...";
  static constexpr const char* kAbsentSimpleRef =
      "The reference category ^1 of the simple contrast of ^2 does not occur in the data; the contrast uses "
      "its default reference category.";
  static constexpr const char* kAbsentSimpleRefSplit =
      "The reference category ^1 of the simple contrast of ^2 does not occur in the data of split "
      "[%1 = %2:,^1 = ^2:]3; the contrast uses its default reference category.";

  // The specification record must have been converted (it holds the run's
  // settings); it, the layout and the data set must outlive the adapter.
  KVLProcAdapter(const KVLValidSpecs& specs, const KVLRecordLayout& layout, const IndependentDataStore& data);

  // The flags raised since the last reset (the start of the current group).
  const KVLValidityFlags& GetValidityFlags() const { return fFlags; }
  void ResetValidFlags() override { fFlags = KVLValidityFlags{}; }

  // The set-up of the current split group (see above).
  KVLSplitSetup SetupSplit(const KVLAdapterMessages& messages);

  // The split values of a group as messages and table headings show them.
  std::vector<BpSplitValue> GetSplitDisplayValues(int split) const;

 protected:
  bool IsValidCase(std::span<const double> values) override { return fpValidity->IsValid(values, fFlags); }

 private:
  QVR::QVRStatus SetupDependent(QVR::QVRSettings& settings, const KVLAdapterMessages& messages);
  bool SetupPredictors(QVR::QVRSettings& settings, const KVLAdapterMessages& messages);
  bool SetupSubjects(QVR::QVRSettings& settings);
  void DependentMessage(const char* plain, const char* split, const KVLAdapterMessages& messages) const;

  const KVLValidSpecs& fSpecs;
  const KVLRecordLayout& fLayout;
  std::unique_ptr<IKVLCaseValidity> fpValidity;
  KVLValidityFlags fFlags;
};
