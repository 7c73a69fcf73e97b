// Full log-likelihoods of every family against R's density functions
// (tests/data/family_densities.csv, made by tools/reference/family_densities.R:
// dnorm, dbinom, dgamma, statmod's dinvgauss, dnbinom with size = 1/k, dpois,
// dmultinom, and the compound Poisson-gamma law for the Tweedie).
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/families/QVRLogLikeFunc.h"
#include "engine/families/QVRLogLikeTweedie.h"
#include "family_test_util.h"
#include "korvel_test_paths.h"

namespace {

using QVR::DistributionType;

struct ReferenceRow {
  std::string family;
  std::string y;   // a number, or ";"-separated counts for the multinomial
  std::string mu;  // a number, or ";"-separated probabilities
  double phi;
  double w;
  double param;
  double logDensity;
};

std::vector<double> Numbers(const std::string& text) {
  std::vector<double> values;
  std::stringstream in(text);
  std::string item;
  while (std::getline(in, item, ';')) values.push_back(std::stod(item));
  return values;
}

std::vector<ReferenceRow> ReadReference() {
  std::ifstream in(std::string(KORVEL_TEST_DATA) + "/family_densities.csv");
  std::vector<ReferenceRow> rows;
  std::string line;
  bool header = true;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    if (header) {
      header = false;
      continue;
    }
    std::vector<std::string> f;
    std::stringstream fields(line);
    std::string field;
    while (std::getline(fields, field, ',')) f.push_back(field);
    const auto number = [](const std::string& s) { return s == "NA" ? 0.0 : std::stod(s); };
    rows.push_back({f.at(0), f.at(1), f.at(2), number(f.at(3)), number(f.at(4)), number(f.at(5)),
                    number(f.at(6))});
  }
  return rows;
}

const std::map<std::string, DistributionType> kFamilies = {
    {"normal", DistributionType::Normal},         {"binomial", DistributionType::Binomial},
    {"gamma", DistributionType::Gamma},           {"invgauss", DistributionType::InverseGaussian},
    {"negbin", DistributionType::NegativeBinomial}, {"poisson", DistributionType::Poisson},
    {"tweedie", DistributionType::Tweedie},
};

void ExpectMatches(double value, double reference, const std::string& what) {
  EXPECT_NEAR(value, reference, 1e-11 * std::max(1.0, std::fabs(reference))) << what;
}

TEST(FamilyReference, FullLogLikelihoodMatchesRDensities) {
  const std::vector<ReferenceRow> rows = ReadReference();
  ASSERT_FALSE(rows.empty()) << "fixture not found";
  std::map<std::string, int> seen;
  for (const ReferenceRow& row : rows) {
    const std::string what = row.family + " y=" + row.y + " mu=" + row.mu;
    ++seen[row.family];
    if (row.family == "multinomial") {
      const std::vector<double> counts = Numbers(row.y);
      const std::vector<double> probabilities = Numbers(row.mu);
      QVRLogLikeMultinomial ll;
      ll.Reset(1.0);
      double total = 0.0;
      for (size_t j = 0; j < counts.size(); ++j) {
        total += counts[j];
        // One record per observed category, its count as frequency weight.
        if (counts[j] > 0) ll.AddKernel(0.0, probabilities[j], counts[j], 1.0);
      }
      ll.AddMultinomialCoefficient(counts, total);
      ExpectMatches(ll.GetKernel() + ll.GetNonKernel(), row.logDensity, what);
      continue;
    }
    const double y = std::stod(row.y);
    const double mu = std::stod(row.mu);
    const double value =
        family_test::FullLogLikelihood(kFamilies.at(row.family), y, mu, row.phi, row.w, row.param);
    ExpectMatches(value, row.logDensity, what);
  }
  for (const auto& [family, unused] : kFamilies) EXPECT_GT(seen[family], 0) << family;
  EXPECT_GT(seen["multinomial"], 0);
}

// The Tweedie series summed over one index window shared by several records
// (as in a data pass) gives each record the same log-density as its own window.
TEST(FamilyReference, TweedieSharedIndexWindowMatchesR) {
  const std::vector<ReferenceRow> rows = ReadReference();
  std::map<std::pair<double, double>, std::vector<double>> responses; // (p, phi) -> y
  for (const ReferenceRow& row : rows) {
    if (row.family == "tweedie") responses[{row.param, row.phi}].push_back(std::stod(row.y));
  }
  int shared = 0;
  for (const ReferenceRow& row : rows) {
    if (row.family != "tweedie") continue;
    const std::vector<double>& window = responses.at({row.param, row.phi});
    if (window.size() > 1) ++shared;
    const double value = family_test::FullLogLikelihood(
        DistributionType::Tweedie, std::stod(row.y), std::stod(row.mu), row.phi, row.w, row.param,
        1.0, window);
    ExpectMatches(value, row.logDensity, "tweedie y=" + row.y + " window of " +
                                             std::to_string(window.size()));
  }
  EXPECT_GT(shared, 4);
}

} // namespace
