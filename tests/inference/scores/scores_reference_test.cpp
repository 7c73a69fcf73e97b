// Casewise scores of whole fits against R (tools/reference/glm_scores.R):
// every record of each fixture's data set is scored through the component
// (IQVRAlgorithm::Score with every statistic asked for) and each statistic
// compared with R's predict, residuals, rstandard, rstudent, hatvalues and
// cooks.distance, converted to the procedure's scale conventions by the
// script, to 1e-6 relative.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "inference/scores/QVRScoreOutput.h"
#include "inference/scores/QVRScoreType.h"
#include "tests/inference/inference_test_util.h"

namespace {

using namespace inference_test;

constexpr double kTolerance = 1e-6;

// A fixture value: null means the procedure leaves the statistic missing.
void ExpectValue(double actual, const nlohmann::json& expected, const char* what, size_t i) {
  // The trace names the statistic and the case index, so a failure among many records and fields
  // shows exactly which one disagreed.
  SCOPED_TRACE(::testing::Message() << what << " of case " << i);
  // A null in the fixture means the procedure leaves the statistic missing, so the value must be
  // the missing marker and no numeric comparison is made.
  if (expected.is_null()) {
    EXPECT_TRUE(MCMV::IsMissing(actual)) << actual;
    return;
  }
  // The assertion returns only from this helper, so a missing value where a number is expected
  // fails this field without Near ever seeing the missing marker, and the test goes on to the next
  // field.
  ASSERT_FALSE(MCMV::IsMissing(actual));
  EXPECT_TRUE(Near(actual, expected.get<double>(), kTolerance));
}

// Pairs a fixture key with a pointer to a member, so one loop can read out.*fpField for every
// statistic instead of naming each field.
struct ScalarField {
  const char* fName;
  double QVRScoreOutput::*fpField;
};

// Keys must match the fixture's "cases" object. A key the fixture leaves out means the statistic
// must be missing for every case, as the scalar loop checks.
const std::vector<ScalarField> kScalarFields{
    {"xb", &QVRScoreOutput::fXBPred},
    {"xb_se", &QVRScoreOutput::fXBStdError},
    {"mean", &QVRScoreOutput::fMeanPred},
    {"lower", &QVRScoreOutput::fMeanLower},
    {"upper", &QVRScoreOutput::fMeanUpper},
    {"leverage", &QVRScoreOutput::fLeverage},
    {"residual", &QVRScoreOutput::fResidual},
    {"pearson", &QVRScoreOutput::fPearsonResidual},
    {"deviance", &QVRScoreOutput::fDevianceResidual},
    {"std_pearson", &QVRScoreOutput::fStdPearsonResidual},
    {"std_deviance", &QVRScoreOutput::fStdDevianceResidual},
    {"likelihood", &QVRScoreOutput::fLikelihoodResidual},
    {"cook", &QVRScoreOutput::fCookDistance},
    {"predicted_category", &QVRScoreOutput::fPredictedCategory},
};

// Holds the per-threshold statistics of an ordinal fit; the fixture gives each case an array of
// the same length.
struct VectorField {
  const char* fName;
  std::vector<double> QVRScoreOutput::*fpField;
};

const std::vector<VectorField> kThresholdFields{
    {"cum_xb", &QVRScoreOutput::fvXBPred},
    {"cum_xb_se", &QVRScoreOutput::fvXBStdError},
    {"cum_prob", &QVRScoreOutput::fvMeanPred},
    {"cum_lower", &QVRScoreOutput::fvMeanLower},
    {"cum_upper", &QVRScoreOutput::fvMeanUpper},
};

// Parameterized by the fixture name, which ReadFixture resolves to the model, the expected cases
// and the data file.
class ScoresReference : public ::testing::TestWithParam<std::string> {};

TEST_P(ScoresReference, MatchesR) {
  const nlohmann::json fixture = ReadFixture(GetParam());
  const nlohmann::json& model = fixture["model"];
  const nlohmann::json& cases = fixture["cases"];
  const CsvData csv = ReadCsv(ReferencePath(fixture["data"]));
  ASSERT_FALSE(csv.fvRecords.empty());
  BuiltModel built(FixtureSettings(model, csv), csv.fvRecords);
  ASSERT_NE(built.fpAlgorithm, nullptr);
  ASSERT_FALSE(built.fBuildStatus.IsError()) << built.fBuildStatus.GetCode();
  ASSERT_TRUE(built.fpAlgorithm->IsModelBuilt());
  // The distribution string picks the ordinal path, and ordinal fits skip the scale comparison.
  const bool ordinal = model["distribution"] == "ordinal multinomial";
  if (!ordinal) {
    // The scale is held to 1e-7, tighter than the casewise 1e-6.
    EXPECT_TRUE(Near(built.Algorithm().GetOptimizer()->GetScale(), fixture["fit"]["scale"].get<double>(), 1e-7));
  }

  // kAll is passed only for the first record and later calls pass nullptr while still expecting
  // every statistic, so the set asked for on the first call must carry over.
  const int32_t all = QVRScoreType::kAll;
  // One output is reused for all records, so the checks for missing values also depend on Score
  // not leaving values from the previous case.
  QVRScoreOutput out;
  for (size_t i = 0; i < csv.fvRecords.size(); ++i) {
    QVR::QVRStatus status;
    built.fpAlgorithm->Score(status, csv.fvRecords[i], &out, i == 0 ? &all : nullptr);
    ASSERT_TRUE(status.IsOK()) << "case " << i << ": " << status.GetCode();
    if (ordinal) {
      ASSERT_EQ(out.fKind, QVRScoreOutput::Kind::Multinomial);
      for (const VectorField& field : kThresholdFields) {
        const nlohmann::json& expected = cases[field.fName][i];
        const std::vector<double>& actual = out.*field.fpField;
        // Sizes are compared first so that a different number of thresholds fails before
        // expected[j] is indexed.
        ASSERT_EQ(actual.size(), expected.size()) << field.fName;
        for (size_t j = 0; j < actual.size(); ++j) ExpectValue(actual[j], expected[j], field.fName, i);
      }
      ExpectValue(out.fPredictedCategory, cases["predicted_category"][i], "predicted_category", i);
      // The scalar statistics of independent cases are never set on a multinomial record.
      EXPECT_TRUE(MCMV::IsMissing(out.fLeverage));
      EXPECT_TRUE(MCMV::IsMissing(out.fCookDistance));
      continue;
    }
    ASSERT_EQ(out.fKind, QVRScoreOutput::Kind::Scalar);
    for (const ScalarField& field : kScalarFields) {
      // A statistic absent from the fixture must be missing in the output.
      if (!cases.contains(field.fName)) {
        EXPECT_TRUE(MCMV::IsMissing(out.*field.fpField)) << field.fName;
        continue;
      }
      ExpectValue(out.*field.fpField, cases[field.fName][i], field.fName, i);
    }
  }
}

// An unknown score type fails only the call and the caller's status; the fitted model and its own
// status stay usable.
TEST(ComponentScore, ARefusedScoreTypeIsTheCallersStatusAlone) {
  const nlohmann::json fixture = ReadFixture("scores_poisson_offset_insurance");
  const CsvData csv = ReadCsv(ReferencePath(fixture["data"]));
  BuiltModel built(FixtureSettings(fixture["model"], csv), csv.fvRecords);
  ASSERT_TRUE(built.fpAlgorithm->IsModelBuilt());
  QVRScoreOutput out;
  QVR::QVRStatus status;
  const int32_t mean = QVRScoreType::kMeanPred;
  EXPECT_TRUE(built.fpAlgorithm->Score(status, csv.fvRecords[0], &out, &mean).IsOK());
  // GetStatus reports the algorithm's own status, which must be OK after a valid score.
  EXPECT_TRUE(built.fpAlgorithm->GetStatus(status).IsOK());
  const int32_t unknown = 0x4000;
  // The expected code is InvalidScoreType, so this bit value is one the component refuses.
  EXPECT_TRUE(built.fpAlgorithm->Score(status, csv.fvRecords[0], &out, &unknown).HasCode(QVR::ErrorCode::InvalidScoreType));
  EXPECT_TRUE(status.IsError());
  // The fit stands: its status and the scores of a valid type are as before.
  EXPECT_TRUE(built.fpAlgorithm->GetStatus(status).IsOK());
  EXPECT_TRUE(built.fpAlgorithm->IsModelBuilt());
  EXPECT_TRUE(built.fpAlgorithm->Score(status, csv.fvRecords[0], &out, &mean).IsOK());
}

// Eight fixtures; each name must exist as a fixture file whose "data" entry names a CSV.
INSTANTIATE_TEST_SUITE_P(Fixtures, ScoresReference,
                         ::testing::Values("scores_poisson_offset_insurance", "scores_logit_birthwt",
                                           "scores_logit_esoph", "scores_gamma_pearson_cats",
                                           "scores_normal_ml_mtcars", "scores_negbin_mle_quine",
                                           "scores_poisson_deviance_aliased", "scores_ordinal_logit_housing"));

} // namespace
