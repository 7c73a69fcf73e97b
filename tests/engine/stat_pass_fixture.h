// Shared data of the likelihood-pass tests: a small data set with two
// factors, a covariate, frequency and omega weights and an offset, a model
// for each (distribution, link) case, and a design matrix read from it.
#pragma once

#include <cmath>
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "engine/design/QVRDesignMatrix.h"
#include "engine/design/QVRModelEffect.h"
#include "engine/settings/QVRSettings.h"
#include "host/math/MCMemoryRecordIter.h"

namespace stat_pass_test {

using QVR::DistributionType;
using QVR::LinkType;

// Columns of the records.
enum Column { kY = 0, kA = 1, kB = 2, kX = 3, kFreq = 4, kOffset = 5, kOmega = 6, kTrials = 7, kNColumns = 8 };

struct PassCase {
  std::string name;
  DistributionType dist;
  LinkType link;
  double linkParam = MCMV::gMissingValue;  // power or odds power
  double distParam = MCMV::gMissingValue;  // k or Tweedie power
  bool estimateScale = false;
  bool estimateK = false;
  bool eventsTrials = false;
  double intercept = 0.0;  // β0, or the first threshold
  bool canonical = false;
};

// A case of the tables of the pass tests, and its variations.
inline PassCase Case(std::string name, DistributionType d, LinkType l, double intercept, bool canonical = false) {
  PassCase c;
  c.name = std::move(name);
  c.dist = d;
  c.link = l;
  c.intercept = intercept;
  c.canonical = canonical;
  return c;
}
inline PassCase WithLinkParam(PassCase c, double v) { c.linkParam = v; return c; }
inline PassCase WithDistParam(PassCase c, double v) { c.distParam = v; return c; }
inline PassCase ScaleMLE(PassCase c) { c.estimateScale = true; return c; }
inline PassCase KMLE(PassCase c) { c.estimateK = true; return c; }
inline PassCase EventsTrials(PassCase c) { c.eventsTrials = true; return c; }

// A deterministic uniform stream (the same numbers on every platform).
class Uniform {
 public:
  explicit Uniform(uint64_t seed) : fState(seed) {}
  double Next() {
    fState = fState * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<double>(fState >> 11) * (1.0 / 9007199254740992.0);
  }

 private:
  uint64_t fState;
};

inline std::vector<MCCommon::Record> MakeRecords(const PassCase& c, int n = 48) {
  Uniform u(12345);
  std::vector<MCCommon::Record> records;
  for (int i = 0; i < n; ++i) {
    MCCommon::Record r(kNColumns, 0.0);
    r[kA] = i % 3;
    r[kB] = (i / 3) % 2;
    r[kX] = 2.0 * u.Next() - 1.0;
    r[kFreq] = 1 + i % 3;
    r[kOffset] = 0.1 * (u.Next() - 0.5);
    r[kOmega] = 0.5 + u.Next();
    r[kTrials] = 2 + i % 5;
    const double v = u.Next();
    double y = 0.0;
    switch (c.dist) {
      case DistributionType::Normal: y = 1.0 + r[kX] + (v - 0.5); break;
      case DistributionType::Binomial:
        y = c.eventsTrials ? std::floor(v * (r[kTrials] + 1)) : (v < 0.45 ? 1.0 : 0.0);
        if (y > r[kTrials]) y = r[kTrials];
        break;
      case DistributionType::Gamma:
      case DistributionType::InverseGaussian: y = 0.4 + 1.5 * v; break;
      case DistributionType::NegativeBinomial:
      case DistributionType::Poisson: y = std::floor(4.0 * v); break;
      case DistributionType::Tweedie: y = v < 0.3 ? 0.0 : 3.0 * v; break;
      case DistributionType::OrdinalMultinomial: y = std::floor(4.0 * v); break;
    }
    r[kY] = y;
    records.push_back(r);
  }
  return records;
}

inline QVR::QVRSettings MakeSettings(const PassCase& c) {
  QVR::QVRSettings s;
  if (c.eventsTrials) {
    s.SetEventsTrials(kY, kTrials);
  } else {
    s.SetDependent(kY);
  }
  s.AddFactor(kA, 3);
  s.AddFactor(kB, 2);
  s.AddCovariate(kX);
  s.SetFrequencyWeight(kFreq);
  s.SetOffsetVariable(kOffset);
  s.SetOmegaWeight(kOmega);
  s.SetIntercept(c.dist != DistributionType::OrdinalMultinomial);
  s.SetDistribution(c.dist);
  if (!MCMV::IsMissing(c.distParam)) s.SetDistParam(c.distParam);
  s.SetLink(c.link);
  if (!MCMV::IsMissing(c.linkParam)) s.SetLinkParam(c.linkParam);
  if (c.dist == DistributionType::OrdinalMultinomial) s.SetNDepCats(4);
  s.SetScaleType(c.estimateScale ? QVR::ScaleType::MLE : QVR::ScaleType::Fixed);
  s.SetDistParamType(c.estimateK ? QVR::DistParamType::MLE : QVR::DistParamType::Fixed);
  QVR::QVRModelEffect a, b, x, ax;
  a.AddFactor(kA);
  b.AddFactor(kB);
  x.AddCovariate(kX);
  ax.AddFactor(kA);
  ax.AddCovariate(kX);
  s.AddModelEffect(a);
  s.AddModelEffect(b);
  s.AddModelEffect(x);
  s.AddModelEffect(ax);
  return s;
}

// Settings, records and the design matrix after its first pass.
struct PassData {
  QVR::QVRSettings settings;
  MCCommon::MemoryRecordIter iterator;
  std::unique_ptr<QVRDesignMatrix> dm;
  QVR::QVRStatus status;

  PassData(QVR::QVRSettings s, std::vector<MCCommon::Record> records)
      : settings(std::move(s)), iterator(std::move(records)) {
    dm = std::make_unique<QVRDesignMatrix>(settings);
    dm->ReadRecords(status, &iterator);
  }
};

// Parameters that keep every mean inside its link's range: the intercept (or
// increasing thresholds) and small effect coefficients.
inline std::vector<double> MakeBeta(const PassCase& c, const QVRDesignMatrix& dm) {
  const int32_t p = dm.GetParamSize();
  std::vector<double> beta(static_cast<size_t>(p), 0.0);
  int32_t first = 1;
  if (dm.IsMultinomial()) {
    const int32_t t = dm.GetNThresholds();
    for (int32_t j = 0; j < t; ++j) beta[j] = c.intercept + 0.9 * j;
    first = t;
  } else {
    beta[0] = c.intercept;
  }
  for (int32_t j = first; j < p; ++j) beta[j] = 0.06 * std::sin(1.7 * j + 0.3);
  return beta;
}

} // namespace stat_pass_test

namespace stat_pass_test {
inline void PrintTo(const PassCase& c, std::ostream* os) { *os << c.name; }
} // namespace stat_pass_test
