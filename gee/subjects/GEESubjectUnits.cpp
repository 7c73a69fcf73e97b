/*
 * Turns one subject's rows into standardized units at given coefficients. Build walks the records,
 * sends each to AddUnivariate or AddMultinomial, and writes an R index for each unit and the
 * position of each valid record. The active set fixed by SetActive decides the columns of a
 * derivative row, and Gather maps a data row into that compact order. The multinomial scratch
 * lives in the builder, and the output buffers in the caller's GEESubjectUnits only grow, so
 * repeated calls reuse memory.
 */
#include "gee/subjects/GEESubjectUnits.h"

#include <algorithm>
#include <cmath>

#include "engine/settings/QVRSettings.h"
#include "gee/subjects/GEEDense.h"
#include "gee/subjects/GEEDesignMatrix.h"
#include "gee/subjects/GEESubjectReader.h"
#include "host/math/MCMV.h"

GEEUnitBuilder::GEEUnitBuilder(const QVR::QVRSettings& settings, const GEEDesignMatrix& design)
    : fSettings(settings),
      fDesign(design),
      fFamily(settings, design.GetSumWeights()),
      fbMultinomial(design.IsMultinomial()),
      fbBinomialSingle(settings.IsBinomialSingle()) {
  // Each multinomial record yields one unit per threshold, so the scratch is sized once for that
  // count, with the Cholesky factor as a full jp × jp array.
  if (fbMultinomial) {
    fUnitsPerRecord = std::max<int32_t>(design.GetNThresholds(), 0);
    const size_t jp = static_cast<size_t>(fUnitsPerRecord);
    fvGamma.assign(jp, 0.0);
    fvDensity.assign(jp, 0.0);
    fvChol.assign(jp * jp, 0.0);
    fvRaw.assign(jp, 0.0);
  }
  // Must come after fUnitsPerRecord is set, because SetActive sizes the threshold map by it.
  SetActive(nullptr);
}

bool GEEUnitBuilder::IsComplete() const {
  // The multinomial path uses only the link, so a variance function is needed only for a
  // univariate response.
  return fFamily.fpLink != nullptr && (fbMultinomial || fFamily.fpVariance != nullptr);
}

void GEEUnitBuilder::SetActive(const MCBitSet* nonRedundant) {
  fActive.Build(fDesign, nonRedundant);
  fvX.assign(static_cast<size_t>(fActive.Size()), 0.0);
  // Starts at −1, so a threshold left out of the active set has no compact column and gets no
  // density term in AddMultinomial.
  fvThresholdCompact.assign(static_cast<size_t>(fUnitsPerRecord), -1);
  fvRowPos.clear();
  for (int32_t i = 0; i < fActive.Size(); ++i) {
    const int32_t param = fActive.GetParam(i);
    if (!fbMultinomial) {
      fvRowPos.push_back(param);
      continue;
    }
    // Example with 3 thresholds: parameters 0–2 map to −1 (Gather gives 0), parameter 3 to row
    // position 1 and parameter 5 to 3, since row position 0 is the threshold slot.
    fvRowPos.push_back(param < fUnitsPerRecord ? -1 : param - fUnitsPerRecord + 1);
    if (param < fUnitsPerRecord) fvThresholdCompact[static_cast<size_t>(param)] = i;
  }
}

void GEEUnitBuilder::Grow(GEESubjectUnits& units, int32_t nUnits) const {
  const size_t n = static_cast<size_t>(nUnits);
  if (units.fvIndex.size() < n) {
    units.fvIndex.resize(n);
    units.fvResidual.resize(n);
  }
  // Reads units.fNCompact, so Build must set it before calling Grow.
  const size_t d = n * static_cast<size_t>(units.fNCompact);
  if (units.fvDerivative.size() < d) units.fvDerivative.resize(d);
}

void GEEUnitBuilder::Build(const GEESubject& subject, std::span<const double> beta, bool derivatives,
                           GEESubjectUnits& units) {
  units.fNUnits = 0;
  units.fNValid = 0;
  units.fNInvalid = 0;
  units.fNCompact = fActive.Size();
  const size_t nRecords = static_cast<size_t>(subject.fNRecords);
  if (units.fvY.size() < nRecords) {
    units.fvY.resize(nRecords);
    units.fvMu.resize(nRecords);
    units.fvFreq.resize(nRecords);
    units.fvOmega.resize(nRecords);
    units.fvPositions.resize(nRecords);
  }
  Grow(units, subject.fNRecords * fUnitsPerRecord);
  for (int32_t j = 0; j < subject.fNRecords; ++j) {
    const QVRDesignMatrixRow& row = subject.fvRows[static_cast<size_t>(j)];
    const int32_t position = subject.fvPositions[static_cast<size_t>(j)];
    const int32_t first = units.fNUnits;
    // The Add methods write at slots fNUnits and fNValid before Build advances fNValid; a row
    // already flagged invalid skips both and is counted with the link failures.
    const bool valid = !row.fbInvalid && (fbMultinomial ? AddMultinomial(row, beta.data(), derivatives, units)
                                                        : AddUnivariate(row, beta.data(), derivatives, units));
    if (!valid) {
      // Discards any units a failed record wrote, so the next record starts at the same slot.
      units.fNUnits = first;
      ++units.fNInvalid;
      continue;
    }
    // Example: position 4 with 3 thresholds gives R indices 12, 13 and 14; a negative position
    // counts as 0.
    const int32_t base = std::max<int32_t>(position, 0) * fUnitsPerRecord;
    for (int32_t u = first; u < units.fNUnits; ++u) units.fvIndex[static_cast<size_t>(u)] = base + (u - first);
    units.fvPositions[static_cast<size_t>(units.fNValid)] = std::max<int32_t>(position, 0);
    ++units.fNValid;
  }
}

