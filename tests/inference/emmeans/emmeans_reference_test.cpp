// The marginal means of whole components against R's emmeans (fixtures
// tests/data/reference/emmeans_*.json, made by tools/reference/emmeans_glm.R):
// the cells with their means, standard errors and limits on both scales, and
// for every contrast type and every adjustment method the estimates,
// standard errors, Wald statistics, p-values, adjusted p-values and limits of
// each row, and the overall Wald test of each block. Every request of a
// fixture runs once per adjustment method.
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
using nlohmann::json;
using QVR::ContrastType;
using QVR::PAdjustType;

// Pairs the key under which a fixture row stores its adjusted results (`row["adjusted"][fName]`)
// with the engine's adjustment enum.
struct Method {
  const char* fName;
  PAdjustType fType;
};
// The order and size of this list fix the result index: request q with method m is added as
// emmeans number q * 5 + m. Reordering it changes which result each method reads.
const std::vector<Method> kMethods{{"lsd", PAdjustType::LSD},
                                   {"bonferroni", PAdjustType::Bonferroni},
                                   {"seqbonferroni", PAdjustType::SequentialBonferroni},
                                   {"sidak", PAdjustType::Sidak},
                                   {"seqsidak", PAdjustType::SequentialSidak}};

// Any name not listed here gives Pairwise, including "pairwise" itself and any misspelled name.
ContrastType Contrast(const std::string& name) {
  if (name == "deviation") return ContrastType::Deviation;
  if (name == "difference") return ContrastType::Difference;
  if (name == "helmert") return ContrastType::Helmert;
  if (name == "polynomial") return ContrastType::Polynomial;
  if (name == "repeated") return ContrastType::Repeated;
  if (name == "simple") return ContrastType::Simple;
  return ContrastType::Pairwise;
}

// Builds one engine request from one fixture request. "tables" may be a single column name or an
// array of names. Each "control" entry fixes a covariate at a value. "compare" adds one compared
// factor and then also reads "contrast". Any "scale" other than "transformed" gives the original
// scale.
QVR::QVREmmeansSpec Spec(const json& request, const CsvData& csv, PAdjustType method) {
  QVR::QVREmmeansSpec spec;
  if (request.contains("tables")) {
    const json& tables = request["tables"];
    if (tables.is_string()) {
      spec.fvFactors.push_back(csv.Column(tables));
    } else {
      for (const auto& name : tables) spec.fvFactors.push_back(csv.Column(name));
    }
  }
  if (request.contains("control")) {
    for (const auto& [name, value] : request["control"].items()) {
      spec.fvCovariates.emplace_back(csv.Column(name), value.get<double>());
    }
  }
  if (request.contains("compare")) {
    spec.fvCompareFactors.push_back(csv.Column(request["compare"]));
    spec.fContrastType = Contrast(request["contrast"]);
  }
  // Without "reference" the spec keeps its own default reference category.
  if (request.contains("reference")) spec.fContrastRefCat = request["reference"].get<int32_t>();
  if (request.contains("metric")) spec.fvMetric = request["metric"].get<std::vector<double>>();
  spec.fScale = request["scale"] == "transformed" ? QVR::EmmeansScale::Transformed : QVR::EmmeansScale::Original;
  spec.fPAdjustType = method;
  return spec;
}

// Relative agreement; values near 0 are held to the accuracy of their scale
// (a standard error), p-values to their own size.
double gMaxRelative = 0.0;
// The test uses 1e-6 with the given scale. The recorded difference divides by max(|e|, scale): for
// e = 0.001, scale 0.2 and actual 0.0012, it is 0.0002 / 0.2 = 0.001. An ASSERT failure here
// leaves only this call, so the caller goes on.
void Expect(double actual, const json& expected, double scale, const char* what) {
  ASSERT_TRUE(expected.is_number()) << what;
  const double e = expected.get<double>();
  EXPECT_TRUE(Near(actual, e, 1e-6, scale)) << what;
  gMaxRelative = std::max(gMaxRelative, std::fabs(actual - e) / std::max(std::fabs(e), scale));
}

// Linear search for the ordered level pair (a, b); returns null when the block has no such test.
const QVRTestStats* FindRow(const QVREmmeansBlock& block, int32_t a, int32_t b) {
  for (size_t r = 0; r < block.fvPairs.size(); ++r) {
    if (block.fvPairs[r] == std::make_pair(a, b)) return &block.fvTests[r];
  }
  return nullptr;
}

