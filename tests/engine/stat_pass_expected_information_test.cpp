// The expected information of the likelihood pass (Fisher scoring) against
// the expectation of the observed information over the response. For one
// record at fixed β and φ (or k), the observed information of the pass is
// formed at many response values y and integrated against the density of y
// (Gauss–Legendre panels over the central range of a continuous response, a
// sum over the counts of a discrete one). The observed information itself is
// checked against numerical derivatives in stat_pass_derivatives_test.
//
// This covers the row of log φ (and log k): its cross terms with β have
// expectation 0, for identity, log and canonical links. (Its diagonal element
// is the observed curvature in log φ or log k under either information, as
// the derivative test checks.)
#include <gtest/gtest.h>

#include <boost/math/distributions/gamma.hpp>
#include <boost/math/distributions/inverse_gaussian.hpp>
#include <boost/math/distributions/negative_binomial.hpp>
#include <boost/math/distributions/normal.hpp>
#include <boost/math/quadrature/gauss.hpp>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/design/QVRDesignMatrix.h"
#include "engine/design/QVRModelEffect.h"
#include "engine/settings/QVRSettings.h"
#include "engine/passes/QVRStatFactory.h"
#include "host/math/MCMemoryRecordIter.h"

namespace {

using QVR::DistributionType;
using QVR::LinkType;

enum Column { kY = 0, kX = 1, kFreq = 2, kOmega = 3, kNColumns = 4 };

struct InfoCase {
  std::string name;
  DistributionType dist;
  LinkType link;
  double linkParam;  // power links; missing otherwise
  double beta0;
  double beta1;
  double ancillary;  // φ, or k for the negative binomial
};

struct Record {
  double x, f, omega;
};

const Record kRecords[] = {{0.3, 1.0, 1.0}, {-0.8, 2.0, 0.7}, {1.4, 3.0, 1.6}};

QVR::QVRSettings Settings(const InfoCase& c) {
  QVR::QVRSettings s;
  s.SetDependent(kY);
  s.AddCovariate(kX);
  s.SetFrequencyWeight(kFreq);
  s.SetOmegaWeight(kOmega);
  s.SetIntercept(true);
  s.SetDataTransform(false);  // β is the same parameter in every design
  s.SetDistribution(c.dist);
  if (c.dist == DistributionType::NegativeBinomial) {
    s.SetDistParam(c.ancillary);
    s.SetDistParamType(QVR::DistParamType::MLE);
  } else {
    s.SetScaleType(QVR::ScaleType::MLE);
  }
  s.SetLink(c.link);
  if (!MCMV::IsMissing(c.linkParam)) s.SetLinkParam(c.linkParam);
  QVR::QVRModelEffect x;
  x.AddCovariate(kX);
  s.AddModelEffect(x);
  return s;
}

// The full information (β, then the ancillary parameter) of one record with
// response y, expected or observed, as a flat lower triangle.
std::vector<double> Information(const InfoCase& c, const Record& r, double y, bool expected) {
  const QVR::QVRSettings settings = Settings(c);
  MCCommon::Record record(kNColumns, 0.0);
  record[kY] = y;
  record[kX] = r.x;
  record[kFreq] = r.f;
  record[kOmega] = r.omega;
  MCCommon::MemoryRecordIter iterator(std::vector<MCCommon::Record>{record});
  QVRDesignMatrix dm(settings);
  QVR::QVRStatus status;
  dm.ReadRecords(status, &iterator);
  EXPECT_FALSE(status.IsError()) << c.name;
  QVRStatFactory factory(dm);
  const bool negBin = c.dist == DistributionType::NegativeBinomial;
  if (negBin) {
    EXPECT_TRUE(factory.SetK(c.ancillary));
  }
  const std::vector<double> beta = {c.beta0, c.beta1};
  factory.Compute(status, beta, negBin ? 1.0 : c.ancillary, expected, false);
  EXPECT_TRUE(status.IsOK()) << c.name << " y = " << y << " code " << status.GetCode();
  const MCSymMatrix h = factory.GetHessian().GetFullHessian();
  std::vector<double> flat;
  for (int32_t i = 0; i < h.GetNRows(); ++i)
    for (int32_t k = 0; k <= i; ++k) flat.push_back(h.GetElem(i, k));
  return flat;
}

// ∫ g(y) p(y) dy by 30 Gauss–Legendre panels of 20 points over [lo, hi].
std::vector<double> Integrate(const std::function<std::vector<double>(double)>& g,
                              const std::function<double(double)>& density, double lo, double hi) {
  using Rule = boost::math::quadrature::gauss<double, 20>;
  const auto& nodes = Rule::abscissa();
  const auto& weights = Rule::weights();
  std::vector<double> sum;
  constexpr int kPanels = 30;
  const double width = (hi - lo) / kPanels;
  auto add = [&](double y, double w) {
    const std::vector<double> v = g(y);
    if (sum.empty()) sum.assign(v.size(), 0.0);
    const double pw = w * density(y);
    for (size_t i = 0; i < v.size(); ++i) sum[i] += pw * v[i];
  };
  for (int panel = 0; panel < kPanels; ++panel) {
    const double centre = lo + (panel + 0.5) * width;
    const double half = 0.5 * width;
    // The rule stores the non-negative half of its symmetric nodes.
    for (size_t i = 0; i < nodes.size(); ++i) {
      if (nodes[i] == 0.0) {
        add(centre, half * weights[i]);
      } else {
        add(centre + half * nodes[i], half * weights[i]);
        add(centre - half * nodes[i], half * weights[i]);
      }
    }
  }
  return sum;
}

double Mean(const InfoCase& c, double eta) {
  switch (c.link) {
    case LinkType::Identity: return eta;
    case LinkType::Log: return std::exp(eta);
    case LinkType::Power: return std::pow(eta, 1.0 / c.linkParam);
    default: return MCMV::gMissingValue;
  }
}

class ExpectedInformation : public ::testing::TestWithParam<InfoCase> {};

TEST_P(ExpectedInformation, EqualsTheExpectationOfTheObservedOne) {
  const InfoCase& c = GetParam();
  for (const Record& r : kRecords) {
    const double mu = Mean(c, c.beta0 + c.beta1 * r.x);
    ASSERT_GT(mu, 0.0) << c.name;
    const double dispersion = c.ancillary / r.omega;  // φ/ω of the record
    auto observed = [&](double y) { return Information(c, r, y, false); };
    std::vector<double> expectation;
    switch (c.dist) {
      case DistributionType::Normal: {
        const boost::math::normal_distribution<double> d(mu, std::sqrt(dispersion));
        expectation = Integrate(observed, [&](double y) { return boost::math::pdf(d, y); },
                                boost::math::quantile(d, 1e-15), boost::math::quantile(boost::math::complement(d, 1e-15)));
        break;
      }
      case DistributionType::Gamma: {
        // Shape ν = ω/φ, mean μ.
        const double shape = 1.0 / dispersion;
        const boost::math::gamma_distribution<double> d(shape, mu / shape);
        expectation = Integrate(observed, [&](double y) { return boost::math::pdf(d, y); },
                                boost::math::quantile(d, 1e-15), boost::math::quantile(boost::math::complement(d, 1e-15)));
        break;
      }
      case DistributionType::InverseGaussian: {
        // Variance φ μ³/ω: shape λ = ω/φ.
        const boost::math::inverse_gaussian_distribution<double> d(mu, 1.0 / dispersion);
        expectation = Integrate(observed, [&](double y) { return boost::math::pdf(d, y); },
                                boost::math::quantile(d, 1e-15), boost::math::quantile(boost::math::complement(d, 1e-15)));
        break;
      }
      case DistributionType::NegativeBinomial: {
        // Mean μ, variance μ + kμ²: r = 1/k successes with p = 1/(1 + kμ).
        const double k = c.ancillary;
        const boost::math::negative_binomial_distribution<double> d(1.0 / k, 1.0 / (1.0 + k * mu));
        const double top = boost::math::quantile(boost::math::complement(d, 1e-16));
        for (double y = 0.0; y <= top; y += 1.0) {
          const std::vector<double> v = observed(y);
          if (expectation.empty()) expectation.assign(v.size(), 0.0);
          for (size_t i = 0; i < v.size(); ++i) expectation[i] += boost::math::pdf(d, y) * v[i];
        }
        break;
      }
      default: FAIL() << c.name;
    }
    // Any valid response gives the expected information; one away from the
    // mean, where the observed cross terms are not 0.
    const double y = c.dist == DistributionType::NegativeBinomial ? std::floor(1.7 * mu) + 1.0 : 1.7 * mu;
    const std::vector<double> fisher = Information(c, r, y, true);
    ASSERT_EQ(fisher.size(), 6u) << c.name;  // β0, β1 and the ancillary parameter
    ASSERT_EQ(expectation.size(), fisher.size()) << c.name;
    double scale = 0.0;
    for (double v : fisher) scale = std::max(scale, std::fabs(v));
    const size_t last = fisher.size() - 1;  // the ancillary diagonal
    for (size_t i = 0; i < last; ++i) {
      EXPECT_NEAR(fisher[i], expectation[i], 1e-9 * scale) << c.name << " element " << i << " x = " << r.x;
    }
  }
}

const double kNone = MCMV::gMissingValue;
using D = DistributionType;
using L = LinkType;

const InfoCase kCases[] = {
    {"NormalLog", D::Normal, L::Log, kNone, 0.4, 0.3, 0.2},
    {"GammaIdentity", D::Gamma, L::Identity, kNone, 3.0, 0.8, 0.15},
    {"GammaLog", D::Gamma, L::Log, kNone, 0.5, -0.4, 0.2},
    {"GammaInverse", D::Gamma, L::Power, -1.0, 0.6, 0.1, 0.2},
    {"InvGaussianIdentity", D::InverseGaussian, L::Identity, kNone, 2.0, 0.5, 0.05},
    {"InvGaussianLog", D::InverseGaussian, L::Log, kNone, 0.3, 0.2, 0.08},
    {"InvGaussianInverseSquare", D::InverseGaussian, L::Power, -2.0, 0.5, 0.1, 0.05},
    {"NegBinomialLog", D::NegativeBinomial, L::Log, kNone, 0.7, 0.3, 0.6},
};

INSTANTIATE_TEST_SUITE_P(ScaleAndK, ExpectedInformation, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<InfoCase>& info) { return info.param.name; });

} // namespace
