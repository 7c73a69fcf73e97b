// The marginal-means engine at its edges, through whole components: request
// statuses and warnings (index, one-level compared factor, metric, simple
// reference, incomplete blocks), and intervals of a decreasing link.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/IQVRAlgorithm.h"
#include "inference/emmeans/QVREmmeansResult.h"
#include "tests/inference/inference_test_util.h"

namespace {

using namespace inference_test;
using QVR::ContrastType;
using QVR::ErrorCode;
using QVR::QVREmmeansSpec;

bool HasWarning(const QVR::QVRWarningList& list, ErrorCode code) {
  return std::any_of(list.begin(), list.end(), [code](const QVR::QVRStatus& s) { return s.HasCode(code); });
}

// A fixture's model with the given requests, built.
struct Model {
  CsvData fCsv;
  std::unique_ptr<BuiltModel> fpBuilt;

  Model(const std::string& fixture, const std::function<std::vector<QVREmmeansSpec>(const CsvData&)>& requests) {
    const nlohmann::json f = ReadFixture(fixture);
    fCsv = ReadCsv(ReferencePath(f["data"]));
    QVR::QVRSettings settings = reference_fixture::ModelSettings(f["model"], fCsv);
    SetEstimation(settings);
    for (const QVREmmeansSpec& spec : requests(fCsv)) settings.AddEmmeans(spec);
    fpBuilt = std::make_unique<BuiltModel>(settings, fCsv.fvRecords);
  }
  IQVRAlgorithm& Component() { return *fpBuilt->fpAlgorithm; }
};

QVREmmeansSpec Compare(const CsvData& csv, std::vector<std::string> tables, const std::string& compare,
                       ContrastType type) {
  QVREmmeansSpec spec;
  for (const std::string& t : tables) spec.fvFactors.push_back(csv.Column(t));
  spec.fvCompareFactors.push_back(csv.Column(compare));
  spec.fContrastType = type;
  return spec;
}

TEST(MarginalsEdges, RequestStatuses) {
  Model model("emmeans_poisson_insurance", [](const CsvData& csv) {
    QVREmmeansSpec shortMetric = Compare(csv, {"Age"}, "Age", ContrastType::Polynomial);
    shortMetric.fvMetric = {1, 2, 3};
    QVREmmeansSpec longMetric = Compare(csv, {"Age"}, "Age", ContrastType::Polynomial);
    longMetric.fvMetric = {1, 2, 3, 5, 8};
    QVREmmeansSpec noMetric = Compare(csv, {"Age"}, "Age", ContrastType::Polynomial);
    QVREmmeansSpec badReference = Compare(csv, {"District"}, "District", ContrastType::Simple);
    badReference.fContrastRefCat = 7;
    return std::vector<QVREmmeansSpec>{shortMetric, longMetric, noMetric, badReference};
  });
  IQVRAlgorithm& component = model.Component();
  ASSERT_TRUE(component.IsModelBuilt());

  const QVREmmeansResult* shortMetric = component.GetEmmeans(0);
  ASSERT_NE(shortMetric, nullptr);
  EXPECT_TRUE(shortMetric->fStatus.HasCode(ErrorCode::PolynShortMetric));
  EXPECT_TRUE(shortMetric->fStatus.IsError());
  EXPECT_TRUE(shortMetric->fvCells.empty());
  EXPECT_TRUE(shortMetric->fvBlocks.empty());

  const QVREmmeansResult* longMetric = component.GetEmmeans(1);
  ASSERT_NE(longMetric, nullptr);
  EXPECT_FALSE(longMetric->fStatus.IsError());
  EXPECT_TRUE(HasWarning(longMetric->fvWarnings, ErrorCode::PolynLongMetric));
  EXPECT_EQ(longMetric->fSpec.fvMetric, (std::vector<double>{1, 2, 3, 5}));
  ASSERT_EQ(longMetric->fvBlocks.size(), 1u);
  EXPECT_EQ(longMetric->fvBlocks[0].fContrast.GetNRows(), 3);

  // No metric: the levels are equally spaced, 1, 2, …, k.
  const QVREmmeansResult* noMetric = component.GetEmmeans(2);
  ASSERT_NE(noMetric, nullptr);
  EXPECT_EQ(noMetric->fSpec.fvMetric, (std::vector<double>{1, 2, 3, 4}));

  // An unknown reference: a warning, and the last level is the reference.
  const QVREmmeansResult* badReference = component.GetEmmeans(3);
  ASSERT_NE(badReference, nullptr);
  EXPECT_TRUE(HasWarning(badReference->fvWarnings, ErrorCode::InvalidContrastCateg));
  ASSERT_EQ(badReference->fvBlocks.size(), 1u);
  EXPECT_EQ(badReference->fvBlocks[0].fReferenceCategory, 3);

  // The request's warnings are in the component's list too, with its index.
  const QVR::QVRWarningList& warnings = component.GetEmmeansWarnings();
  ASSERT_TRUE(HasWarning(warnings, ErrorCode::PolynLongMetric));
  for (const QVR::QVRStatus& w : warnings) {
    if (w.HasCode(ErrorCode::PolynLongMetric)) {
      EXPECT_EQ(w.GetIntParam(0), 1);
    }
  }

  // An index without a request has no result; asking adds no warning.
  const size_t nWarnings = component.GetEmmeansWarnings().size();
  EXPECT_EQ(component.GetEmmeans(4), nullptr);
  EXPECT_EQ(component.GetEmmeans(-1), nullptr);
  EXPECT_EQ(component.GetEmmeansWarnings().size(), nWarnings);
}

TEST(MarginalsEdges, IncompleteBlocks) {
  Model model("emmeans_poisson_incomplete", [](const CsvData& csv) {
    return std::vector<QVREmmeansSpec>{Compare(csv, {"wool", "tension"}, "tension", ContrastType::Pairwise),
                                       Compare(csv, {"wool", "tension"}, "wool", ContrastType::Pairwise),
                                       Compare(csv, {"wool", "tension"}, "wool", ContrastType::Repeated)};
  });
  IQVRAlgorithm& component = model.Component();
  ASSERT_TRUE(component.IsModelBuilt());

  // Wool A has no loom at tension H: its block compares L and M only.
  const QVREmmeansResult* tension = component.GetEmmeans(0);
  ASSERT_NE(tension, nullptr);
  EXPECT_FALSE(tension->fbCompleteDesign);
  EXPECT_EQ(tension->fvCells.size(), 5u);
  EXPECT_TRUE(HasWarning(tension->fvWarnings, ErrorCode::IncompleteCompareFactor));
  ASSERT_EQ(tension->fvBlocks.size(), 2u);
  EXPECT_EQ(tension->fvBlocks[0].fvLevels, (std::vector<int32_t>{0, 1}));
  EXPECT_EQ(tension->fvBlocks[1].fvLevels, (std::vector<int32_t>{0, 1, 2}));

  // At tension H only wool B remains: no pairwise comparison there.
  const QVREmmeansResult* wool = component.GetEmmeans(1);
  ASSERT_NE(wool, nullptr);
  EXPECT_FALSE(wool->fStatus.IsError());
  EXPECT_TRUE(HasWarning(wool->fvWarnings, ErrorCode::OneCategCompareCombination));
  EXPECT_EQ(wool->fvBlocks.size(), 2u);

  // Any other contrast cannot be formed there: the request fails.
  const QVREmmeansResult* repeated = component.GetEmmeans(2);
  ASSERT_NE(repeated, nullptr);
  EXPECT_TRUE(repeated->fStatus.HasCode(ErrorCode::OneCategCompareCombination));
  EXPECT_TRUE(repeated->fStatus.IsError());
  EXPECT_TRUE(repeated->fvCells.empty());
}

TEST(MarginalsEdges, DecreasingLinkTurnsTheIntervalAround) {
  // Gamma with the inverse (power −1) link: μ = 1/η falls as η rises.
  Model model("gamma_inverse_cats", [](const CsvData& csv) {
    QVREmmeansSpec original;
    original.fvFactors.push_back(csv.Column("Sex"));
    QVREmmeansSpec transformed = original;
    transformed.fScale = QVR::EmmeansScale::Transformed;
    return std::vector<QVREmmeansSpec>{original, transformed};
  });
  IQVRAlgorithm& component = model.Component();
  ASSERT_TRUE(component.IsModelBuilt());
  const QVREmmeansResult* original = component.GetEmmeans(0);
  const QVREmmeansResult* transformed = component.GetEmmeans(1);
  ASSERT_NE(original, nullptr);
  ASSERT_NE(transformed, nullptr);
  ASSERT_EQ(original->fvCells.size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    const QVREmmeansStats& mu = original->fvCells[i];
    const QVREmmeansStats& eta = transformed->fvCells[i];
    EXPECT_NEAR(mu.fMean, 1.0 / eta.fMean, 1e-12 * mu.fMean);
    EXPECT_LT(mu.fLower, mu.fMean);
    EXPECT_GT(mu.fUpper, mu.fMean);
    EXPECT_NEAR(mu.fLower, 1.0 / eta.fUpper, 1e-12 * mu.fMean);
    EXPECT_NEAR(mu.fUpper, 1.0 / eta.fLower, 1e-12 * mu.fMean);
    // Delta method: |dμ/dη| = μ².
    EXPECT_NEAR(mu.fStdError, eta.fStdError * mu.fMean * mu.fMean, 1e-12 * mu.fStdError);
  }
}

} // namespace