// Finds the block whose category vector matches the fixture's "other" entry, then checks its
// levels, each contrast row and the block's overall test.
void ExpectBlock(const QVREmmeansResult& result, const json& reference, const Method& method, const CsvData& csv) {
  // The block's categories: those of the other factors, −1 at the compared one.
  std::vector<int32_t> categories(result.fSpec.fvFactors.size(), -1);
  // Each entry names a factor and its category. The factor must be one of the spec's factors, and
  // its position there gives the slot to fill.
  for (const auto& [name, code] : reference["other"].items()) {
    const auto slot = std::find(result.fSpec.fvFactors.begin(), result.fSpec.fvFactors.end(), csv.Column(name));
    ASSERT_NE(slot, result.fSpec.fvFactors.end()) << name;
    categories[static_cast<size_t>(slot - result.fSpec.fvFactors.begin())] = code.get<int32_t>();
  }
  const QVREmmeansBlock* block = nullptr;
  // There is no break, so if several blocks match, the last one is checked.
  for (const QVREmmeansBlock& b : result.fvBlocks) {
    if (b.fvCategories == categories) block = &b;
  }
  ASSERT_NE(block, nullptr) << reference["other"].dump();
  EXPECT_EQ(block->fvLevels, reference["levels"].get<std::vector<int32_t>>());
  const bool pairwise = result.fSpec.fContrastType == ContrastType::Pairwise;
  const json& rows = reference["contrasts"];
  // A pairwise block holds each pair in both orders. For example, 3 levels give 3 fixture rows and
  // 6 tests.
  ASSERT_EQ(block->fvTests.size(), pairwise ? 2 * rows.size() : rows.size());
  for (size_t r = 0; r < rows.size(); ++r) {
    const json& row = rows[r];
    SCOPED_TRACE(row["label"].get<std::string>());
    // For other contrasts, test r is compared with fixture row r by position. For pairwise, the
    // test is found by its level pair instead.
    const QVRTestStats* test = &block->fvTests[r];
    const QVRTestStats* mirror = nullptr;
    if (pairwise) {
      const int32_t a = row["pair"][0].get<int32_t>();
      const int32_t b = row["pair"][1].get<int32_t>();
      test = FindRow(*block, a, b);
      mirror = FindRow(*block, b, a);
      ASSERT_NE(test, nullptr);
      ASSERT_NE(mirror, nullptr);
    }
    // The row's standard error is the scale for values that may sit near zero. Standard errors use
    // scale 0, which makes them purely relative. P-values use 1e-300, so they are held to their
    // own size.
    const double se = row["std_error"].get<double>();
    const json& adjusted = row["adjusted"][method.fName];
    Expect(test->fContrastEstimate, row["estimate"], se, "estimate");
    Expect(test->fStdError, row["std_error"], 0.0, "standard error");
    Expect(test->fWald, row["chisq"], 1e-12, "chi-square");
    // Each contrast row is a one-degree-of-freedom test.
    EXPECT_EQ(test->fDF, 1.0);
    Expect(test->fSig, row["p"], 1e-300, "p");
    Expect(test->fAdjustedSig, adjusted["p"], 1e-300, "adjusted p");
    Expect(test->fLowerCI, adjusted["lower"], se, "lower");
    Expect(test->fUpperCI, adjusted["upper"], se, "upper");
    // For the reversed pair only the estimate, adjusted p and limits are checked. The limits swap
    // and change sign: lower = −upper of (J, I).
    if (mirror != nullptr) {
      // (J, I): the same test with the sign and the interval turned around.
      Expect(-mirror->fContrastEstimate, row["estimate"], se, "mirrored estimate");
      Expect(mirror->fAdjustedSig, adjusted["p"], 1e-300, "mirrored adjusted p");
      Expect(-mirror->fUpperCI, adjusted["lower"], se, "mirrored lower");
      Expect(-mirror->fLowerCI, adjusted["upper"], se, "mirrored upper");
    }
  }
  // The block's joint Wald test over all its contrast rows.
  const json& overall = reference["overall"];
  Expect(block->fOverall.fWald, overall["chisq"], 1e-12, "overall chi-square");
  EXPECT_EQ(block->fOverall.fDF, overall["df"].get<double>());
  Expect(block->fOverall.fSig, overall["p"], 1e-300, "overall p");
}

// Runs once per fixture name listed in the instantiation below.
class EmmeansReference : public ::testing::TestWithParam<std::string> {};

