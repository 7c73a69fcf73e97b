/*
 * Turns the host's data and the converted command into the settings of one split group. SetupSplit
 * is the entry point. It copies the command's settings, then sets up the dependent, then the
 * factors, covariates, effects and EMMEANS requests, then the subjects. Each categorical column
 * has its categories reordered before its category count is passed to the settings. Messages go to
 * the host sink or the parser, and name the group's split values when SPLIT FILE is on.
 */
#include "frontend/driver/KVLProcAdapter.h"

#include <string>

#include "host/procedure/output/BpComposite.h"
#include "host/procedure/output/BpError.h"
#include "host/procedure/data/IndependentDataStore.h"

namespace {

using QVR::DistributionType;
using QVR::ErrorCode;
using QVR::QVRStatus;

// Data order is the fallback, both for Data and for any value the switch does not list.
UACatOrder ToCatOrder(KVLCategoryOrder order) {
  switch (order) {
    case KVLCategoryOrder::Ascending:
      return UACatOrder::Ascending;
    case KVLCategoryOrder::Descending:
      return UACatOrder::Descending;
    case KVLCategoryOrder::Data:
      break;
  }
  return UACatOrder::Data;
}

// Without converted settings, case validity is judged by default-constructed settings.
std::unique_ptr<IKVLCaseValidity> ValidityFor(const KVLValidSpecs& specs) {
  if (specs.GetSettings() != nullptr) return CreateCaseValidity(*specs.GetSettings());
  return CreateCaseValidity(QVR::QVRSettings());
}

} // namespace

KVLProcAdapter::KVLProcAdapter(const KVLValidSpecs& specs, const KVLRecordLayout& layout,
                               const IndependentDataStore& data)
    : UAInputAdapter(data, layout.GetVarSpecs()), fSpecs(specs), fLayout(layout), fpValidity(ValidityFor(specs)) {}

// The i-th value is paired with the i-th split variable, to give the display form.
std::vector<BpSplitValue> KVLProcAdapter::GetSplitDisplayValues(int split) const {
  std::vector<BpSplitValue> shown;
  const std::vector<OBS> values = GetSplitValues(split);
  for (std::size_t i = 0; i < values.size(); ++i) {
    shown.push_back(BpSplitValue::Of(*GetData().GetVariable(GetSplitVars()[i]), values[i]));
  }
  return shown;
}

// Under SPLIT FILE the problem is reported as a warning that lists the current group's split
// values. Without it, the problem is reported as an error.
void KVLProcAdapter::DependentMessage(const char* plain, const char* split,
                                      const KVLAdapterMessages& messages) const {
  if (GetSplitFile()) {
    BpError(messages.fSink, messages.fpCatalogue, MessageLevel::Warning)
        .Show(BpComposite(split).SplitList(GetSplitDisplayValues(GetCurrentSplit())).Finish());
  } else {
    BpError(messages.fSink, messages.fpCatalogue, MessageLevel::Error).Show(BpComposite(plain).Finish());
  }
}

// Missing settings give InvalidSettings. A group with no valid cases keeps its settings copy and a
// default status, and only sets fbNoValidCases. A dependent failure returns that status, and a
// predictor or subject failure gives InvalidSettings.
KVLSplitSetup KVLProcAdapter::SetupSplit(const KVLAdapterMessages& messages) {
  KVLSplitSetup setup;
  if (fSpecs.GetSettings() == nullptr) {
    setup.fStatus = QVRStatus(ErrorCode::InvalidSettings, false);
    return setup;
  }
  setup.fpSettings = std::make_unique<QVR::QVRSettings>(*fSpecs.GetSettings());
  if (GetSplitCounts(GetCurrentSplit()).fNValid == 0) {
    setup.fbNoValidCases = true;
    return setup;
  }
  QVR::QVRSettings& settings = *setup.fpSettings;
  setup.fStatus = SetupDependent(settings, messages);
  if (!setup.fStatus.IsOK()) return setup;
  if (!SetupPredictors(settings, messages) || !SetupSubjects(settings)) {
    setup.fStatus = QVRStatus(ErrorCode::InvalidSettings, false);
  }
  return setup;
}

