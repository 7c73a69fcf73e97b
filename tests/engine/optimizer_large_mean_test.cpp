// Conditioning: a covariate with mean 1e6 and standard deviation 1 beside a
// factor. Its raw column is nearly collinear with the intercept (condition
// number near 1e12); the data transformation centres it record by record, so
// the fit keeps the accuracy of the reference (R on the centred covariate,
// converted back: tools/reference/glm_large_mean.R) on every thread count.
#include <gtest/gtest.h>

#include <cmath>

#include "optimizer_test_util.h"

namespace {

using namespace optimizer_test;
using QVR::QVRStatus;

struct LargeMeanCase {
  const char* name;
  const char* dependent;
  DistributionType dist;
  LinkType link;
};

class LargeMean : public ::testing::TestWithParam<LargeMeanCase> {};

TEST_P(LargeMean, AgreesWithTheCentredReference) {
  const LargeMeanCase& c = GetParam();
  const nlohmann::json fixture = ReadFixture("large_mean");
  const nlohmann::json& ref = fixture[c.name];
  const CsvData csv = ReadCsv(ReferencePath("large_mean.csv"));
  for (const int32_t threads : {1, 2}) {
    QVR::QVRSettings s;
    s.SetDependent(csv.Column(c.dependent));
    s.SetIntercept(true);
    s.AddFactor(csv.Column("g"), 3);
    s.AddCovariate(csv.Column("x"));
    QVR::QVRModelEffect g, x;
    g.AddFactor(csv.Column("g"));
    x.AddCovariate(csv.Column("x"));
    s.AddModelEffect(g);
    s.AddModelEffect(x);
    s.SetDistribution(c.dist);
    s.SetLink(c.link);
    s.SetScaleType(QVR::ScaleType::Fixed);
    s.SetScaleValue(1.0);
    SetEstimation(s);
    s.SetNThreads(threads);
    s.SetPassChunkRecords(64);
    FittedModel m(s, csv.fvRecords);
    ASSERT_FALSE(m.fReadStatus.IsError());
    m.Fit();
    ASSERT_FALSE(m.fFitStatus.IsError()) << c.name;
    QVRStatus post;
    m.Opt().PostEstimation(post, false, 0.0);

    const std::vector<double>& beta = m.Opt().GetOriginalEstimates();
    const MCSymMatrix& cov = m.Opt().GetOriginalCovariance();
    const std::vector<int32_t> kept{0, 1, 2, 4};
    ASSERT_EQ(beta.size(), 5u);
    for (int32_t j = 0; j < 5; ++j) EXPECT_TRUE(Near(beta[j], ref["estimates"][j].get<double>(), 1e-9)) << c.name << j;
    EXPECT_EQ(m.Opt().GetFinalRedundancy().IsIn(3), false) << c.name;
    for (size_t a = 0; a < kept.size(); ++a) {
      for (size_t b = 0; b <= a; ++b) {
        const double expected = ref["covariance"][a][b].get<double>();
        EXPECT_TRUE(Near(cov.GetElem(kept[a], kept[b]), expected, 1e-8, 1e-12)) << c.name << " " << a << "," << b;
      }
    }
    EXPECT_TRUE(Near(m.Opt().GetFullLogLikelihood(), ref["log_likelihood"].get<double>(), 1e-11)) << c.name;
  }
}

const LargeMeanCase kCases[] = {
    {"poisson_log", "y", DistributionType::Poisson, LinkType::Log},
    {"normal_identity", "w", DistributionType::Normal, LinkType::Identity},
};

INSTANTIATE_TEST_SUITE_P(Models, LargeMean, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<LargeMeanCase>& info) { return info.param.name; });

} // namespace
