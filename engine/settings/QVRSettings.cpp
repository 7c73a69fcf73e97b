/*
 * Implements the settings record's setters and queries. Each role setter first checks through
 * IsFreeColumn that the column is non-negative and has no role yet, then stores it, clears the
 * fields of the roles it excludes, and calls RoleChanged so that GetMaxVarIndex recomputes its
 * cache. The distribution and link setters keep the negative binomial link parameter equal to k
 * through TieNegBinLinkParam. The checked setters go through StoreCount and StoreTolerance, which
 * leave the field as it was when they refuse. IsCanonicalLink and IsValid also read the link
 * descriptors that FindLink returns.
 */
#include "engine/settings/QVRSettings.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <system_error>

#include "engine/links/QVRLinkDescriptor.h"

namespace QVR {
namespace {

bool Contains(const std::vector<int32_t>& list, int32_t value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

// An empty list gives -1, the same value as an unused role index, so it never raises the maximum
// in GetMaxVarIndex.
int32_t MaxOf(const std::vector<int32_t>& list) {
  return list.empty() ? -1 : *std::max_element(list.begin(), list.end());
}

// A tolerance is a non-negative number; the negated comparison refuses NaN.
bool StoreTolerance(double& field, double value) {
  if (!(value >= 0.0)) return false;
  field = value;
  return true;
}

// The minimum is inclusive: StoreCount(f, 0, 1) refuses, and f keeps its old value.
bool StoreCount(int32_t& field, int32_t value, int32_t minimum) {
  if (value < minimum) return false;
  field = value;
  return true;
}

// The system's temporary directory with a trailing separator, "." when the
// platform cannot name one.
std::string DefaultTempDir() {
  // The error_code overload reports failure here instead of throwing, so a platform without a
  // temporary directory gives "." and the constructor still succeeds.
  std::error_code error;
  const std::filesystem::path dir = std::filesystem::temp_directory_path(error);
  if (error || dir.empty()) return ".";
  std::string text = dir.string();
  // back() is safe because an empty path has already returned. For example "/tmp" becomes "/tmp/",
  // and "/tmp/" is kept as it is.
  if (text.back() != std::filesystem::path::preferred_separator) {
    text += std::filesystem::path::preferred_separator;
  }
  return text;
}

} // namespace

// Only the temporary directory is computed here; every other field takes its in-class default.
QVRSettings::QVRSettings() : fTempDir(DefaultTempDir()) {}

// ---- Roles ---------------------------------------------------------------------

bool QVRSettings::SetDependent(int32_t index) {
  // Setting the column that is already the dependent is refused, because it counts as used.
  // Clearing events, trials and constant trials frees those columns for other roles and leaves one
  // response form.
  if (!IsFreeColumn(index)) return false;
  fDepIndex = index;
  fDepType = DependentType::Single;
  fEventsIndex = -1;
  fTrialsIndex = -1;
  fConstTrials = MCMV::gMissingValue;
  RoleChanged();
  return true;
}

bool QVRSettings::SetEventsTrials(int32_t events, int32_t trials) {
  // IsFreeColumn checks each column only against the existing roles, not against the other
  // argument, so equal events and trials columns need this separate test.
  if (events == trials || !IsFreeColumn(events) || !IsFreeColumn(trials)) return false;
  fEventsIndex = events;
  fTrialsIndex = trials;
  fDepType = DependentType::EventsTrials;
  fDepIndex = -1;
  fConstTrials = MCMV::gMissingValue;
  RoleChanged();
  return true;
}

bool QVRSettings::SetEventsConstantTrials(int32_t events, double trials) {
  // !(trials > 0.0) also refuses NaN and zero, on top of the missing and infinite checks.
  if (!IsFreeColumn(events) || MCMV::IsMissing(trials) || !std::isfinite(trials) ||
      !(trials > 0.0)) {
    return false;
  }
  fEventsIndex = events;
  fConstTrials = trials;
  fDepType = DependentType::EventsConstTrials;
  fDepIndex = -1;
  fTrialsIndex = -1;
  RoleChanged();
  return true;
}

// Overwriting the field frees the previous weight column, because IsVariableUsed only looks at the
// current value.
bool QVRSettings::SetFrequencyWeight(int32_t index) {
  if (!IsFreeColumn(index)) return false;
  fFreqWeightIndex = index;
  RoleChanged();
  return true;
}

bool QVRSettings::SetOmegaWeight(int32_t index) {
  if (!IsFreeColumn(index)) return false;
  fOmegaIndex = index;
  RoleChanged();
  return true;
}

bool QVRSettings::SetOffsetVariable(int32_t index) {
  if (!IsFreeColumn(index)) return false;
  fOffsetIndex = index;
  fOffsetType = OffsetType::Variable;
  fOffsetValue = MCMV::gMissingValue;
  RoleChanged();
  return true;
}

// Infinite values are refused, as are missing ones, and setting a value frees any offset column.
bool QVRSettings::SetOffsetValue(double value) {
  if (MCMV::IsMissing(value) || !std::isfinite(value)) return false;
  fOffsetValue = value;
  fOffsetType = OffsetType::Value;
  fOffsetIndex = -1;
  RoleChanged();
  return true;
}

// fvFactors and fvFactorSizes stay parallel: a factor and its category count share one position,
// and AddModelEffect relies on this.
bool QVRSettings::AddFactor(int32_t index, int32_t nCategories) {
  if (!IsFreeColumn(index) || nCategories < 1) return false;
  fvFactors.push_back(index);
  fvFactorSizes.push_back(nCategories);
  RoleChanged();
  return true;
}

bool QVRSettings::AddCovariate(int32_t index) {
  if (!IsFreeColumn(index)) return false;
  fvCovariates.push_back(index);
  RoleChanged();
  return true;
}

// Subjects are checked only against their own list, so a column may be both a subject and a
// factor. A subject does not count in IsVariableUsed.
bool QVRSettings::AddSubject(int32_t index, int32_t size) {
  if (index < 0 || IsSubject(index) || size < 1) return false;
  fvSubjects.push_back(index);
  fvSubjectSizes.push_back(size);
  RoleChanged();
  return true;
}

bool QVRSettings::AddWithinSubject(int32_t index, int32_t size) {
  if (index < 0 || IsWithinSubject(index) || size < 1) return false;
  fvWithinSubjects.push_back(index);
  fvWithinSubjectSizes.push_back(size);
  RoleChanged();
  return true;
}

// Every column is checked before anything is appended, so a refused effect leaves all lists
// unchanged.
bool QVRSettings::AddModelEffect(const QVRModelEffect& effect) {
  if (effect.IsEmpty()) return false;
  for (const int32_t factor : effect.GetFactors()) {
    if (!Contains(fvFactors, factor)) return false;
  }
  for (const int32_t covariate : effect.GetCovariates()) {
    if (!Contains(fvCovariates, covariate)) return false;
  }
  fvModelEffects.push_back(effect);
  // The position found in fvFactors is valid because the first loop confirmed that the factor is
  // there. With factors {3, 5}, sizes {2, 4} and an effect on factor 5, position 1 adds 5 with
  // size 4, unless an earlier effect already registered it.
  for (const int32_t factor : effect.GetFactors()) {
    if (Contains(fvEffectFactors, factor)) continue;
    const auto position = std::find(fvFactors.begin(), fvFactors.end(), factor) - fvFactors.begin();
    fvEffectFactors.push_back(factor);
    fvEffectFactorSizes.push_back(fvFactorSizes[static_cast<size_t>(position)]);
  }
  for (const int32_t covariate : effect.GetCovariates()) {
    if (!Contains(fvEffectCovariates, covariate)) fvEffectCovariates.push_back(covariate);
  }
  return true;
}

// ---- Distribution and link -----------------------------------------------------

void QVRSettings::TieNegBinLinkParam() {
  // Both the distribution and the link must be negative binomial; any other pairing leaves
  // fLinkParam alone.
  if (fDistType == DistributionType::NegativeBinomial && fLinkType == LinkType::NegativeBinomial) {
    fLinkParam = fDistParam;
  }
}

void QVRSettings::SetDistribution(DistributionType type) {
  fDistType = type;
  // A missing k defaults to 1.0 before the tie, so the negative binomial link never receives a
  // missing parameter from here.
  if (type == DistributionType::NegativeBinomial) {
    if (MCMV::IsMissing(fDistParam)) fDistParam = 1.0;
    TieNegBinLinkParam();
  }
}

void QVRSettings::SetLink(LinkType type) {
  fLinkType = type;
  TieNegBinLinkParam();
}

// Distributions other than the negative binomial and the Tweedie refuse every value.
bool QVRSettings::SetDistParam(double value) {
  bool accepted = false;
  if (fDistType == DistributionType::NegativeBinomial) {
    accepted = value > 0.0 && std::isfinite(value);
  } else if (fDistType == DistributionType::Tweedie) {
    accepted = value > 1.0 && value < 2.0;
  }
  if (!accepted) return false;
  fDistParam = value;
  // Only the link type is tested here, so with the Tweedie and the negative binomial link the
  // power is copied as well.
  if (fLinkType == LinkType::NegativeBinomial) fLinkParam = value;
  return true;
}

// The comparison is exact, and a NaN never equals k, so under the tied pair a NaN is refused.
bool QVRSettings::SetLinkParam(double value) {
  if (fDistType == DistributionType::NegativeBinomial && fLinkType == LinkType::NegativeBinomial &&
      value != fDistParam) {
    return false;
  }
  fLinkParam = value;
  return true;
}

// ---- Checked values ------------------------------------------------------------

bool QVRSettings::SetDepRefCat(int32_t value) { return StoreCount(fDepRefCat, value, -1); }

bool QVRSettings::SetScaleValue(double value) {
  // The negated test also refuses NaN, as well as zero and negative values.
  if (!(value > 0.0)) return false;
  fScaleValue = value;
  return true;
}

bool QVRSettings::SetCILevel(double value) {
  // A level of 0 is accepted and 1 is refused; NaN fails both comparisons and is refused.
  if (!(value >= 0.0 && value < 1.0)) return false;
  fCILevel = value;
  return true;
}

void QVRSettings::SetCIType(CIType type) {
  fCIType = type;
  // SetDataTransform writes the same flag, so whichever of the two is called last wins.
  fbDataTransform = type != CIType::Profile;
}

// These four counts need at least 1; the counts from SetMaxIter to SetNSkipReports also accept 0.
bool QVRSettings::SetCheckSepIter(int32_t value) { return StoreCount(fCheckSepIter, value, 1); }
bool QVRSettings::SetMaxStepHalving(int32_t value) { return StoreCount(fMaxStepHalving, value, 1); }
bool QVRSettings::SetFisherIters(int32_t value) { return StoreCount(fFisherIters, value, 1); }
bool QVRSettings::SetHistoryFreq(int32_t value) { return StoreCount(fHistoryFreq, value, 1); }
bool QVRSettings::SetMaxIter(int32_t value) { return StoreCount(fMaxIter, value, 0); }
bool QVRSettings::SetPLCIMaxIter(int32_t value) { return StoreCount(fPLCIMaxIter, value, 0); }
bool QVRSettings::SetSQPMaxIter(int32_t value) { return StoreCount(fSQPMaxIter, value, 0); }
bool QVRSettings::SetGEEMaxIter(int32_t value) { return StoreCount(fGEEMaxIter, value, 0); }
bool QVRSettings::SetCorrUpdateIter(int32_t value) { return StoreCount(fCorrUpdateIter, value, 0); }
bool QVRSettings::SetNSkipReports(int32_t value) { return StoreCount(fNSkipReports, value, 0); }

bool QVRSettings::SetLLConvTol(double value) { return StoreTolerance(fLLConvTol, value); }
bool QVRSettings::SetParamConvTol(double value) { return StoreTolerance(fParamConvTol, value); }
bool QVRSettings::SetHessConvTol(double value) { return StoreTolerance(fHessConvTol, value); }
bool QVRSettings::SetGEEHessConvTol(double value) { return StoreTolerance(fGEEHessConvTol, value); }
bool QVRSettings::SetGEEParamConvTol(double value) {
  return StoreTolerance(fGEEParamConvTol, value);
}
bool QVRSettings::SetCIConvTol(double value) { return StoreTolerance(fCIConvTol, value); }
bool QVRSettings::SetSingularTol(double value) { return StoreTolerance(fSingularTol, value); }
bool QVRSettings::SetPLCILLConvTol(double value) { return StoreTolerance(fPLCILLConvTol, value); }
bool QVRSettings::SetPLCIHessConvTol(double value) {
  return StoreTolerance(fPLCIHessConvTol, value);
}
bool QVRSettings::SetSQPLLConvTol(double value) { return StoreTolerance(fSQPLLConvTol, value); }
bool QVRSettings::SetSQPParamConvTol(double value) {
  return StoreTolerance(fSQPParamConvTol, value);
}
bool QVRSettings::SetSQPHessConvTol(double value) { return StoreTolerance(fSQPHessConvTol, value); }
bool QVRSettings::SetTestConvTol(double value) { return StoreTolerance(fTestConvTol, value); }

// ---- Queries -------------------------------------------------------------------

bool QVRSettings::IsVariableUsed(int32_t index) const {
  // A negative index is rejected first, so the -1 held by unused role fields never makes -1 look
  // used. Subjects and within-subject columns are not counted.
  if (index < 0) return false;
  return index == fDepIndex || index == fEventsIndex || index == fTrialsIndex ||
         index == fFreqWeightIndex || index == fOmegaIndex || index == fOffsetIndex ||
         Contains(fvFactors, index) || Contains(fvCovariates, index);
}

bool QVRSettings::IsSubject(int32_t index) const {
  return index >= 0 && Contains(fvSubjects, index);
}

bool QVRSettings::IsWithinSubject(int32_t index) const {
  return index >= 0 && Contains(fvWithinSubjects, index);
}

int32_t QVRSettings::GetMaxVarIndex() const {
  // The cache is refilled lazily, and -1 means "not computed". When no column is in use the result
  // is -1 and is recomputed on each call. For example, factors {2, 7} and dependent 4, with every
  // other role unused, give 7.
  if (fMaxVarIndex >= 0) return fMaxVarIndex;
  fMaxVarIndex = std::max({MaxOf(fvFactors), MaxOf(fvCovariates), fDepIndex, fEventsIndex,
                           fTrialsIndex, fFreqWeightIndex, fOmegaIndex, fOffsetIndex,
                           MaxOf(fvSubjects), MaxOf(fvWithinSubjects)});
  return fMaxVarIndex;
}

int32_t QVRSettings::GetNDepCategories() const {
  if (IsBinomialSingle()) return 2;
  if (fDistType == DistributionType::OrdinalMultinomial) return fNDepCats;
  return 0;
}

bool QVRSettings::IsBinomialEventsTrials() const {
  return fDistType == DistributionType::Binomial &&
         (fDepType == DependentType::EventsTrials || fDepType == DependentType::EventsConstTrials);
}

bool QVRSettings::IsBinomialSingle() const {
  return fDistType == DistributionType::Binomial && fDepType == DependentType::Single;
}

bool QVRSettings::IsFreeScaleEstimated() const {
  return fScaleType == ScaleType::MLE && (fDistType == DistributionType::Normal ||
                                          fDistType == DistributionType::Gamma ||
                                          fDistType == DistributionType::InverseGaussian);
}

bool QVRSettings::IsCanonicalLink() const {
  // The canonical link makes the linear predictor the natural parameter. With
  // the power link eta = mu^p that is p = 1 (normal), -1 (gamma), -2 (inverse
  // Gaussian) and 1 - q for the Tweedie variance mu^q. The comparisons are
  // exact; a missing or NaN power never matches. The other links name the
  // distributions they are canonical for in their descriptors.
  if (fLinkType == LinkType::Power) {
    if (MCMV::IsMissing(fLinkParam)) return false;
    switch (fDistType) {
      case DistributionType::Normal: return fLinkParam == 1.0;
      case DistributionType::Gamma: return fLinkParam == -1.0;
      case DistributionType::InverseGaussian: return fLinkParam == -2.0;
      // For a Tweedie power of 1.5 the canonical link power is -0.5, and only an exact match
      // counts.
      case DistributionType::Tweedie: return !MCMV::IsMissing(fDistParam) && fLinkParam == 1.0 - fDistParam;
      default: return false;
    }
  }
  // A link type with no descriptor is never canonical.
  const LinkDescriptor* link = FindLink(fLinkType);
  return link != nullptr && link->fCanonicalFor.Contains(fDistType);
}

double QVRSettings::TransformResponse(double y) const {
  if (IsBinomialSingle()) {
    // The event is category 1 unless the first category is the reference.
    const double event = fDepRefCat == 0 ? 1.0 : 0.0;
    // The comparison is exact: with fDepRefCat 0, y = 1 gives 1 and y = 0 gives 0. With fDepRefCat
    // -1 or 1 the event is 0, so y = 0 gives 1.
    return y == event ? 1.0 : 0.0;
  }
  if (fDistType == DistributionType::OrdinalMultinomial) {
    // With 3 categories, y = 0, 1.5 or 2.9 gives 1, while y = 3 or -1 gives 0. A NaN fails both
    // comparisons and gives 0.
    return y >= 0.0 && y < static_cast<double>(fNDepCats) ? 1.0 : 0.0;
  }
  return y;
}

bool QVRSettings::IsValid() const {
  if (fDepType == DependentType::Unknown) return false;
  // Events/trials responses exist only for the binomial.
  if (fDepType != DependentType::Single && fDistType != DistributionType::Binomial) return false;
  // A GEE fit needs at least one subject variable.
  if (IsGEE() && fvSubjects.empty()) return false;

  // The link must suit the distribution (its descriptor says which do); the
  // negative binomial link needs a k other than 0.
  const LinkDescriptor* link = FindLink(fLinkType);
  if (link == nullptr || !link->fPermitted.Contains(fDistType)) return false;
  if (link->fParameter == LinkParameterKind::NegBinK && fDistParam == 0.0) return false;

  // Both counts default to 0, so a freshly built record stays invalid until SetMaxStepHalving and
  // SetFisherIters are given values of 1 or more.
  if (fMaxStepHalving < 1 || fFisherIters < 1) return false;
  if (fLLConvTol < 0.0 || fParamConvTol < 0.0 || fHessConvTol < 0.0) return false;
  // Each setter accepts 0.0 on its own, but a record with all three tolerances at 0.0 is refused
  // here.
  return fLLConvTol != 0.0 || fParamConvTol != 0.0 || fHessConvTol != 0.0;
}

} // namespace QVR