QVR::QVRStatus KVLProcAdapter::SetupDependent(QVR::QVRSettings& settings, const KVLAdapterMessages& messages) {
  // Only a single dependent is set up here; other dependent types return a default status.
  if (settings.GetDepType() != QVR::DependentType::Single) return QVRStatus();
  const int dep = fLayout.GetDepColumn();
  const int nCats = GetRecordCatVarSize(dep);
  if (settings.GetDistType() == DistributionType::Binomial) {
    if (nCats != 2) {
      DependentMessage(kBinomialTwoValues, kBinomialTwoValuesSplit, messages);
      return QVRStatus(ErrorCode::BinomialNDepNotTwo, false);
    }
    // After the ascending sort, index 0 is the lowest value and nCats-1 the highest. For the
    // values 0 and 1, a high reference is index 1. An explicit reference value overrides either
    // choice.
    ReorderRecordCats(dep, UACatOrder::Ascending);
    int reference = fSpecs.IsRefHighValue() ? nCats - 1 : 0;
    const KVLCategoryValue& ref = fSpecs.GetRefValue();
    if (ref.fbSet) {
      reference = EncodeRecordCatValue(dep, ref.fValue);
      // A negative encoding means the value is not among this group's categories.
      if (reference < 0) {
        const std::string name = GetData().GetVariable(fSpecs.GetDepIndex())->GetName().str();
        if (GetSplitFile()) {
          messages.fParser.AbsentDepValueSplits(name, ref.fText,
                                                SplitListArgument(GetSplitDisplayValues(GetCurrentSplit())).Joined());
        } else {
          messages.fParser.AbsentDepValue(name, ref.fText);
        }
        return QVRStatus(ErrorCode::InternalError, false);
      }
    }
    settings.SetDepRefCat(reference);
  } else if (settings.GetDistType() == DistributionType::OrdinalMultinomial) {
    if (nCats < 2) {
      DependentMessage(kMultinomialTwoValues, kMultinomialTwoValuesSplit, messages);
      return QVRStatus(ErrorCode::MultinomialNDepOne, false);
    }
    // An ordinal dependent takes the command's dependent category order, not the factor order.
    ReorderRecordCats(dep, ToCatOrder(fSpecs.GetDepCatOrder()));
    settings.SetNDepCats(nCats);
  }
  return QVRStatus();
}

bool KVLProcAdapter::SetupPredictors(QVR::QVRSettings& settings, const KVLAdapterMessages& messages) {
  bool ok = true;
  const UACatOrder factorOrder = ToCatOrder(fSpecs.GetFactorCatOrder());
  for (const int column : fLayout.GetFactorColumns()) {
    ReorderRecordCats(column, factorOrder);
    // The call comes before `&& ok`, so every factor is still added after an earlier failure. The
    // same holds in the loops below.
    ok = settings.AddFactor(column, GetRecordCatVarSize(column)) && ok;
  }
  for (const int column : fLayout.GetCovariateColumns()) ok = settings.AddCovariate(column) && ok;
  const auto toColumn = [this](int vexaIndex) { return fLayout.ToColumn(vexaIndex); };
  for (const KVLEffectSpec& effect : fSpecs.GetModelEffects()) {
    ok = settings.AddModelEffect(effect.ToModelEffect(toColumn)) && ok;
  }
  const std::vector<KVLEmmeansRequest>& requests = fSpecs.GetEmmeans();
  for (std::size_t r = 0; r < requests.size(); ++r) {
    QVR::QVREmmeansSpec spec = requests[r].ToSpec(toColumn);
    const KVLCategoryValue& ref = requests[r].fSimpleRef;
    // A simple contrast reference is encoded among the compare factor's categories. An absent
    // value leaves -1 and a warning, and the request is still added.
    if (spec.fContrastType == QVR::ContrastType::Simple && ref.fbSet && !requests[r].fvCompare.empty()) {
      spec.fContrastRefCat = EncodeRecordCatValue(spec.GetCompareFactor(), ref.fValue);
      if (spec.fContrastRefCat < 0) {
        spec.fContrastRefCat = -1;
        const std::string request = "EMMEANS " + std::to_string(r + 1);
        BpComposite message(GetSplitFile() ? kAbsentSimpleRefSplit : kAbsentSimpleRef);
        message.Add(ref.fText).Add(request);
        if (GetSplitFile()) message.SplitList(GetSplitDisplayValues(GetCurrentSplit()));
        BpError(messages.fSink, messages.fpCatalogue, MessageLevel::Warning).Show(message.Finish());
      }
    }
    settings.AddEmmeans(spec);
  }
  return ok;
}

bool KVLProcAdapter::SetupSubjects(QVR::QVRSettings& settings) {
  bool ok = true;
  // Subject and within-subject categories are sorted ascending only when sorted cases are
  // requested; otherwise they keep data order.
  const UACatOrder order = fSpecs.IsSortCases() ? UACatOrder::Ascending : UACatOrder::Data;
  for (const int column : fLayout.GetSubjectColumns()) {
    ReorderRecordCats(column, order);
    ok = settings.AddSubject(column, GetRecordCatVarSize(column)) && ok;
  }
  for (const int column : fLayout.GetWithinSubjectColumns()) {
    ReorderRecordCats(column, order);
    ok = settings.AddWithinSubject(column, GetRecordCatVarSize(column)) && ok;
  }
  return ok;
}
