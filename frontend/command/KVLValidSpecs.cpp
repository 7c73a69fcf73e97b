/*
 * Implements the specification record's range-checked setters and its few derived queries. The
 * constructor fills one table of permitted links per distribution from the link rules, and the
 * link check reads that table for the record's current distribution. Each checked setter writes
 * only when the value passes and returns false otherwise, so the default or earlier value stays;
 * the negated comparisons also refuse NaN. The offset, scale and lower-criterion setters also
 * update a companion field, which keeps those pairs consistent. AdoptConversion takes ownership of
 * what the conversion builds.
 */
#include "frontend/command/KVLValidSpecs.h"

#include <algorithm>

#include "engine/settings/QVRSettings.h"
#include "frontend/command/KVLDistLinkRules.h"

KVLValidSpecs::KVLValidSpecs() {
  for (int d = 0; d < KVLDistLinkRules::kNDistributions; ++d) {
    // The table is indexed by the distribution's enum value, so GetPermittedLinks can cast a
    // distribution straight to a position.
    fvPermittedLinks[static_cast<size_t>(d)] =
        KVLDistLinkRules::PermittedLinks(static_cast<QVR::DistributionType>(d));
  }
}

KVLValidSpecs::~KVLValidSpecs() = default;

bool KVLValidSpecs::SetFixedTrials(int trials) {
  if (trials < 1) return false;
  fFixedTrials = trials;
  return true;
}

// Clears the constant value, and SetOffsetValue clears the index to -1, so only one offset source
// is live and the later call wins.
void KVLValidSpecs::SetOffsetVariable(int index) {
  fOffsetType = QVR::OffsetType::Variable;
  fOffsetIndex = index;
  fOffsetValue = 0.0;
}

void KVLValidSpecs::SetOffsetValue(double value) {
  fOffsetType = QVR::OffsetType::Value;
  fOffsetIndex = -1;
  fOffsetValue = value;
}

const std::vector<QVR::LinkType>& KVLValidSpecs::GetPermittedLinks(
    QVR::DistributionType dist) const {
  return fvPermittedLinks[static_cast<size_t>(dist)];
}

bool KVLValidSpecs::IsLinkPermitted() const {
  // The negative binomial parameter goes to the rule check too, so the verdict can depend on k as
  // well as on the distribution and link.
  return KVLDistLinkRules::IsPermitted(GetPermittedLinks(fDist), fLink, fNegBinParam);
}

bool KVLValidSpecs::IsClosedForm() const {
  return fDist == QVR::DistributionType::Normal && fLink == QVR::LinkType::Identity;
}

bool KVLValidSpecs::SetCheckSepIter(int iter) {
  if (iter < 0) return false;
  fCheckSepIter = iter;
  return true;
}

void KVLValidSpecs::SetLConvType(QVR::ConvergenceType type) {
  fLConvType = type;
  fbLConvTypeGiven = true;
}

bool KVLValidSpecs::SetHConv(double value) {
  if (!(value >= 0.0)) return false;
  fHConv = value;
  return true;
}

bool KVLValidSpecs::SetLConv(double value) {
  if (!(value >= 0.0)) return false;
  fLConv = value;
  fbLConvGiven = true;
  return true;
}

bool KVLValidSpecs::SetPConv(double value) {
  if (!(value >= 0.0)) return false;
  fPConv = value;
  return true;
}

bool KVLValidSpecs::SetMaxIter(int iter) {
  if (iter < 0) return false;
  fMaxIter = iter;
  return true;
}

bool KVLValidSpecs::SetMaxStepHalving(int steps) {
  // Zero is refused here, while SetMaxIter accepts zero.
  if (steps <= 0) return false;
  fMaxStepHalving = steps;
  return true;
}

bool KVLValidSpecs::SetCILevel(double percent) {
  // Accepts 0 but not 100: 99.9 passes, 100 is refused.
  if (!(percent >= 0.0 && percent < 100.0)) return false;
  fCILevel = percent;
  return true;
}

bool KVLValidSpecs::SetProfileTol(double value) {
  if (!(value >= 0.0)) return false;
  fProfileTol = value;
  return true;
}

bool KVLValidSpecs::SetFisherIters(int iter) {
  if (iter < 0) return false;
  fFisherIters = iter;
  return true;
}

bool KVLValidSpecs::SetScaleValue(double value) {
  // Strictly positive. Success also switches the scale type to Fixed and marks SCALE as given.
  if (!(value > 0.0)) return false;
  fScaleValue = value;
  fScaleType = QVR::ScaleType::Fixed;
  fbScaleGiven = true;
  return true;
}

bool KVLValidSpecs::SetSingularTol(double value) {
  if (!(value > 0.0)) return false;
  fSingularTol = value;
  return true;
}

bool KVLValidSpecs::SetInitValues(std::vector<double> values) {
  // An empty vector is refused and the earlier values are kept.
  if (values.empty()) return false;
  fvInitValues = std::move(values);
  return true;
}

bool KVLValidSpecs::SetTestConv(double value) {
  if (!(value >= 0.0)) return false;
  fTestConv = value;
  return true;
}

bool KVLValidSpecs::SetMDependent(int m) {
  // Must be at least 1. The field starts at -1, which no successful call can produce.
  if (m <= 0) return false;
  fMDependent = m;
  return true;
}

bool KVLValidSpecs::SetCorrUpdateIter(int iter) {
  if (iter < 0) return false;
  fCorrUpdateIter = iter;
  return true;
}

bool KVLValidSpecs::SetGEEHConv(double value) {
  if (!(value >= 0.0)) return false;
  fGEEHConv = value;
  return true;
}

bool KVLValidSpecs::SetGEEPConv(double value) {
  if (!(value >= 0.0)) return false;
  fGEEPConv = value;
  return true;
}

bool KVLValidSpecs::SetGEEMaxIter(int iter) {
  if (iter < 0) return false;
  fGEEMaxIter = iter;
  return true;
}

bool KVLValidSpecs::SetHistoryFreq(int every) {
  if (every <= 0) return false;
  fHistoryFreq = every;
  return true;
}

bool KVLValidSpecs::HasSaveVariables() const {
  // True as soon as one keyword has a name.
  return std::any_of(fvSave.begin(), fvSave.end(),
                     [](const KVLSaveEntry& e) { return e.IsRequested(); });
}

void KVLValidSpecs::AdoptConversion(std::unique_ptr<QVR::QVRSettings> settings,
                                    std::unique_ptr<MCStopProcessor> stop) {
  // Replaces, and so destroys, any settings and cancel object adopted before.
  fpSettings = std::move(settings);
  fpStopProcessor = std::move(stop);
}