bool GEEUnitBuilder::AddUnivariate(const QVRDesignMatrixRow& row, const double* beta, bool derivatives,
                                   GEESubjectUnits& units) {
  const double* x = row.fvEffectValues.data();
  double eta = row.fOffset;
  for (size_t k = 0; k < row.fvEffectValues.size(); ++k) eta += x[k] * beta[k];
  const IQVRLinkFunc& link = *fFamily.fpLink;
  uint32_t s = 0;
  const double mu = link.InverseLink(eta, &s);
  if (!IsUsableLinkValue(mu, s)) return false;
  const double g1 = link.Derivative(mu, &s);
  // A zero g'(mu) is refused because the derivative scale below divides by it.
  if (!IsUsableLinkValue(g1, s) || g1 == 0.0) return false;
  const double v = fFamily.fpVariance->Variance(mu);
  const double omega = row.fOmegaWeight;
  // The negated comparisons refuse a NaN variance or weight as well as a non-positive one.
  if (MCMV::IsMissing(v) || !(v > 0.0) || !(omega > 0.0)) return false;
  const double a = std::sqrt(v / omega);
  const double y = fbBinomialSingle ? fSettings.TransformResponse(row.fDependent) : row.fDependent;
  const size_t u = static_cast<size_t>(units.fNUnits);
  units.fvResidual[u] = (y - mu) / a;
  if (derivatives) {
    const int32_t m = units.fNCompact;
    double* d = units.fvDerivative.data() + u * static_cast<size_t>(m);
    Gather(x, d);
    // Example: g'(mu) = 2 and a = 0.5 give c = 1, so the row stays the gathered x.
    const double c = 1.0 / (g1 * a);
    for (int32_t k = 0; k < m; ++k) d[k] *= c;
  }
  const size_t r = static_cast<size_t>(units.fNValid);
  units.fvY[r] = y;
  units.fvMu[r] = mu;
  units.fvFreq[r] = row.fFreqWeight;
  units.fvOmega[r] = omega;
  ++units.fNUnits;
  return true;
}

bool GEEUnitBuilder::AddMultinomial(const QVRDesignMatrixRow& row, const double* beta, bool derivatives,
                                    GEESubjectUnits& units) {
  const int32_t jp = fUnitsPerRecord;
  const int32_t category = row.fCategory;
  // Categories run 0 .. jp; any other code, or a weight that is not positive, makes the record
  // invalid.
  if (jp < 1 || category < 0 || category > jp || !(row.fOmegaWeight > 0.0)) return false;
  // Location s: row position k ≥ 1 holds parameter T − 1 + k.
  const double* x = row.fvEffectValues.data();
  double s = row.fOffset;
  // Example with 3 thresholds: row position 1 multiplies beta[3], the first non-threshold
  // parameter.
  for (size_t k = 1; k < row.fvEffectValues.size(); ++k) s += x[k] * beta[static_cast<size_t>(jp) - 1 + k];
  const IQVRLinkFunc& link = *fFamily.fpLink;
  for (int32_t k = 0; k < jp; ++k) {
    uint32_t st = 0;
    const double gamma = link.InverseLink(beta[k] - s, &st);
    if (!IsUsableLinkValue(gamma, st)) return false;
    const double density = link.Derivative(gamma, &st);
    if (!IsUsableLinkValue(density, st)) return false;
    fvGamma[static_cast<size_t>(k)] = gamma;
    fvDensity[static_cast<size_t>(k)] = density;
  }
  // Covariance of the cumulative indicators and its Cholesky factor.
  double* l = fvChol.data();
  for (int32_t a = 0; a < jp; ++a) {
    // Fills only the lower triangle for the in-place factorization. Example: gamma = (0.3, 0.7)
    // with weight 1 gives S00 = 0.21, S10 = 0.09 and S11 = 0.21.
    for (int32_t b = 0; b <= a; ++b) l[a * jp + b] = fvGamma[b] * (1.0 - fvGamma[a]) / row.fOmegaWeight;
  }
  if (!GEEDense::Cholesky(l, jp)) return false;
  const size_t u0 = static_cast<size_t>(units.fNUnits);
  double* e = units.fvResidual.data() + u0;
  // Example: category 1 with gamma = (0.3, 0.7) gives raw residuals (−0.3, 0.3) before the solve.
  for (int32_t k = 0; k < jp; ++k) e[k] = (category <= k ? 1.0 : 0.0) - fvGamma[static_cast<size_t>(k)];
  GEEDense::ForwardSolve(l, jp, e, 1);
  if (derivatives) {
    const int32_t m = units.fNCompact;
    Gather(x, fvX.data());
    double* d = units.fvDerivative.data() + u0 * static_cast<size_t>(m);
    for (int32_t k = 0; k < jp; ++k) {
      const double f = fvDensity[static_cast<size_t>(k)];
      double* dk = d + static_cast<size_t>(k) * m;
      for (int32_t c = 0; c < m; ++c) dk[c] = -f * fvX[static_cast<size_t>(c)];
      const int32_t t = fvThresholdCompact[static_cast<size_t>(k)];
      // The gathered x is 0 in threshold columns, so only an active threshold's own column
      // receives +F'_k.
      if (t >= 0) dk[t] += f;
    }
    // The same solve as the residuals, over the m columns of the jp × m block.
    GEEDense::ForwardSolve(l, jp, d, m);
  }
  units.fNUnits += jp;
  return true;
}
