// Every link against itself: the analytic derivatives against central
// differences of the link and of its inverse, and link(inverse(eta)) = eta, at
// interior points of each domain.
#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/links/QVRLinkFunc.h"
#include "link_test_util.h"

namespace {

using link_test::NumericDerivative;
using QVR::LinkType;

// One link configuration to check: the parameter goes to CreateLinkFunc as the power, alpha or k,
// and is 0 for links that take none; the points are chosen inside the link's domain so that every
// stencil point x ± 2h stays inside it too.
struct LinkCase {
  std::string name;
  LinkType type;
  double parameter;
  std::vector<double> points; // mu for ordinary links, gamma for cumulative ones
};

// ExpectClose adds an absolute 1e-10 to this relative bound, so an expected value of exactly 0
// (the identity's g'') is not held to bitwise equality.
constexpr double kRelTol = 1e-6;

void ExpectClose(double analytic, double numeric, const std::string& what) {
  EXPECT_NEAR(analytic, numeric, kRelTol * std::fabs(numeric) + 1e-10) << what;
}

// Calls an operation that must succeed and returns its value.
double Ok(const std::function<double(uint32_t*)>& op, const std::string& what) {
  // The status starts at 99, so an operation that never writes it cannot pass as kLinkOK.
  uint32_t status = 99;
  const double value = op(&status);
  EXPECT_EQ(status, kLinkOK) << what;
  return value;
}

// kUnit holds means strictly inside (0, 1), for the binary and cumulative links; kPositive holds
// means above 0, for the log, power and negative binomial links.
const std::vector<double> kUnit = {0.03, 0.27, 0.62, 0.91};
const std::vector<double> kPositive = {0.35, 1.7, 4.2};

// Identity, power 1 and the log complement also get negative means, because those links accept
// them; the other power links only get positive ones.
const std::vector<LinkCase> kOrdinary = {
    {"identity", LinkType::Identity, 0.0, {-2.5, 0.4, 3.0}},
    {"log", LinkType::Log, 0.0, kPositive},
    {"logcomp", LinkType::LogComplement, 0.0, {-2.5, -0.3, 0.3, 0.9}},
    {"logit", LinkType::Logit, 0.0, kUnit},
    {"probit", LinkType::Probit, 0.0, kUnit},
    {"cloglog", LinkType::CLogLog, 0.0, kUnit},
    {"negloglog", LinkType::NegLogLog, 0.0, kUnit},
    {"power 2", LinkType::Power, 2.0, kPositive},
    {"power 0.5", LinkType::Power, 0.5, kPositive},
    {"power -1", LinkType::Power, -1.0, kPositive},
    {"power -2", LinkType::Power, -2.0, kPositive},
    {"power 0", LinkType::Power, 0.0, kPositive},
    {"power 1", LinkType::Power, 1.0, {-1.5, 0.35, 4.2}},
    {"power 3", LinkType::Power, 3.0, kPositive},
    {"odds power 0.5", LinkType::OddsPower, 0.5, kUnit},
    {"odds power -0.7", LinkType::OddsPower, -0.7, kUnit},
    {"odds power 1.5", LinkType::OddsPower, 1.5, kUnit},
    {"odds power 0", LinkType::OddsPower, 0.0, kUnit},
    {"negbin 0.5", LinkType::NegativeBinomial, 0.5, kPositive},
    {"negbin 2", LinkType::NegativeBinomial, 2.0, kPositive},
};

const std::vector<LinkCase> kCumulative = {
    {"cum logit", LinkType::CumLogit, 0.0, kUnit},
    {"cum probit", LinkType::CumProbit, 0.0, kUnit},
    {"cum cloglog", LinkType::CumCLogLog, 0.0, kUnit},
    {"cum negloglog", LinkType::CumNegLogLog, 0.0, kUnit},
    {"cum cauchit", LinkType::CumCauchit, 0.0, kUnit},
};

// For each point, eta, g', g'' and the inverse come from calls whose status is checked. The round
// trip is then tested both ways, g' and g'' are tested against five-point differences in mu, and
// dmu/deta is tested through the inverse.
TEST(LinkDerivatives, OrdinaryLinksAgreeWithCentralDifferences) {
  for (const LinkCase& c : kOrdinary) {
    const auto link = CreateLinkFunc(c.type, c.parameter);
    ASSERT_NE(link, nullptr) << c.name;
    const auto g = [&](double m) { return link->Link(m, nullptr); };
    const auto gPrime = [&](double m) { return link->Derivative(m, nullptr); };
    const auto inverse = [&](double e) { return link->InverseLink(e, nullptr); };
    for (const double mu : c.points) {
      const std::string at = c.name + " at mu = " + std::to_string(mu);
      // The step shrinks with the nearer of 0 and 1, so the stencil never leaves (0, 1). For
      // example, mu = 0.03 gives h = 3e-5 + 1e-6 = 3.1e-5, and for mu = 4.2 the distance to 1 is
      // 3.2, giving h ≈ 3.2e-3. The added 1e-6 keeps h positive at 0 or 1.
      const double h = 1e-3 * std::min(std::fabs(mu), std::fabs(1.0 - mu)) + 1e-6;
      const double eta = Ok([&](uint32_t* s) { return link->Link(mu, s); }, at);
      const double d1 = Ok([&](uint32_t* s) { return link->Derivative(mu, s); }, at);
      const double d2 = Ok([&](uint32_t* s) { return link->SecondDerivative(mu, s); }, at);
      const double back = Ok([&](uint32_t* s) { return link->InverseLink(eta, s); }, at);

      // The tolerance is relative once |mu| exceeds 1 and absolute below that.
      EXPECT_NEAR(back, mu, 1e-12 * std::max(1.0, std::fabs(mu))) << at;
      EXPECT_NEAR(link->Link(back, nullptr), eta, 1e-11 * std::max(1.0, std::fabs(eta))) << at;
      ExpectClose(d1, NumericDerivative(g, mu, h), at + ": g'");
      ExpectClose(d2, NumericDerivative(gPrime, mu, h), at + ": g''");
      // Since deta = g'(mu) dmu, this eta step matches roughly h in mu. For logit at mu = 0.27, g'
      // = 1/(0.27·0.73) ≈ 5.07 and h ≈ 2.71e-4, so hEta ≈ 1.37e-3.
      const double hEta = std::fabs(d1) * h;
      // By the inverse-function rule, the slope of the inverse at eta is 1/g'(mu).
      ExpectClose(1.0 / d1, NumericDerivative(inverse, eta, hEta), at + ": dmu/deta");
    }
  }
}

// For the cumulative links, Derivative and SecondDerivative take gamma but return F' and F'' of
// the inverse F, as functions of eta. So the numeric check differentiates in eta, not in gamma.
TEST(LinkDerivatives, CumulativeLinksAgreeWithCentralDifferences) {
  for (const LinkCase& c : kCumulative) {
    const auto link = CreateLinkFunc(c.type, c.parameter);
    ASSERT_NE(link, nullptr) << c.name;
    const auto F = [&](double e) { return link->InverseLink(e, nullptr); };
    // F'' is the eta-derivative of F'. Composing Derivative with F turns it into a function of eta
    // that can be differenced.
    const auto FPrimeOfEta = [&](double e) { return link->Derivative(F(e), nullptr); };
    for (const double gamma : c.points) {
      const std::string at = c.name + " at gamma = " + std::to_string(gamma);
      const double eta = Ok([&](uint32_t* s) { return link->Link(gamma, s); }, at);
      const double d1 = Ok([&](uint32_t* s) { return link->Derivative(gamma, s); }, at);
      const double d2 = Ok([&](uint32_t* s) { return link->SecondDerivative(gamma, s); }, at);
      const double back = Ok([&](uint32_t* s) { return link->InverseLink(eta, s); }, at);

      // Gamma lies in (0, 1), so an absolute tolerance is enough here.
      EXPECT_NEAR(back, gamma, 1e-12) << at;
      EXPECT_NEAR(link->Link(back, nullptr), eta, 1e-10 * std::max(1.0, std::fabs(eta))) << at;
      // The step grows with |eta| and is never below 1e-3.
      const double h = 1e-3 * std::max(1.0, std::fabs(eta));
      ExpectClose(d1, NumericDerivative(F, eta, h), at + ": F'");
      ExpectClose(d2, NumericDerivative(FPrimeOfEta, eta, h), at + ": F''");
    }
  }
}

} // namespace
