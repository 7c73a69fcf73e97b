// The Poisson model under the log link has a pass of its own (log μ taken as
// η, the weights in closed form): it counts the same records as valid as the
// general formulas do, at the edges of the double range too — means that
// underflow to 0 (η < −708), means whose 1/μ² overflows (η below about
// −354.5, where g″ cannot be formed), an η beyond 709; it forms the means of
// two records at a time and still gives each record's own terms, whichever
// records chunks and thread counts pair. (Its values are also checked
// against numerical derivatives with the other families.)
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/passes/QVRStatFactory.h"
#include "stat_pass_fixture.h"

namespace {

using namespace stat_pass_test;
using QVR::QVRStatus;

TEST(StatPassPoissonLog, EdgeRecordsCountAsInTheGeneralFormulas) {
  const PassCase c = Case("PoissonLog", DistributionType::Poisson, LinkType::Log, 0.3, true);
  std::vector<MCCommon::Record> records = MakeRecords(c);
  // Offsets far from 0 put η next to them (the other terms stay within ±1).
  const double offsets[] = {-800.0, -400.0, -360.0, -350.0, 720.0};
  for (size_t i = 0; i < records.size(); ++i) {
    if (i % 8 < 5) records[i][kOffset] = offsets[i % 8];
  }
  int expectedFullBad = 0;
  int expectedLLBad = 0;
  for (size_t i = 0; i < records.size(); ++i) {
    const double offset = records[i][kOffset];
    const bool yPositive = records[i][kY] > 0.0;
    // η > 709: no mean. μ = 0 (η < −708): no kernel when y > 0, no variance.
    // 1/μ² beyond the double range (η < −354.5): no g″ for the information.
    if (offset == 720.0 || (offset == -800.0 && yPositive)) ++expectedLLBad;
    if (offset == 720.0 || offset == -800.0 || offset == -400.0 || offset == -360.0) ++expectedFullBad;
  }
  ASSERT_GT(expectedLLBad, 0);
  ASSERT_GT(expectedFullBad, expectedLLBad);

  PassData data(MakeSettings(c), records);
  ASSERT_TRUE(data.status.IsOK());
  const std::vector<double> beta = MakeBeta(c, *data.dm);
  QVRStatFactory factory(*data.dm);
  QVRStatus status;

  factory.Compute(status, beta, 1.0, true, true);
  ASSERT_FALSE(status.IsError()) << status.GetCode();
  EXPECT_EQ(factory.GetNBadRecords(), expectedLLBad);

  factory.Compute(status, beta, 1.0, true, false);
  ASSERT_FALSE(status.IsError()) << status.GetCode();
  EXPECT_EQ(factory.GetNBadRecords(), expectedFullBad);
  EXPECT_EQ(factory.GetNValidRecords(), static_cast<int32_t>(records.size()) - expectedFullBad);
}

// A fixed scale φ divides the kernel, the gradient and the information: a
// power of two (its exact inverse multiplies) and any other value (divides)
// give the φ = 1 sums over φ.
TEST(StatPassPoissonLog, FixedScaleDividesTheSums) {
  const PassCase c = Case("PoissonLog", DistributionType::Poisson, LinkType::Log, 0.3, true);
  PassData data(MakeSettings(c), MakeRecords(c));
  ASSERT_TRUE(data.status.IsOK());
  const std::vector<double> beta = MakeBeta(c, *data.dm);
  QVRStatFactory factory(*data.dm);
  QVRStatus status;
  factory.Compute(status, beta, 1.0, true, false);
  ASSERT_TRUE(status.IsOK());
  const double ll1 = factory.GetLogLikelihood();
  const std::vector<double> g1 = factory.GetGradient().GetFullGradient();
  const MCSymMatrix h1 = factory.GetHessian().GetFullHessian();
  for (const double phi : {0.25, 4.0, 3.0, 0.7}) {
    factory.Compute(status, beta, phi, true, false);
    ASSERT_TRUE(status.IsOK()) << phi;
    EXPECT_NEAR(factory.GetLogLikelihood(), ll1 / phi, 1e-13 * std::fabs(ll1 / phi)) << phi;
    const std::vector<double> g = factory.GetGradient().GetFullGradient();
    const MCSymMatrix h = factory.GetHessian().GetFullHessian();
    ASSERT_EQ(g.size(), g1.size());
    for (size_t i = 0; i < g.size(); ++i) {
      EXPECT_NEAR(g[i], g1[i] / phi, 1e-13 * (std::fabs(g1[i] / phi) + 1e-12)) << phi << " g" << i;
      for (size_t k = 0; k <= i; ++k) {
        const double expected = h1.GetElem(static_cast<int32_t>(i), static_cast<int32_t>(k)) / phi;
        EXPECT_NEAR(h.GetElem(static_cast<int32_t>(i), static_cast<int32_t>(k)), expected,
                    1e-13 * (std::fabs(expected) + 1e-12))
            << phi << " H" << i << "," << k;
      }
    }
  }
}

// The intercept-only model with an offset, whose η = β0 + offset is known
// without the design matrix: the kernel Σ fω(yη − μ), the gradient
// Σ fω(y − μ) and the information Σ fωμ formed record by record here (in
// long double, μ from the C library) agree with the pass to 1e-13 for
// every chunk size and thread count. An odd number of records, with means
// of every size and records off the exponential's fast path among them
// (μ = 0 below η = −708, which is valid for the log-likelihood alone when
// y = 0; no mean above 709), so that a record waits for its partner across
// such records, at the end of a chunk and at the end of the data.
TEST(StatPassPoissonLog, PairedMeansGiveEachRecordItsOwnTerms) {
  constexpr int kN = 101;
  constexpr double kIntercept = 0.4;
  Uniform u(777);
  std::vector<MCCommon::Record> records;
  for (int i = 0; i < kN; ++i) {
    MCCommon::Record r(kNColumns, 0.0);
    r[kFreq] = 1 + i % 3;
    r[kOmega] = 0.5 + u.Next();
    r[kOffset] = 6.0 * u.Next() - 3.0;
    if (i % 10 == 3) r[kOffset] = -800.0;
    if (i % 17 == 5) r[kOffset] = 720.0;
    r[kY] = std::floor(5.0 * u.Next());
    if (i % 20 == 3) r[kY] = 0.0;
    records.push_back(r);
  }
  QVR::QVRSettings settings;
  settings.SetDependent(kY);
  settings.SetFrequencyWeight(kFreq);
  settings.SetOffsetVariable(kOffset);
  settings.SetOmegaWeight(kOmega);
  settings.SetIntercept(true);
  settings.SetDataTransform(false);
  settings.SetDistribution(DistributionType::Poisson);
  settings.SetLink(LinkType::Log);
  settings.SetScaleType(QVR::ScaleType::Fixed);

  long double kernel = 0.0L, kernelLL = 0.0L, gradient = 0.0L, information = 0.0L;
  int32_t valid = 0, validLL = 0;
  for (const MCCommon::Record& r : records) {
    const double eta = kIntercept + r[kOffset];
    const double fw = r[kFreq] * r[kOmega];
    if (eta > 709.0) continue;
    const long double mu = eta < -708.0 ? 0.0L : std::exp(static_cast<long double>(eta));
    if (mu == 0.0L && r[kY] > 0.0) continue;
    const long double term = fw * (r[kY] * static_cast<long double>(eta) - mu);
    kernelLL += term;
    ++validLL;
    if (mu == 0.0L) continue;
    kernel += term;
    gradient += fw * (r[kY] - mu);
    information += fw * mu;
    ++valid;
  }
  ASSERT_GT(validLL, valid);
  ASSERT_LT(validLL, kN);

  const std::vector<double> beta = {kIntercept};
  for (const int32_t chunk : {1, 2, 3, 7, 64}) {
    for (const int32_t threads : {1, 2}) {
      QVR::QVRSettings s = settings;
      s.SetPassChunkRecords(chunk);
      s.SetNThreads(threads);
      PassData data(s, records);
      ASSERT_TRUE(data.status.IsOK());
      ASSERT_EQ(data.dm->GetParamSize(), 1);
      QVRStatFactory factory(*data.dm);
      QVRStatus status;
      const std::string at = "chunk " + std::to_string(chunk) + ", threads " + std::to_string(threads);
      factory.Compute(status, beta, 1.0, true, true);
      ASSERT_FALSE(status.IsError()) << at;
      EXPECT_EQ(factory.GetNValidRecords(), validLL) << at;
      EXPECT_NEAR(factory.GetLogLikelihood(), static_cast<double>(kernelLL), 1e-13 * std::fabs(static_cast<double>(kernelLL))) << at;
      factory.Compute(status, beta, 1.0, true, false);
      ASSERT_FALSE(status.IsError()) << at;
      EXPECT_EQ(factory.GetNValidRecords(), valid) << at;
      EXPECT_NEAR(factory.GetLogLikelihood(), static_cast<double>(kernel), 1e-13 * std::fabs(static_cast<double>(kernel))) << at;
      EXPECT_NEAR(factory.GetGradient().GetFullGradient()[0], static_cast<double>(gradient),
                  1e-13 * std::fabs(static_cast<double>(information))) << at;
      EXPECT_NEAR(factory.GetHessian().GetFullHessian().GetElem(0, 0), static_cast<double>(information),
                  1e-13 * static_cast<double>(information)) << at;
    }
  }
}

} // namespace