TEST_P(EmmeansReference, MatchesEmmeans) {
  const json fixture = ReadFixture(GetParam());
  const CsvData csv = ReadCsv(ReferencePath(fixture["data"]));
  ASSERT_FALSE(csv.fvRecords.empty());
  QVR::QVRSettings settings = reference_fixture::ModelSettings(fixture["model"], csv);
  SetEstimation(settings);
  // A tight convergence tolerance, so the fit agrees with the reference to the comparison
  // tolerance.
  settings.SetParamConvTol(1e-12);
  const json& requests = fixture["requests"];
  for (const json& request : requests) {
    // Every request is added once per method before the model is built. The results are then read
    // back by index.
    for (const Method& method : kMethods) settings.AddEmmeans(Spec(request, csv, method.fType));
  }
  BuiltModel built(settings, csv.fvRecords);
  ASSERT_NE(built.fpAlgorithm, nullptr);
  ASSERT_FALSE(built.fBuildStatus.IsError()) << built.fBuildStatus.GetCode();
  IQVRAlgorithm& component = *built.fpAlgorithm;
  // Reset because the maximum is global and would otherwise carry over from the previous fixture.
  gMaxRelative = 0.0;

  for (size_t q = 0; q < requests.size(); ++q) {
    const json& request = requests[q];
    for (size_t m = 0; m < kMethods.size(); ++m) {
      SCOPED_TRACE("request " + std::to_string(q + 1) + " " + kMethods[m].fName);
      // For example, request q = 2 with method m = 3 reads result 2 * 5 + 3 = 13.
      const QVREmmeansResult* result = component.GetEmmeans(static_cast<int32_t>(q * kMethods.size() + m));
      ASSERT_NE(result, nullptr);
      ASSERT_FALSE(result->fStatus.IsError()) << result->fStatus.GetCode();

      // Covariates at the values the request names, the others at their means.
      for (const auto& [name, value] : request["covariate_values"].items()) {
        // Each covariate named in the fixture must appear in the result's spec with the expected
        // value. A covariate the request did not fix is expected to hold its mean.
        const int32_t column = csv.Column(name);
        const auto it = std::find_if(result->fSpec.fvCovariates.begin(), result->fSpec.fvCovariates.end(),
                                     [column](const auto& c) { return c.first == column; });
        ASSERT_NE(it, result->fSpec.fvCovariates.end()) << name;
        Expect(it->second, value, 0.0, "covariate value");
      }

      // Exactly the estimable cells, in any order.
      size_t estimable = 0;
      // A non-estimable cell must be absent, and an estimable one present with matching
      // statistics. Comparing the count with the reported cells then rules out any extra cell.
      for (const json& cell : request["cells"]) {
        const std::vector<int32_t> categories = cell["categories"].get<std::vector<int32_t>>();
        const auto it = std::find_if(result->fvCells.begin(), result->fvCells.end(),
                                     [&categories](const QVREmmeansStats& s) { return s.fvCategories == categories; });
        if (!cell["estimable"].get<bool>()) {
          EXPECT_EQ(it, result->fvCells.end()) << "a cell without data is not reported";
          continue;
        }
        ++estimable;
        ASSERT_NE(it, result->fvCells.end()) << cell["categories"].dump();
        const double se = cell["std_error"].get<double>();
        Expect(it->fMean, cell["mean"], se, "mean");
        Expect(it->fStdError, cell["std_error"], 0.0, "standard error");
        Expect(it->fLower, cell["lower"], se, "lower");
        Expect(it->fUpper, cell["upper"], se, "upper");
      }
      EXPECT_EQ(result->fvCells.size(), estimable);

      // A request with nothing to compare yields cells only, no blocks.
      if (!request.contains("compare")) {
        EXPECT_TRUE(result->fvBlocks.empty());
        continue;
      }
      // Block counts must match before each fixture block is looked up by its categories.
      ASSERT_EQ(result->fvBlocks.size(), request["blocks"].size());
      for (const json& block : request["blocks"]) ExpectBlock(*result, block, kMethods[m], csv);
    }
  }
  // Reports the largest relative difference over every checked value of this fixture.
  std::cout << "[ reference ] " << GetParam() << ": largest relative difference " << gMaxRelative << '\n';
}

// The fixture name doubles as the test name, so each name must be a valid identifier.
INSTANTIATE_TEST_SUITE_P(Fixtures, EmmeansReference,
                         ::testing::Values("emmeans_poisson_insurance", "emmeans_logit_birthwt",
                                           "emmeans_normal_mtcars", "emmeans_poisson_incomplete"),
                         [](const auto& info) { return info.param; });

} // namespace
