/*
 * Turns the validated specification record into a solver settings object. FillRoles maps
 * data-source indices to columns with the caller's ColumnMap. The remaining fill steps copy
 * distribution and link, scale, criteria and GEE settings. FillScale reads the distribution back
 * from the settings, so it must run after FillDistributionAndLink has applied the fallbacks and
 * the negative binomial k = 0 remapping. Convert hands the settings and a new stop processor to
 * the record only when every step succeeds. RecordVariables lists the data indices that each role
 * uses.
 */
#include "frontend/command/KVLSettingsConversion.h"

#include <memory>

#include "frontend/command/KVLDistLinkRules.h"
#include "host/math/MCMV.h"

namespace KVLSettingsConversion {
namespace {

using QVR::DistributionType;
using QVR::LinkType;
using QVR::ScaleType;

// Every setter's result is chained through ok, so the first failure stops the later roles from
// being set; an Unknown dependent form fails at once.
bool FillRoles(const KVLValidSpecs& specs, const ColumnMap& toColumn, QVR::QVRSettings& settings) {
  bool ok = true;
  switch (specs.GetDepForm()) {
    case QVR::DependentType::Single:
      ok = settings.SetDependent(toColumn(specs.GetDepIndex()));
      break;
    case QVR::DependentType::EventsTrials:
      ok = settings.SetEventsTrials(toColumn(specs.GetEventsIndex()),
                                    toColumn(specs.GetTrialsIndex()));
      break;
    case QVR::DependentType::EventsConstTrials:
      ok = settings.SetEventsConstantTrials(toColumn(specs.GetEventsIndex()),
                                            static_cast<double>(specs.GetFixedTrials()));
      break;
    case QVR::DependentType::Unknown:
      ok = false;
      break;
  }
  // A negative index means the role is absent, so the frequency and scale weights are only set
  // when the command named them.
  if (ok && specs.GetFreqWeightIndex() >= 0) {
    ok = settings.SetFrequencyWeight(toColumn(specs.GetFreqWeightIndex()));
  }
  if (ok && specs.GetScaleWeightIndex() >= 0) {
    ok = settings.SetOmegaWeight(toColumn(specs.GetScaleWeightIndex()));
  }
  if (ok && specs.GetOffsetType() == QVR::OffsetType::Variable) {
    ok = settings.SetOffsetVariable(toColumn(specs.GetOffsetIndex()));
  } else if (ok && specs.GetOffsetType() == QVR::OffsetType::Value) {
    ok = settings.SetOffsetValue(specs.GetOffsetValue());
  }
  return ok;
}

void FillDistributionAndLink(const KVLValidSpecs& specs, QVR::QVRSettings& settings) {
  // An events/trials response is always fit as binomial, whatever distribution the record holds.
  const bool eventsTrials = specs.GetDepForm() == QVR::DependentType::EventsTrials ||
                            specs.GetDepForm() == QVR::DependentType::EventsConstTrials;
  DistributionType dist = eventsTrials ? DistributionType::Binomial : specs.GetDist();
  LinkType link = specs.GetLink();
  double linkParam = specs.GetLinkParam();

  // The permitted-link check only applies when both distribution and link were given. When only
  // the distribution was given, the default link for it is taken. Otherwise the record's link is
  // used unchanged.
  if (specs.IsDistGiven() && specs.IsLinkGiven()) {
    if (!KVLDistLinkRules::IsPermitted(specs.GetPermittedLinks(dist), link,
                                       specs.GetNegBinParam())) {
      // A pair that does not fit falls back to the closed-form model, or to
      // the canonical binomial link for events/trials.
      if (eventsTrials) {
        link = LinkType::Logit;
      } else {
        dist = DistributionType::Normal;
        link = LinkType::Identity;
      }
      // The fallback link takes no parameter, so any given link parameter is dropped by marking it
      // missing.
      linkParam = MCMV::gMissingValue;
    }
  } else if (specs.IsDistGiven()) {
    // The Tweedie parameter is passed because the default link can depend on it; the choice
    // supplies both the link and its parameter.
    const auto choice = KVLDistLinkRules::DefaultLink(dist, specs.GetTweedieParam(), link);
    link = choice.fLink;
    linkParam = choice.fLinkParam;
  }

  // Negative binomial with k = 0 is the Poisson model; the flag keeps the
  // test of k = 0 (the Lagrange multiplier test) available.
  bool negBinK0 = false;
  // This test runs after the fallback, so a negative binomial that was replaced by the normal
  // model is not remapped.
  if (dist == DistributionType::NegativeBinomial && specs.GetNegBinParam() == 0.0) {
    dist = DistributionType::Poisson;
    negBinK0 = true;
  }

  settings.SetDistribution(dist);
  settings.SetNegBinK0(negBinK0);
  // With k = 0 remapped to Poisson, the distribution parameter is fixed; otherwise the record's
  // choice (fixed or estimated) is kept.
  settings.SetDistParamType(negBinK0 ? QVR::DistParamType::Fixed : specs.GetDistParamType());
  // After the remapping, a negative binomial here always has k > 0. A Tweedie power is only set
  // when it is not missing; in every other case the settings keep their own parameter.
  if (dist == DistributionType::NegativeBinomial && specs.GetNegBinParam() > 0.0) {
    settings.SetDistParam(specs.GetNegBinParam());
  } else if (dist == DistributionType::Tweedie && !MCMV::IsMissing(specs.GetTweedieParam())) {
    settings.SetDistParam(specs.GetTweedieParam());
  }
  settings.SetLink(link);
  // A missing link parameter leaves the settings' own value untouched.
  if (!MCMV::IsMissing(linkParam)) settings.SetLinkParam(linkParam);
}

void FillScale(const KVLValidSpecs& specs, QVR::QVRSettings& settings) {
  const DistributionType dist = settings.GetDistType();
  const bool fixedByFamily = dist == DistributionType::Binomial ||
                             dist == DistributionType::NegativeBinomial ||
                             dist == DistributionType::Poisson;
  // These families have no free dispersion: the scale is 1 unless the user
  // asked for a moment estimate or a value.
  if (fixedByFamily && specs.GetScaleType() == ScaleType::MLE) {
    // Example: a Poisson model whose scale defaulted to MLE in ApplyDefaults ends up here with a
    // fixed scale of 1. A moment estimate or an explicit value for these families passes through
    // unchanged below.
    settings.SetScaleType(ScaleType::Fixed);
    settings.SetScaleValue(1.0);
    return;
  }
  settings.SetScaleType(specs.GetScaleType());
  // The scale value is only copied for a fixed scale; estimated scales take no starting value from
  // the record.
  if (specs.GetScaleType() == ScaleType::Fixed) settings.SetScaleValue(specs.GetScaleValue());
}

void FillCriteria(const KVLValidSpecs& specs, QVR::QVRSettings& settings) {
  // The record keeps the level in percent; 95 becomes 0.95.
  settings.SetCILevel(specs.GetCILevel() / 100.0);
  settings.SetCIType(specs.GetCIType());
  // The profile tolerance governs the whole interval search.
  settings.SetCIConvTol(specs.GetProfileTol());
  settings.SetPLCILLConvTol(specs.GetProfileTol());
  settings.SetPLCIHessConvTol(specs.GetProfileTol());

  // One MAXITERATIONS bounds the main fit, the profile-likelihood interval search and the
  // constrained fits alike.
  settings.SetMaxIter(specs.GetMaxIter());
  settings.SetPLCIMaxIter(specs.GetMaxIter());
  settings.SetSQPMaxIter(specs.GetMaxIter());

  settings.SetHessConvTol(specs.GetHConv());
  settings.SetHessConvType(specs.GetHConvType());
  settings.SetLLConvTol(specs.GetLConv());
  settings.SetLLConvType(specs.GetLConvType());
  settings.SetParamConvTol(specs.GetPConv());
  settings.SetParamConvType(specs.GetPConvType());
  // Constrained estimation (likelihood-ratio tests) converges like the fit.
  settings.SetSQPHessConvTol(specs.GetHConv());
  settings.SetSQPHessConvType(specs.GetHConvType());
  settings.SetSQPLLConvTol(specs.GetLConv());
  settings.SetSQPLLConvType(specs.GetLConvType());
  settings.SetSQPParamConvTol(specs.GetPConv());
  settings.SetSQPParamConvType(specs.GetPConvType());
  // The Type I/III fits use the log-likelihood criterion: the default, or
  // LCONVERGE when the user gave it (the parse copied it there).
  settings.SetTestConvTol(specs.GetTestConv());
  settings.SetTestConvType(specs.GetTestConvType());

  settings.SetAnalysisType(specs.GetAnalysisType());
  settings.SetChiSquareType(specs.GetChiSquareType());
  settings.SetCheckSepIter(specs.GetCheckSepIter());
  settings.SetMaxStepHalving(specs.GetMaxStepHalving());
  settings.SetCovEstimator(specs.GetCovEstimator());
  settings.SetLLFuncType(specs.GetLLFuncType());
  settings.SetOptimMethod(specs.GetOptimMethod());
  settings.SetFisherIters(specs.GetFisherIters());
  settings.SetSingularTol(specs.GetSingularTol());
  settings.SetInitParams(specs.GetInitValues());
  settings.SetInitDistParam(specs.GetInitDistParam());
}

void FillRepeated(const KVLValidSpecs& specs, QVR::QVRSettings& settings) {
  // Only a REPEATED subcommand makes the model GEE; the GEE settings below are still copied in
  // both cases.
  settings.SetModelType(specs.IsRepeated() ? QVR::ModelType::GEE : QVR::ModelType::QVRM);
  settings.SetWorkCorrType(specs.GetWorkCorrType());
  settings.SetWorkCorrMatrix(specs.GetFixedCorr());
  // The M-dependent order is only set when positive, so other correlation types leave the
  // settings' default.
  if (specs.GetMDependent() > 0) settings.SetMDependent(specs.GetMDependent());
  settings.SetAdjustWorkCorr(specs.IsAdjustCorr());
  settings.SetCorrUpdateIter(specs.GetCorrUpdateIter());
  settings.SetGEEParamConvType(specs.GetGEEPConvType());
  settings.SetGEEHessConvTol(specs.GetGEEHConv());
  settings.SetGEEParamConvTol(specs.GetGEEPConv());
  settings.SetGEEMaxIter(specs.GetGEEMaxIter());
  settings.SetGEECovEstimator(specs.GetGEECovEstimator());
  // SORT = YES: the host sorts the cases by subject, and a subject is every
  // case with its key; SORT = NO: a subject is a run of equal keys in data order.
  settings.SetNeedSort(specs.IsSortCases());
  settings.SetSorted(specs.IsSortCases());
}

} // namespace

// Roles come first because they are the only step that can fail; nothing after them returns a
// result.
bool FillSettings(const KVLValidSpecs& specs, const ColumnMap& toColumn,
                  MCStopProcessor* stopProcessor, QVR::QVRSettings& settings) {
  if (!FillRoles(specs, toColumn, settings)) return false;
  settings.SetIntercept(specs.UseIntercept());
  FillDistributionAndLink(specs, settings);
  FillScale(specs, settings);
  FillCriteria(specs, settings);
  FillRepeated(specs, settings);
  settings.SetHistoryFreq(specs.GetHistoryFreq());
  settings.SetEstimableFunctions(specs.IsPrint(KVLPrintOption::GEF));
  // The omnibus test belongs to the model summary, which GEE models do not show.
  settings.SetOmnibusTest(specs.IsPrint(KVLPrintOption::Summary) && !specs.IsRepeated());
  settings.SetStopProcessor(stopProcessor);
  return true;
}

// Collects the data indices that the fit reads: response roles, factors, covariates, an offset
// variable, both weights and the GEE subject lists. Negative indices mark unused roles and are
// skipped. A variable used in two roles appears twice, since no deduplication is done.
std::vector<int> RecordVariables(const KVLValidSpecs& specs) {
  std::vector<int> vars;
  const auto add = [&vars](int index) {
    if (index >= 0) vars.push_back(index);
  };
  add(specs.GetDepIndex());
  add(specs.GetEventsIndex());
  add(specs.GetTrialsIndex());
  for (const int f : specs.GetFactors()) add(f);
  for (const int c : specs.GetCovariates()) add(c);
  if (specs.GetOffsetType() == QVR::OffsetType::Variable) add(specs.GetOffsetIndex());
  add(specs.GetScaleWeightIndex());
  add(specs.GetFreqWeightIndex());
  for (const int s : specs.GetSubjects()) add(s);
  for (const int w : specs.GetWithinSubjects()) add(w);
  return vars;
}

// On failure both objects are freed here and the record is left without a conversion; on success
// the record takes ownership of both, and the stop processor outlives the settings' pointer to it.
bool Convert(KVLValidSpecs& specs, const ColumnMap& toColumn) {
  auto settings = std::make_unique<QVR::QVRSettings>();
  auto stop = std::make_unique<MCStopProcessor>();
  if (!FillSettings(specs, toColumn, stop.get(), *settings)) return false;
  specs.AdoptConversion(std::move(settings), std::move(stop));
  return true;
}

} // namespace KVLSettingsConversion
