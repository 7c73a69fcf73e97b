// The guards of the links: overflow limits, boundary values, range checks and
// status codes, the factory and its class tree, and the null status pointer.
#include <algorithm>
#include <bit>
#include <cmath>
#include <numbers>
#include <limits>
#include <string>
#include <typeinfo>
#include <vector>

#include <gtest/gtest.h>

#include "engine/links/QVRLinkCumulative.h"
#include "engine/links/QVRLinkFunc.h"
#include "engine/links/QVRLinkFuncs.h"
#include "host/math/MCMV.h"
#include "link_test_util.h"

namespace {

using link_test::Call;
using link_test::Op;
using QVR::LinkType;

// This is the host's missing-value code. A failing operation returns it when it has no number to
// give, and kEdges uses it as the expected value of those rows.
constexpr double kMissing = MCMV::gMissingValue;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kE = std::exp(1.0);

// One call of one operation on one link, with the value and status it must give. An expected value
// of kMissing is compared with ==, and all others are compared within a tolerance.
struct EdgeCase {
  std::string what;
  LinkType type;
  double parameter;
  Op op;
  double argument;
  double expected; // kMissing for the missing value
  uint32_t status;
};

// The rows are grouped by link. The 709 and -708 rows sit where exp stops being finite or starts
// to underflow, which is the edge of each exp guard. Some failures return 0.0 rather than
// kMissing, for example the probit g' at 0 and 1 and the cumulative links at their end points; the
// status tells these apart from a real 0.
const std::vector<EdgeCase> kEdges = {
    // Identity
    {"identity passes values through", LinkType::Identity, 0, Op::Inverse, -3.5, -3.5, kLinkOK},
    {"identity g''", LinkType::Identity, 0, Op::D2, 7.0, 0.0, kLinkOK},
    {"identity refuses NaN", LinkType::Identity, 0, Op::Link, kNaN, kMissing, kLinkOutsideDomain},
    // Log: exp guards and domain
    {"log inverse above 709", LinkType::Log, 0, Op::Inverse, 710.0, kMissing, kLinkNumericalFailure},
    {"log inverse at 709", LinkType::Log, 0, Op::Inverse, 709.0, std::exp(709.0), kLinkOK},
    {"log inverse below -708", LinkType::Log, 0, Op::Inverse, -800.0, 0.0, kLinkOK},
    {"log inverse at -708", LinkType::Log, 0, Op::Inverse, -708.0, std::exp(-708.0), kLinkOK},
    {"log inverse NaN", LinkType::Log, 0, Op::Inverse, kNaN, kMissing, kLinkOutsideDomain},
    {"log of 0", LinkType::Log, 0, Op::Link, 0.0, kMissing, kLinkOutsideDomain},
    {"log of NaN", LinkType::Log, 0, Op::Link, kNaN, kMissing, kLinkOutsideDomain},
    {"log g' at 0", LinkType::Log, 0, Op::D1, 0.0, kMissing, kLinkOutsideDomain},
    {"log g'' overflowing power", LinkType::Log, 0, Op::D2, 1e-200, kMissing, kLinkNumericalFailure},
    // Log complement
    {"logcomp inverse at 1 is negative", LinkType::LogComplement, 0, Op::Inverse, 1.0, 1.0 - kE, kLinkOK},
    {"logcomp inverse below -708", LinkType::LogComplement, 0, Op::Inverse, -800.0, 1.0, kLinkOK},
    {"logcomp inverse above 709", LinkType::LogComplement, 0, Op::Inverse, 710.0, kMissing, kLinkNumericalFailure},
    {"logcomp of 1", LinkType::LogComplement, 0, Op::Link, 1.0, kMissing, kLinkOutsideDomain},
    {"logcomp of a negative mean", LinkType::LogComplement, 0, Op::Link, -3.0, std::log(4.0), kLinkOK},
    {"logcomp g'' at 1", LinkType::LogComplement, 0, Op::D2, 1.0, kMissing, kLinkOutsideDomain},
    // Logit: the inverse never fails
    {"logit inverse above 709", LinkType::Logit, 0, Op::Inverse, 710.0, 1.0, kLinkOK},
    {"logit inverse near 709", LinkType::Logit, 0, Op::Inverse, 708.9, 1.0, kLinkOK},
    {"logit inverse below -708", LinkType::Logit, 0, Op::Inverse, -710.0, 0.0, kLinkOK},
    {"logit of 0", LinkType::Logit, 0, Op::Link, 0.0, kMissing, kLinkOutsideDomain},
    {"logit of 1", LinkType::Logit, 0, Op::Link, 1.0, kMissing, kLinkOutsideDomain},
    {"logit g' at 1", LinkType::Logit, 0, Op::D1, 1.0, kMissing, kLinkOutsideDomain},
    {"logit g'' at 0.5", LinkType::Logit, 0, Op::D2, 0.5, 0.0, kLinkOK},
    // Probit
    {"probit g' at 0", LinkType::Probit, 0, Op::D1, 0.0, 0.0, kLinkOutsideDomain},
    {"probit g' at 1", LinkType::Probit, 0, Op::D1, 1.0, 0.0, kLinkOutsideDomain},
    {"probit g' at -0.5", LinkType::Probit, 0, Op::D1, -0.5, kMissing, kLinkOutsideDomain},
    {"probit g' at the median", LinkType::Probit, 0, Op::D1, 0.5, std::sqrt(2 * std::numbers::pi), kLinkOK},
    {"probit g' overflows in the far tail", LinkType::Probit, 0, Op::D1, 5e-324, kMissing, kLinkNumericalFailure},
    {"probit g'' at the median", LinkType::Probit, 0, Op::D2, 0.5, 0.0, kLinkOK},
    {"probit g'' at 1", LinkType::Probit, 0, Op::D2, 1.0, 0.0, kLinkOutsideDomain},
    {"probit g'' at 2", LinkType::Probit, 0, Op::D2, 2.0, kMissing, kLinkOutsideDomain},
    {"probit of 0", LinkType::Probit, 0, Op::Link, 0.0, kMissing, kLinkOutsideDomain},
    {"probit inverse far below", LinkType::Probit, 0, Op::Inverse, -40.0, 0.0, kLinkOK},
    {"probit inverse far above", LinkType::Probit, 0, Op::Inverse, 40.0, 1.0, kLinkOK},
    // Complementary log-log
    {"cloglog inverse below -708", LinkType::CLogLog, 0, Op::Inverse, -709.0, 0.0, kLinkOK},
    {"cloglog inverse above 709", LinkType::CLogLog, 0, Op::Inverse, 710.0, 1.0, kLinkOK},
    {"cloglog inverse inner exp above 708", LinkType::CLogLog, 0, Op::Inverse, 6.6, 1.0, kLinkOK},
    {"cloglog inverse at 0", LinkType::CLogLog, 0, Op::Inverse, 0.0, 1.0 - 1.0 / kE, kLinkOK},
    {"cloglog of 1", LinkType::CLogLog, 0, Op::Link, 1.0, kMissing, kLinkOutsideDomain},
    {"cloglog g' at 0", LinkType::CLogLog, 0, Op::D1, 0.0, kMissing, kLinkOutsideDomain},
    // Negative log-log
    {"negloglog inverse above 708", LinkType::NegLogLog, 0, Op::Inverse, 708.5, 1.0, kLinkOK},
    {"negloglog inverse below -709", LinkType::NegLogLog, 0, Op::Inverse, -710.0, 0.0, kLinkOK},
    {"negloglog inverse inner exp above 708", LinkType::NegLogLog, 0, Op::Inverse, -6.6, 0.0, kLinkOK},
    {"negloglog inverse at 0", LinkType::NegLogLog, 0, Op::Inverse, 0.0, 1.0 / kE, kLinkOK},
    {"negloglog of 0", LinkType::NegLogLog, 0, Op::Link, 0.0, kMissing, kLinkOutsideDomain},
    {"negloglog g'' at 1", LinkType::NegLogLog, 0, Op::D2, 1.0, kMissing, kLinkOutsideDomain},
    // Power
    {"power 3 odd root of -8", LinkType::Power, 3.0, Op::Inverse, -8.0, -2.0, kLinkOK},
    {"power -1 odd root of -4", LinkType::Power, -1.0, Op::Inverse, -4.0, -0.25, kLinkOK},
    {"power 2 root of a negative", LinkType::Power, 2.0, Op::Inverse, -4.0, kMissing, kLinkNumericalFailure},
    {"power 0.5 inverse of a negative", LinkType::Power, 0.5, Op::Inverse, -3.0, kMissing, kLinkNumericalFailure},
    {"power 1/3 inverse of a negative", LinkType::Power, 1.0 / 3.0, Op::Inverse, -2.0, -8.0, kLinkOK},
    {"power 0 log of 0 is a failure", LinkType::Power, 0.0, Op::Link, 0.0, kMissing, kLinkNumericalFailure},
    {"power 0 log of a negative", LinkType::Power, 0.0, Op::Link, -1.0, kMissing, kLinkNumericalFailure},
    {"power 0 inverse overflow", LinkType::Power, 0.0, Op::Inverse, 710.0, kMissing, kLinkNumericalFailure},
    {"power 0 g' at 0", LinkType::Power, 0.0, Op::D1, 0.0, kMissing, kLinkNumericalFailure},
    {"power 0 g'' at 0", LinkType::Power, 0.0, Op::D2, 0.0, kMissing, kLinkNumericalFailure},
    {"power 1 g'' at 0", LinkType::Power, 1.0, Op::D2, 0.0, kMissing, kLinkNumericalFailure},
    {"power 1 g'' elsewhere", LinkType::Power, 1.0, Op::D2, -5.0, 0.0, kLinkOK},
    {"power -1 of 0", LinkType::Power, -1.0, Op::Link, 0.0, kMissing, kLinkNumericalFailure},
    {"power 0.5 of a negative", LinkType::Power, 0.5, Op::Link, -1.0, kMissing, kLinkNumericalFailure},
    {"power 2 of a negative", LinkType::Power, 2.0, Op::Link, -3.0, 9.0, kLinkOK},
    // Odds power
    {"odds power 0 inverse overflow is a domain failure", LinkType::OddsPower, 0.0, Op::Inverse, 800.0, kMissing, kLinkOutsideDomain},
    {"odds power 0 inverse far below", LinkType::OddsPower, 0.0, Op::Inverse, -800.0, 0.0, kLinkOK},
    {"odds power 0.5 outside the range of g", LinkType::OddsPower, 0.5, Op::Inverse, -3.0, kMissing, kLinkNumericalFailure},
    {"odds power 0.3 negative base", LinkType::OddsPower, 0.3, Op::Inverse, -4.0, kMissing, kLinkNumericalFailure},
    {"odds power 1 negative base leaves the unit interval", LinkType::OddsPower, 1.0, Op::Inverse, -1.5, kMissing, kLinkMeanOutOfRange},
    {"odds power 0.5 lower limit", LinkType::OddsPower, 0.5, Op::Inverse, -2.0, 0.0, kLinkOK},
    {"odds power of 1", LinkType::OddsPower, 0.5, Op::Link, 1.0, kMissing, kLinkOutsideDomain},
    {"odds power g' at 0", LinkType::OddsPower, 0.5, Op::D1, 0.0, kMissing, kLinkOutsideDomain},
    // Negative binomial (k = 2)
    {"negbin inverse at 0", LinkType::NegativeBinomial, 2.0, Op::Inverse, 0.0, kMissing, kLinkOutsideDomain},
    {"negbin inverse above 709", LinkType::NegativeBinomial, 2.0, Op::Inverse, 710.0, kMissing, kLinkMeanOutOfRange},
    {"negbin inverse positive eta", LinkType::NegativeBinomial, 2.0, Op::Inverse, 0.5, kMissing, kLinkMeanOutOfRange},
    {"negbin inverse below -708", LinkType::NegativeBinomial, 2.0, Op::Inverse, -800.0, 0.0, kLinkOK},
    {"negbin inverse", LinkType::NegativeBinomial, 2.0, Op::Inverse, -1.0, 1.0 / (kE - 1.0) / 2.0, kLinkOK},
    {"negbin k = 0 inverse", LinkType::NegativeBinomial, 0.0, Op::Inverse, -1.0, kMissing, kLinkNumericalFailure},
    {"negbin of 0", LinkType::NegativeBinomial, 2.0, Op::Link, 0.0, kMissing, kLinkOutsideDomain},
    {"negbin negative ratio", LinkType::NegativeBinomial, -1.0, Op::Link, 0.5, kMissing, kLinkOutsideDomain},
    {"negbin g'' at 0", LinkType::NegativeBinomial, 2.0, Op::D2, 0.0, kMissing, kLinkOutsideDomain},
    // Cumulative links: 0.0 at the end points, missing outside
    {"cum logit F' at 1", LinkType::CumLogit, 0, Op::D1, 1.0, 0.0, kLinkOutsideDomain},
    {"cum logit F' at 0", LinkType::CumLogit, 0, Op::D1, 0.0, 0.0, kLinkOutsideDomain},
    {"cum logit F'' above 1", LinkType::CumLogit, 0, Op::D2, 1.5, kMissing, kLinkOutsideDomain},
    {"cum logit F' NaN", LinkType::CumLogit, 0, Op::D1, kNaN, kMissing, kLinkOutsideDomain},
    {"cum logit inverse never fails", LinkType::CumLogit, 0, Op::Inverse, 1000.0, 1.0, kLinkOK},
    {"cum negloglog F'' at 1", LinkType::CumNegLogLog, 0, Op::D2, 1.0, 0.0, kLinkOK},
    {"cum negloglog F'' at 0", LinkType::CumNegLogLog, 0, Op::D2, 0.0, 0.0, kLinkOutsideDomain},
    {"cum negloglog F'' above 1", LinkType::CumNegLogLog, 0, Op::D2, 1.1, kMissing, kLinkOutsideDomain},
    {"cum negloglog F' at 1", LinkType::CumNegLogLog, 0, Op::D1, 1.0, 0.0, kLinkOutsideDomain},
    {"cum cloglog F' below 0", LinkType::CumCLogLog, 0, Op::D1, -0.1, kMissing, kLinkOutsideDomain},
    {"cum cloglog F'' at 0", LinkType::CumCLogLog, 0, Op::D2, 0.0, 0.0, kLinkOutsideDomain},
    {"cum probit F' at the median", LinkType::CumProbit, 0, Op::D1, 0.5, 1.0 / std::sqrt(2 * std::numbers::pi), kLinkOK},
    {"cum probit F' in the far tail", LinkType::CumProbit, 0, Op::D1, 5e-324, kMissing, kLinkNumericalFailure},
    {"cum probit F'' at 1", LinkType::CumProbit, 0, Op::D2, 1.0, 0.0, kLinkOutsideDomain},
    {"cum cauchit of 1", LinkType::CumCauchit, 0, Op::Link, 1.0, kMissing, kLinkOutsideDomain},
    {"cum cauchit inverse far above", LinkType::CumCauchit, 0, Op::Inverse, 1e300, 1.0, kLinkOK},
    {"cum cauchit F' at the median", LinkType::CumCauchit, 0, Op::D1, 0.5, 1.0 / std::numbers::pi, kLinkOK},
    {"cum cauchit F'' at 0", LinkType::CumCauchit, 0, Op::D2, 0.0, 0.0, kLinkOutsideDomain},
};

// Each row gets a fresh link built with its own parameter, so no state carries over between rows.
// The status starts at 99, so the row's status must actually be written.
TEST(LinkEdges, GuardsBoundariesAndStatusCodes) {
  for (const EdgeCase& c : kEdges) {
    const auto link = CreateLinkFunc(c.type, c.parameter);
    ASSERT_NE(link, nullptr) << c.what;
    uint32_t status = 99;
    const double value = Call(*link, c.op, c.argument, &status);
    EXPECT_EQ(status, c.status) << c.what;
    // The missing code is one exact double, so equality is the right test here. Any other value is
    // held to 1e-13 relative once it exceeds 1; exp(709) ≈ 8.2e307 is thus checked to about 8e294.
    if (c.expected == kMissing) {
      EXPECT_EQ(value, kMissing) << c.what;
    } else {
      EXPECT_NEAR(value, c.expected, 1e-13 * std::max(1.0, std::fabs(c.expected))) << c.what;
    }
  }
}

// SetParameter replaces k. The inverse at -1 is 1/(e − 1)/k, so it goes from about 0.291 at k = 2
// to 4 times that at k = 0.5. Link(1) becomes log(0.5/1.5) ≈ -1.0986.
TEST(LinkEdges, NegativeBinomialTakesNewKThroughSetParameter) {
  const auto link = CreateLinkFunc(LinkType::NegativeBinomial, 2.0);
  const double before = link->InverseLink(-1.0, nullptr);
  link->SetParameter(0.5);
  EXPECT_NEAR(link->InverseLink(-1.0, nullptr), 4.0 * before, 1e-14);
  EXPECT_NEAR(link->Link(1.0, nullptr), std::log(0.5 / 1.5), 1e-14);
  // The other links have no parameter to change.
  const auto power = CreateLinkFunc(LinkType::Power, 2.0);
  // The power link keeps its power of 2 after SetParameter, so Link(3) stays 9.
  power->SetParameter(5.0);
  EXPECT_EQ(power->Link(3.0, nullptr), 9.0);
}

// The log link's bound for g″: usable from it on, not just below it, and
// near 1/√DBL_MAX, where 1/μ² leaves the double range.
TEST(LinkEdges, LogLinkSecondDerivativeBound) {
  const QVRLinkLog link;
  // This is the smallest mean at which the log link's g'' counts as usable. The checks below pin
  // it as an exact threshold.
  const double bound = QVRLinkLog::SmallestMeanWithSecondDerivative();
  // IsUsableLinkValue judges the value together with its status, so a usable result needs both.
  auto usable = [&link](double x) {
    uint32_t status = 0;
    return IsUsableLinkValue(link.SecondDerivative(x, &status), status);
  };
  EXPECT_TRUE(usable(bound));
  // nextafter toward 0 gives the next smaller double. That value being unusable shows the bound is
  // the first usable mean, not merely one above it.
  EXPECT_FALSE(usable(std::nextafter(bound, 0.0)));
  // 1/√DBL_MAX is about 7.46e-155, where 1/μ² reaches DBL_MAX.
  EXPECT_NEAR(bound, 1.0 / std::sqrt(std::numeric_limits<double>::max()), 1e-15 * bound);
  for (const double x : {bound * 1.5, 1e-100, 1.0, 1e300, std::numeric_limits<double>::max()}) EXPECT_TRUE(usable(x)) << x;
  for (const double x : {bound * 0.5, 1e-200, std::numeric_limits<double>::denorm_min()}) EXPECT_FALSE(usable(x)) << x;
}

// Each code 0 to 14 must build exactly the listed class. typeid on the dereferenced pointer gives
// the dynamic type, so a subclass would not match.
TEST(LinkEdges, FactoryBuildsEveryCodeAndTheCumulativeClassTree) {
  const std::vector<std::pair<int, const std::type_info*>> expected = {
      {0, &typeid(QVRLinkCompLog2)},    {1, &typeid(QVRLinkIdentity)},
      {2, &typeid(QVRLinkLog)},         {3, &typeid(QVRLinkLogComp)},
      {4, &typeid(QVRLinkLogit)},       {5, &typeid(QVRLinkNegBinomial)},
      {6, &typeid(QVRLinkNegLog2)},     {7, &typeid(QVRLinkOddsPower)},
      {8, &typeid(QVRLinkPower)},       {9, &typeid(QVRLinkProbit)},
      {10, &typeid(QVRLinkCumCauchit)}, {11, &typeid(QVRLinkCumCompLog2)},
      {12, &typeid(QVRLinkCumLogit)},   {13, &typeid(QVRLinkCumNegLog2)},
      {14, &typeid(QVRLinkCumProbit)},
  };
  for (const auto& [code, type] : expected) {
    const auto link = CreateLinkFunc(static_cast<LinkType>(code), 1.5);
    ASSERT_NE(link, nullptr) << code;
    EXPECT_EQ(typeid(*link), *type) << code;
  }
  // Codes just past each end of the range give a null link rather than a default.
  EXPECT_EQ(CreateLinkFunc(static_cast<LinkType>(15), 1.0), nullptr);
  EXPECT_EQ(CreateLinkFunc(static_cast<LinkType>(-1), 1.0), nullptr);

  // Four cumulative links share Link and InverseLink with their ordinary
  // link: three by derivation; the cumulative logit by calling the logit's
  // (the logit class is final), so it is compared by its values.
  const auto cumLogit = CreateLinkFunc(LinkType::CumLogit, 0);
  // A plain logit serves as the reference for the cumulative logit's values.
  const QVRLinkLogit logit;
  // The arguments include values beyond the exp guards and outside (0, 1), so the failing and
  // clamped paths are compared as well as ordinary values.
  for (const double x : {-800.0, -3.5, 0.0, 0.25, 0.5, 0.999, 2.0, 720.0}) {
    // The two statuses start at different values, so a status left unwritten by either call shows
    // up as a mismatch.
    uint32_t a = 7;
    uint32_t b = 9;
    EXPECT_EQ(cumLogit->InverseLink(x, &a), logit.InverseLink(x, &b)) << x;
    EXPECT_EQ(a, b) << x;
    EXPECT_EQ(cumLogit->Link(x, &a), logit.Link(x, &b)) << x;
    EXPECT_EQ(a, b) << x;
  }
  const auto cumProbit = CreateLinkFunc(LinkType::CumProbit, 0);
  const auto cumCLogLog = CreateLinkFunc(LinkType::CumCLogLog, 0);
  const auto cumNegLogLog = CreateLinkFunc(LinkType::CumNegLogLog, 0);
  const auto cumCauchit = CreateLinkFunc(LinkType::CumCauchit, 0);
  // A non-null dynamic_cast shows derivation from the ordinary link. The cauchit must not derive
  // from the logit.
  EXPECT_NE(dynamic_cast<QVRLinkProbit*>(cumProbit.get()), nullptr);
  EXPECT_NE(dynamic_cast<QVRLinkCompLog2*>(cumCLogLog.get()), nullptr);
  EXPECT_NE(dynamic_cast<QVRLinkNegLog2*>(cumNegLogLog.get()), nullptr);
  EXPECT_EQ(dynamic_cast<QVRLinkLogit*>(cumCauchit.get()), nullptr);

  // The stored parameters.
  const auto power = CreateLinkFunc(LinkType::Power, 1.5);
  const auto odds = CreateLinkFunc(LinkType::OddsPower, -0.25);
  const auto negbin = CreateLinkFunc(LinkType::NegativeBinomial, 3.0);
  // A dynamic_cast to a reference throws std::bad_cast on the wrong type, which fails the test.
  EXPECT_EQ(dynamic_cast<QVRLinkPower&>(*power).GetPower(), 1.5);
  EXPECT_EQ(dynamic_cast<QVRLinkOddsPower&>(*odds).GetAlpha(), -0.25);
  EXPECT_EQ(dynamic_cast<QVRLinkNegBinomial&>(*negbin).GetK(), 3.0);
}

// Every operation of every link, with valid and invalid arguments: a null
// status pointer is accepted, a given one is always written, and no value
// handed back is an infinity or a NaN.
TEST(LinkEdges, EveryOperationAcceptsNullStatusAndNeverReturnsNonFinite) {
  // These arguments cover signed zeros, the exp limits, the double extremes, NaN, both infinities
  // and the missing code itself.
  const std::vector<double> arguments = {-1e308, -800, -710, -1.0, -0.0, 0.0, 1e-300, 0.5,
                                         1.0,    2.0,  708.5, 710, 1e308, kNaN,
                                         std::numeric_limits<double>::infinity(),
                                         -std::numeric_limits<double>::infinity(), kMissing};
  // Zero and negative parameters are included, and some links refuse them (k = 0 for the negative
  // binomial).
  const std::vector<double> parameters = {0.0, 1.0, -1.0, 0.5, 3.0};
  for (int code = 0; code <= 14; ++code) {
    for (const double parameter : parameters) {
      const auto link = CreateLinkFunc(static_cast<LinkType>(code), parameter);
      for (const Op op : {Op::Link, Op::Inverse, Op::D1, Op::D2}) {
        for (const double x : arguments) {
          // Each call is made twice, once without a status pointer and once with one.
          const double silent = Call(*link, op, x, nullptr);
          uint32_t status = 99;
          const double value = Call(*link, op, x, &status);
          const std::string what = "code " + std::to_string(code) + " parameter " +
                                   std::to_string(parameter) + " op " +
                                   std::to_string(static_cast<int>(op)) + " x " + std::to_string(x);
          EXPECT_TRUE(std::isfinite(value)) << what;
          EXPECT_LE(status, kLinkMeanOutOfRange) << what;
          // The results are compared by bit pattern, because EXPECT_EQ on doubles would equate 0.0
          // with -0.0 and would never match a NaN.
          EXPECT_EQ(std::bit_cast<uint64_t>(silent), std::bit_cast<uint64_t>(value)) << what;
          if (status != kLinkOK) {
            // A failure hands back only the missing code or 0.0.
            EXPECT_TRUE(value == kMissing || value == 0.0) << what;
          }
        }
      }
    }
  }
}

} // namespace
