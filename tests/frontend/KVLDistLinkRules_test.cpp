// Which links each distribution permits, and the default links.
#include <gtest/gtest.h>

#include "frontend/command/KVLDistLinkRules.h"
#include "frontend/command/KVLValidSpecs.h"
#include "engine/settings/QVRSettings.h"

namespace {

using D = QVR::DistributionType;
using L = QVR::LinkType;

// The combination table written out: rows are distributions in code order,
// columns links in code order (1 = permitted, with k > 0 for the negative
// binomial link).
constexpr int kAllowed[8][15] = {
    //        CLL ID LOG LOGC LOGIT NB NLL OP POW PROB CC CCLL CL CNLL CP
    /*normal*/ {0, 1, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0},
    /*binom */ {1, 1, 1, 1, 1, 0, 1, 1, 1, 1, 0, 0, 0, 0, 0},
    /*gamma */ {0, 1, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0},
    /*igauss*/ {0, 1, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0},
    /*negbin*/ {0, 1, 1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0},
    /*poiss */ {0, 1, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0},
    /*multin*/ {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1},
    /*tweed */ {0, 1, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0},
};

TEST(KVLDistLinkRules, CombinationTable) {
  const KVLValidSpecs specs;  // holds the eight permitted lists
  for (int d = 0; d < 8; ++d) {
    for (int l = 0; l < 15; ++l) {
      const auto dist = static_cast<D>(d);
      const auto link = static_cast<L>(l);
      EXPECT_EQ(KVLDistLinkRules::IsPermitted(specs.GetPermittedLinks(dist), link, 1.0), kAllowed[d][l] == 1)
          << "distribution " << d << " link " << l;
    }
  }
}

// The command's check and the settings' check agree on every pair: both read
// the links' descriptors, so that a command the front end accepts is one the
// component accepts.
TEST(KVLDistLinkRules, CommandAndSettingsAgree) {
  const KVLValidSpecs specs;
  for (int d = 0; d < 8; ++d) {
    for (int l = 0; l < 15; ++l) {
      const auto dist = static_cast<D>(d);
      const auto link = static_cast<L>(l);
      QVR::QVRSettings settings;
      ASSERT_TRUE(settings.SetDependent(0));
      ASSERT_TRUE(settings.SetMaxStepHalving(5));
      ASSERT_TRUE(settings.SetFisherIters(1));
      settings.SetDistribution(dist);
      settings.SetLink(link);
      EXPECT_EQ(KVLDistLinkRules::IsPermitted(specs.GetPermittedLinks(dist), link, settings.GetDistParam()),
                settings.IsValid())
          << "distribution " << d << " link " << l;
    }
  }
}

TEST(KVLDistLinkRules, NegativeBinomialLinkNeedsPositiveK) {
  const auto permitted = KVLDistLinkRules::PermittedLinks(D::NegativeBinomial);
  EXPECT_TRUE(KVLDistLinkRules::IsPermitted(permitted, L::NegativeBinomial, 0.5));
  EXPECT_FALSE(KVLDistLinkRules::IsPermitted(permitted, L::NegativeBinomial, 0.0));
  EXPECT_FALSE(KVLDistLinkRules::IsPermitted(permitted, L::NegativeBinomial, MCMV::gMissingValue));
  EXPECT_TRUE(KVLDistLinkRules::IsPermitted(permitted, L::Log, 0.0));
}

TEST(KVLDistLinkRules, DefaultLinks) {
  struct Row {
    D fDist;
    L fLink;
    double fParam;
  };
  const Row rows[] = {{D::Normal, L::Identity, MCMV::gMissingValue},
                      {D::Binomial, L::Logit, MCMV::gMissingValue},
                      {D::Gamma, L::Power, -1.0},
                      {D::InverseGaussian, L::Power, -2.0},
                      {D::NegativeBinomial, L::Log, MCMV::gMissingValue},
                      {D::Poisson, L::Log, MCMV::gMissingValue},
                      {D::OrdinalMultinomial, L::CumLogit, MCMV::gMissingValue},
                      {D::Tweedie, L::Power, 1.0 - 1.25}};
  for (const Row& r : rows) {
    const auto choice = KVLDistLinkRules::DefaultLink(r.fDist, 1.25, L::Identity);
    EXPECT_EQ(choice.fLink, r.fLink) << static_cast<int>(r.fDist);
    EXPECT_EQ(choice.fLinkParam, r.fParam) << static_cast<int>(r.fDist);
  }
  // A Tweedie without its power keeps the link it has.
  EXPECT_EQ(KVLDistLinkRules::DefaultLink(D::Tweedie, MCMV::gMissingValue, L::Log).fLink, L::Log);
}

TEST(KVLDistLinkRules, NameKeys) {
  EXPECT_EQ(KVLDistLinkRules::DistributionNameKey(D::InverseGaussian), "inverse Gaussian");
  EXPECT_EQ(KVLDistLinkRules::DistributionNameKey(D::Tweedie), "Tweedie");
  EXPECT_EQ(KVLDistLinkRules::LinkNameKey(L::LogComplement), "log complement");
  EXPECT_EQ(KVLDistLinkRules::LinkNameKey(L::Probit), "probit");
}

} // namespace
