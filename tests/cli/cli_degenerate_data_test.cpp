// Degenerate data through the program, one small data file each under
// tests/data/degenerate: what the user is told, the exit status, and where
// numbers are shown, that they are right. Each case keeps a fault that was
// found by hand fixed:
//   - a count response of zeros (whole file, one split group, every group);
//   - complete separation in a logistic model, with Wald and with profile
//     intervals;
//   - a working correlation that no pair of measurements estimates;
//   - a normal response near 1e8, one near 1e200 (beyond the range of its
//     squares) and a constant normal response.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "cli_test_util.h"

namespace {

using namespace clitest;

struct Message {
  const char* fLevel;  // "error" or "warning"
  const char* fText;   // a part of the message
};

struct Case {
  const char* fName;
  const char* fData;  // under tests/data/degenerate
  const char* fCommand;
  std::vector<std::string> fvExtra;  // further options (--split)
  int fExit;
  std::vector<Message> fvMessages;  // each issued, at its level
  Message fLast{nullptr, nullptr};  // the run's last message, when it matters
  std::function<void(const json&)> fCheck;  // the tables
};

// Test names and failure reports show a case by its name.
void PrintTo(const Case& c, std::ostream* os) { *os << c.fName; }

bool HasMessage(const json& document, const Message& m) {
  for (const json& item : Messages(document, m.fLevel)) {
    if (item["text"].get<std::string>().find(m.fText) != std::string::npos) return true;
  }
  return false;
}

json LastMessage(const json& document) {
  json last;
  for (const json& item : document["output"]) {
    if (item["kind"] == "message") last = item;
  }
  return last;
}

// Ordinary least squares of y on (1, x) and its maximum likelihood scale
// RSS/n, summed directly: the reference for the normal identity model.
struct LeastSquares {
  double fB0 = 0, fB1 = 0, fSE0 = 0, fSE1 = 0;
};
LeastSquares FitLine(const std::vector<double>& x, const std::vector<double>& y) {
  const double n = static_cast<double>(x.size());
  double mx = 0, my = 0;
  for (size_t i = 0; i < x.size(); ++i) {
    mx += x[i] / n;
    my += y[i] / n;
  }
  double sxx = 0, sxy = 0;
  for (size_t i = 0; i < x.size(); ++i) {
    sxx += (x[i] - mx) * (x[i] - mx);
    sxy += (x[i] - mx) * (y[i] - my);
  }
  LeastSquares f;
  f.fB1 = sxy / sxx;
  f.fB0 = my - f.fB1 * mx;
  double rss = 0;
  for (size_t i = 0; i < x.size(); ++i) rss += std::pow(y[i] - f.fB0 - f.fB1 * x[i], 2);
  const double sigma2 = rss / n;
  f.fSE1 = std::sqrt(sigma2 / sxx);
  f.fSE0 = std::sqrt(sigma2 * (1.0 / n + mx * mx / sxx));
  return f;
}

// The Parameter Estimates row of `label` against an estimate and its
// standard error; the Wald chi-square and its significance from them.
void ExpectEstimate(const json& table, const char* label, double b, double se, double relTol) {
  const json row = Row(table, label);
  ASSERT_FALSE(row.is_null()) << label;
  const double shownB = Cell(row, Column(table, "B"));
  const double shownSE = Cell(row, Column(table, "Std. Error"));
  EXPECT_NEAR(shownB, b, relTol * std::fabs(b)) << label;
  EXPECT_GT(shownSE, 0.0) << label;
  EXPECT_NEAR(shownSE, se, relTol * se) << label;
  const double chi = (b / se) * (b / se);
  EXPECT_NEAR(Cell(row, Column(table, "Wald Chi-Square")), chi, relTol * chi) << label;
  const double sig = std::erfc(std::fabs(b / se) / std::sqrt(2.0));
  EXPECT_NEAR(Cell(row, Column(table, "Sig.")), sig, 1e-6 * sig + 1e-15) << label;
}

// The profile limits on the separated data with 25 iterations: no search
// reaches its limit (the estimates drift to infinity), each stops at the
// iteration limit and shows the value where it stopped, on its side of the
// estimate, with its footnote.
void CheckSeparatedProfile(const json& document) {
  const std::vector<json> estimates = Tables(document, "ParameterEstimates");
  ASSERT_EQ(estimates.size(), 1u);
  const json& table = estimates[0];
  const int lower = Column(table, "Lower");
  const int upper = Column(table, "Upper");
  ASSERT_GE(lower, 0);
  ASSERT_GE(upper, 0);
  for (const char* label : {"(Intercept)", "x"}) {
    const json row = Row(table, label);
    ASSERT_FALSE(row.is_null()) << label;
    const double b = Cell(row, Column(table, "B"));
    EXPECT_LT(Cell(row, lower), b) << label << ": " << row.dump();
    EXPECT_GT(Cell(row, upper), b) << label << ": " << row.dump();
  }
  const std::string footnotes = table["footnotes"].dump();
  EXPECT_NE(footnotes.find("reached the maximum number of iterations"), std::string::npos) << footnotes;
}

// The working correlation of subjects with one case each: the off-diagonal
// cells are empty and the table says why.
void CheckUnestimatedCorrelation(const json& document) {
  const std::vector<json> tables = Tables(document, "WorkingCorrelationMatrix");
  ASSERT_EQ(tables.size(), 1u);
  const json& table = tables[0];
  const json& rows = table["rows"];
  ASSERT_EQ(rows.size(), 3u) << table.dump();
  for (size_t j = 0; j < rows.size(); ++j) {
    const json& cells = rows[j]["cells"];
    ASSERT_EQ(cells.size(), 3u);
    for (size_t k = 0; k < cells.size(); ++k) {
      if (j == k) {
        EXPECT_EQ(cells[k], 1.0);
      } else {
        EXPECT_TRUE(cells[k].is_null()) << j << ", " << k << ": " << cells[k];
      }
    }
  }
  EXPECT_NE(table["footnotes"].dump().find("No correlation could be estimated"), std::string::npos)
      << table["footnotes"].dump();
}

std::vector<Case> Cases() {
  const std::vector<double> x{1, 2, 3, 4, 5, 6, 7, 8};
  const std::vector<double> y{100, 350, 200, 500, 450, 700, 550, 900};
  return {
      {"count response of zeros",
       "poisson_all_zero.csv",
       "KORVEL y WITH x /MODEL x DISTRIBUTION=POISSON LINK=LOG.",
       {},
       1,
       {{"error", "All cases are invalid for the log link function"},
        {"error", "The dependent variable is 0 in every case"}},
       {},
       [](const json& d) { EXPECT_TRUE(Tables(d, "ParameterEstimates").empty()); }},
      {"count response of zeros in one split group",
       "poisson_zero_group.csv",
       "KORVEL y WITH x /MODEL x DISTRIBUTION=POISSON LINK=LOG.",
       {"--split", "g"},
       0,
       {{"warning", "for split g = b"}, {"warning", "The dependent variable is 0 in every case of split g = b"}},
       {"warning", "1 of the 2 split groups could not be fitted"},
       [](const json& d) {
         const std::vector<json> estimates = Tables(d, "ParameterEstimates");
         ASSERT_EQ(estimates.size(), 1u);
         EXPECT_EQ(estimates[0]["split"], json::parse(R"([{"variable": "g", "value": "a"}])"));
       }},
      {"split run in which every group fails",
       "poisson_all_groups_zero.csv",
       "KORVEL y WITH x /MODEL x DISTRIBUTION=POISSON LINK=LOG.",
       {"--split", "g"},
       1,
       {{"warning", "for split g = a"}, {"warning", "for split g = b"}},
       {"error", "No split group could be fitted (2 groups)"},
       [](const json& d) { EXPECT_TRUE(Tables(d, "ParameterEstimates").empty()); }},
      {"complete separation",
       "separation.csv",
       "KORVEL y (REFERENCE=FIRST) WITH x /MODEL x DISTRIBUTION=BINOMIAL LINK=LOGIT.",
       {},
       0,
       {{"warning", "The log likelihood value is approaching zero. There may be a complete separation in the data"}},
       {},
       nullptr},
      {"profile intervals under complete separation",
       "separation.csv",
       "KORVEL y (REFERENCE=FIRST) WITH x /MODEL x DISTRIBUTION=BINOMIAL LINK=LOGIT /CRITERIA CITYPE=PROFILE "
       "MAXITERATIONS=25 /PRINT SOLUTION.",
       {},
       0,
       {{"warning", "There may be a complete separation in the data"},
        {"warning", "No profile likelihood confidence limit could be found"},
        {"warning", "complete or quasi-complete separation"}},
       {},
       CheckSeparatedProfile},
      {"unstructured working correlation, one case per subject",
       "gee_one_case.csv",
       "KORVEL y WITH x /MODEL x /REPEATED SUBJECT=id WITHINSUBJECT=t CORRTYPE=UNSTRUCTURED /PRINT SOLUTION "
       "WORKINGCORR.",
       {},
       0,
       {{"warning", "The Unstructured working correlation could not be estimated"}},
       {},
       CheckUnestimatedCorrelation},
      {"AR(1) working correlation, one case per subject",
       "gee_one_case.csv",
       "KORVEL y WITH x /MODEL x /REPEATED SUBJECT=id WITHINSUBJECT=t CORRTYPE=AR(1) /PRINT SOLUTION WORKINGCORR.",
       {},
       0,
       {{"warning", "The AR(1) working correlation could not be estimated"}},
       {},
       CheckUnestimatedCorrelation},
      {"normal response near 1e8",
       "normal_large.csv",
       "KORVEL y WITH x /MODEL x DISTRIBUTION=NORMAL LINK=IDENTITY /PRINT SOLUTION.",
       {},
       0,
       {},
       {},
       [x, y](const json& d) {
         // The fit of the unscaled response, scaled back: estimates and
         // standard errors × 1e6, the tests unchanged.
         const LeastSquares f = FitLine(x, y);
         const std::vector<json> estimates = Tables(d, "ParameterEstimates");
         ASSERT_EQ(estimates.size(), 1u);
         ExpectEstimate(estimates[0], "(Intercept)", 1e6 * f.fB0, 1e6 * f.fSE0, 1e-8);
         ExpectEstimate(estimates[0], "x", 1e6 * f.fB1, 1e6 * f.fSE1, 1e-8);
       }},
      {"normal response near 1e200",
       "normal_huge.csv",
       "KORVEL y WITH x /MODEL x DISTRIBUTION=NORMAL LINK=IDENTITY /PRINT SOLUTION.",
       {},
       1,
       // The squares of the response leave the range of a double: said as
       // such, with what to do, and no table of estimates.
       {{"error", "too large in magnitude"}},
       {},
       [](const json& d) { EXPECT_TRUE(Tables(d, "ParameterEstimates").empty()); }},
      {"constant normal response",
       "normal_constant.csv",
       "KORVEL y WITH x /MODEL x DISTRIBUTION=NORMAL LINK=IDENTITY /PRINT SOLUTION SUMMARY.",
       {},
       0,
       {{"warning", "perfect"}},
       {},
       [](const json& d) {
         // A perfect fit has no tests: every significance is empty.
         for (const char* id : {"ParameterEstimates", "TestsOfModelEffects", "OmnibusTest"}) {
           for (const json& table : Tables(d, id)) {
             const int sig = Column(table, "Sig.");
             if (sig < 0) continue;
             for (const json& row : table["rows"]) {
               EXPECT_TRUE(std::isnan(Cell(row, sig))) << id << ": " << row.dump();
             }
           }
         }
       }},
      {"constant gamma response",
       "normal_constant.csv",
       "KORVEL y WITH x /MODEL x DISTRIBUTION=GAMMA LINK=IDENTITY /PRINT SOLUTION SUMMARY.",
       {},
       0,
       // The fit stops at its start, where the scale is already zero: a perfect
       // fit, not cases invalid for the link.
       {{"warning", "perfect fit"}},
       {},
       [](const json& d) {
         for (const json& m : Messages(d, "error")) ADD_FAILURE() << m.dump();
         for (const json& table : Tables(d, "ParameterEstimates")) {
           const int sig = Column(table, "Sig.");
           ASSERT_GE(sig, 0);
           for (const json& row : table["rows"]) EXPECT_TRUE(std::isnan(Cell(row, sig))) << row.dump();
         }
       }},
  };
}

class DegenerateData : public ::testing::TestWithParam<Case> {};

TEST_P(DegenerateData, SaysWhatHappenedInTheUsersTerms) {
  const Case& c = GetParam();
  ScratchDir dir;
  std::vector<std::string> args{"--data", TestData(std::string("degenerate/") + c.fData), "--format", "json",
                                "--no-progress", "--command", c.fCommand};
  args.insert(args.end(), c.fvExtra.begin(), c.fvExtra.end());
  const RunResult run = RunKorvel(args, dir);
  EXPECT_EQ(run.fExit, c.fExit) << run.fErr;
  const json document = ParseDocument(run.fOut);
  for (const Message& m : c.fvMessages) {
    EXPECT_TRUE(HasMessage(document, m)) << m.fLevel << ": " << m.fText << "\n" << run.fErr;
  }
  if (c.fLast.fText != nullptr) {
    const json last = LastMessage(document);
    ASSERT_FALSE(last.is_null()) << run.fErr;
    EXPECT_EQ(last["level"], c.fLast.fLevel) << last.dump();
    EXPECT_NE(last["text"].get<std::string>().find(c.fLast.fText), std::string::npos) << last.dump();
  }
  if (c.fCheck) c.fCheck(document);
}

// Each case is a test of its own, named after it.
std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
  std::string name;
  for (const char* p = info.param.fName; *p != '\0'; ++p) {
    if (std::isalnum(static_cast<unsigned char>(*p))) {
      name += *p;
    } else if (!name.empty() && name.back() != '_') {
      name += '_';
    }
  }
  while (!name.empty() && name.back() == '_') name.pop_back();
  return name;
}

INSTANTIATE_TEST_SUITE_P(Corpus, DegenerateData, ::testing::ValuesIn(Cases()), CaseName);

} // namespace
