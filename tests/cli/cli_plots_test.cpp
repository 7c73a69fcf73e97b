// --plots as a user meets it: the figures of a fit in the HTML page, each
// after its table, drawn from the statistics the run already computed (the
// saved casewise scores, the iteration history and working correlation
// tables); every figure's specification rendered headless by the Vega
// library the page inlines, under Node, with one element per data item; the
// binned forms above 5,000 cases; the same bytes on every run and thread
// count; and the page loaded in headless Chromium: every figure drawn, the
// console silent, nothing fetched.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "cli_test_util.h"
#include "korvel_test_paths.h"

namespace {

using namespace clitest;


// The command the first history test and the page-without-plots tests share: a binomial logit fit
// whose HISTORY(1) gives an iteration history table, and whose /SAVE keywords make the run write
// the casewise columns that the residual, quantile and influence checks later read back from the
// --save-data file.
constexpr const char* kBirthwt =
    "KORVEL low (REFERENCE=FIRST) BY race smoke ht WITH age lwt /MODEL race smoke ht age lwt "
    "DISTRIBUTION=BINOMIAL LINK=LOGIT /PRINT FIT SOLUTION HISTORY(1) "
    "/SAVE XBPRED STDDEVIANCERESID LEVERAGE STDPEARSONRESID COOK.";

// Seven iterations, an unstructured working correlation.
constexpr const char* kSeizure =
    "KORVEL y BY trt period WITH lbase lage /MODEL trt lbase lage DISTRIBUTION=POISSON LINK=LOG "
    "/REPEATED SUBJECT=id WITHINSUBJECT=period CORRTYPE=UNSTRUCTURED /PRINT FIT SOLUTION WORKINGCORR HISTORY(1).";


// One figure cut out of the page by Figures: its kind from the data-plot attribute, its Vega
// specification parsed from the embedded JSON script, its caption text, and its offset so a test
// can check where it sits relative to the tables.
struct Figure {
  std::string fKind;
  json fSpec;
  std::string fCaption;
  std::size_t fAt = 0;  // where it starts in the page
};

// The text between `open` (found from `at`) and the next `close`; `at`
// moves past it. Empty when `open` is not found.
std::string Between(const std::string& text, std::size_t& at, const std::string& open, const std::string& close) {
  // The search starts from the caller's position, so successive calls walk forward through one
  // figure's parts in order.
  const std::size_t start = text.find(open, at);
  if (start == std::string::npos) {
    // Setting `at` to npos tells Figures to stop; any later find from npos also misses, so every
    // following call returns empty too.
    at = std::string::npos;
    return {};
  }
  // Searching for `close` only after the whole `open` text keeps the characters of `open` itself
  // from matching `close`.
  const std::size_t end = text.find(close, start + open.size());
  // With no `close`, `at` becomes npos and the substr count wraps to a huge value that substr
  // clamps, so the rest of the text is returned.
  at = end == std::string::npos ? std::string::npos : end + close.size();
  return text.substr(start + open.size(), end - start - open.size());
}

std::vector<Figure> Figures(const std::string& page) {
  std::vector<Figure> figures;
  // The match requires the data-plot attribute right after class="plot", so a figure whose class
  // differs (as for one marked failed) is not collected here.
  const std::string open = "<figure class=\"plot\" data-plot=\"";
  // The next search starts where Between left `at`, just past the caption, so each figure is
  // parsed once.
  for (std::size_t at = page.find(open); at != std::string::npos; at = page.find(open, at)) {
    Figure f;
    f.fAt = at;
    // Kind, spec and caption are read in page order, each search starting where the previous one
    // ended; swapping these calls would pair a figure with the next figure's parts.
    f.fKind = Between(page, at, open, "\">\n<div class=\"view\"></div>\n");
    const std::string spec = Between(page, at, "<script type=\"application/json\" class=\"spec\">", "</script>\n");
    f.fCaption = Between(page, at, "<figcaption>", "</figcaption>");
    // A figure whose caption (or anything before it) runs off the end is dropped and the loop
    // ends.
    if (at == std::string::npos) break;
    // Parsing without exceptions yields a discarded value on bad JSON; the test then fails, but
    // the figure is still kept so later checks report on it.
    f.fSpec = json::parse(spec, nullptr, false);
    EXPECT_TRUE(f.fSpec.is_object()) << f.fKind;
    figures.push_back(std::move(f));
  }
  return figures;
}

// The `values` array of the first data set with the given name in a Vega specification's `data`
// list.
const json& Data(const json& spec, const std::string& name) {
  for (const json& d : spec["data"]) {
    if (d["name"] == name) return d["values"];
  }
  // A static empty array keeps the returned reference valid after a miss; the failure is recorded
  // and callers then see zero items, which their size checks also flag.
  static const json kNone = json::array();
  ADD_FAILURE() << "no data set " << name;
  return kNone;
}

// Returns the first figure of the kind, or null; the pointer points into the vector and is valid
// only while that vector lives.
const Figure* Find(const std::vector<Figure>& figures, const std::string& kind) {
  for (const Figure& f : figures) {
    if (f.fKind == kind) return &f;
  }
  return nullptr;
}

// The `name` parameter lets several pages be written into one scratch directory; a non-zero exit
// is only an expectation, so the file is still read and later checks report what went wrong.
std::string RunPage(const ScratchDir& dir, const std::vector<std::string>& extra, const std::string& name = "page.html") {
  const std::string page = dir.File(name);
  std::vector<std::string> args{"--format", "html", "--plots", "--output", page, "--no-progress"};
  args.insert(args.end(), extra.begin(), extra.end());
  const RunResult r = RunKorvel(args, dir);
  EXPECT_EQ(r.fExit, 0) << r.fErr;
  return ReadFile(page);
}

// A command's standard output and exit status.
std::pair<int, std::string> Shell(const std::string& command) {
  // Standard output is read in blocks until fread returns zero, then pclose gives the wait status;
  // a signal death or a failed popen both come back as -1.
  std::string out;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return {-1, out};
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  const int status = ::pclose(pipe);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

// Every figure of the page rendered by Node: each named mark has one element
// per item of its data. Returns the kinds rendered.
std::vector<std::string> ExpectNodeRendersEveryMark(const std::string& pagePath) {
  const std::string script = std::string(KORVEL_SOURCE_DIR) + "/tests/cli/plots_render.js";
  // Folding standard error into the output puts Node's own messages in the failure text; on
  // success each output line is one JSON object describing one figure.
  const auto [status, out] = Shell("node '" + script + "' '" + pagePath + "' 2>&1");
  EXPECT_EQ(status, 0) << out;
  std::vector<std::string> kinds;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    const json figure = json::parse(line, nullptr, false);
    // A line that is not an object, or that carries an `error` key, fails the test but the
    // remaining figures are still checked.
    if (!figure.is_object() || figure.contains("error")) {
      ADD_FAILURE() << line;
      continue;
    }
    kinds.push_back(figure["kind"]);
    EXPECT_GT(figure["svg"].get<int>(), 0);
    for (const json& mark : figure["marks"]) {
      SCOPED_TRACE(figure["kind"].get<std::string>() + " " + mark["name"].get<std::string>());
      // Drawn elements must equal data items, and the data count must be positive, so an empty
      // data set cannot pass by drawing nothing.
      EXPECT_EQ(mark["drawn"], mark["data"]);
      EXPECT_GT(mark["data"].get<int>(), 0);
    }
  }
  return kinds;
}

TEST(Plots, GlmFiguresDrawTheSavedScoresAfterTheirTables) {
  ScratchDir dir;
  const std::string saved = dir.File("saved.csv");
  const std::string page =
      RunPage(dir, {"--data", TestData("reference/birthwt.csv"), "--save-data", saved, "--command", kBirthwt});
  const std::vector<Figure> figures = Figures(page);
  std::vector<std::string> kinds;
  for (const Figure& f : figures) kinds.push_back(f.fKind);
  // The kinds are in page order, so this checks both which figures appear and their sequence.
  EXPECT_EQ(kinds, (std::vector<std::string>{"history", "residuals", "qq", "influence"}));

  const auto columns = ReadNumbers(saved);
  const std::vector<double>& eta = columns.at("XBPredicted");
  const std::vector<double>& sdr = columns.at("StdDevianceResidual");
  const std::vector<double>& leverage = columns.at("Leverage");
  const std::vector<double>& spr = columns.at("StdPearsonResidual");
  const std::vector<double>& cook = columns.at("CooksDistance");
  // Every later per-case loop indexes the other saved columns by the length of this one.
  ASSERT_EQ(eta.size(), 189u);

  // Residuals: (η, r_SD) of every case, in case order.
  const Figure* residuals = Find(figures, "residuals");
  ASSERT_NE(residuals, nullptr);
  const json& points = Data(residuals->fSpec, "points");
  ASSERT_EQ(points.size(), eta.size());
  for (std::size_t i = 0; i < eta.size(); ++i) {
    // The tolerance is absolute below magnitude 1 and relative above it: for η = -3 it is 3e-9,
    // for η = 0.2 it is 1e-9.
    EXPECT_NEAR(points[i]["x"].get<double>(), eta[i], 1e-9 * std::max(1.0, std::fabs(eta[i]))) << i;
    EXPECT_NEAR(points[i]["y"].get<double>(), sdr[i], 1e-9 * std::max(1.0, std::fabs(sdr[i]))) << i;
  }
  EXPECT_EQ(Data(residuals->fSpec, "smooth").size(), 6u);  // 189 / 30 groups
  EXPECT_NE(residuals->fCaption.find("; 189 cases."), std::string::npos) << residuals->fCaption;
  EXPECT_NE(residuals->fSpec["title"]["subtitle"].get<std::string>().find("Dependent variable: low"), std::string::npos);

  // Normal quantiles: the sorted residuals.
  const Figure* qq = Find(figures, "qq");
  ASSERT_NE(qq, nullptr);
  // The quantile figure's y values must be the standardized deviance residuals in ascending order,
  // so a sorted copy is compared item by item.
  std::vector<double> sorted = sdr;
  std::sort(sorted.begin(), sorted.end());
  const json& quantiles = Data(qq->fSpec, "points");
  ASSERT_EQ(quantiles.size(), sorted.size());
  for (std::size_t i = 0; i < sorted.size(); ++i)
    EXPECT_NEAR(quantiles[i]["y"].get<double>(), sorted[i], 1e-9 * std::max(1.0, std::fabs(sorted[i]))) << i;
  // The reference line is given by its two end points.
  EXPECT_EQ(Data(qq->fSpec, "reference").size(), 2u);

  // Influence: (h, r_SP, D) of every case; the 5 largest distances labelled.
  const Figure* influence = Find(figures, "influence");
  ASSERT_NE(influence, nullptr);
  const json& cases = Data(influence->fSpec, "points");
  ASSERT_EQ(cases.size(), eta.size());
  for (std::size_t i = 0; i < eta.size(); ++i) {
    EXPECT_NEAR(cases[i]["x"].get<double>(), leverage[i], 1e-9) << i;
    EXPECT_NEAR(cases[i]["y"].get<double>(), spr[i], 1e-9 * std::max(1.0, std::fabs(spr[i]))) << i;
    EXPECT_NEAR(cases[i]["cook"].get<double>(), cook[i], 1e-9) << i;
  }
  // Case indices are sorted by Cook's distance, largest first; stable_sort keeps tied cases in
  // case order (if cases 3 and 7 tie, 3 comes first), which is the order the labels are expected
  // in.
  std::vector<std::size_t> order(cook.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return cook[a] > cook[b]; });
  const json& labels = Data(influence->fSpec, "labels");
  ASSERT_EQ(labels.size(), 5u);
  // Labels are 1-based case numbers written as strings, hence order[k] + 1.
  for (std::size_t k = 0; k < 5; ++k) EXPECT_EQ(labels[k]["case"], std::to_string(order[k] + 1)) << k;

  // Each after its table: the history after the iteration history, the
  // casewise figures after the goodness of fit, before the next table.
  const std::size_t history = page.find("data-id=\"IterationHistory\"");
  const std::size_t fit = page.find("data-id=\"GoodnessOfFit\"");
  ASSERT_NE(history, std::string::npos);
  ASSERT_NE(fit, std::string::npos);
  EXPECT_GT(Find(figures, "history")->fAt, history);
  EXPECT_LT(Find(figures, "history")->fAt, page.find("<div class=\"table\"", history + 1));
  for (const char* kind : {"residuals", "qq", "influence"}) {
    EXPECT_GT(Find(figures, kind)->fAt, fit) << kind;
    EXPECT_LT(Find(figures, kind)->fAt, page.find("<div class=\"table\"", fit + 1)) << kind;
  }

  // RunPage used its default name, so this is the page just checked.
  EXPECT_EQ(ExpectNodeRendersEveryMark(dir.File("page.html")),
            (std::vector<std::string>{"history", "residuals", "qq", "influence"}));
}

TEST(Plots, HistoryFigureHoldsTheIterationHistoryTable) {
  ScratchDir dir;
  const std::string page = RunPage(dir, {"--data", TestData("reference/birthwt.csv"), "--command", kBirthwt});
  const std::vector<Figure> figures = Figures(page);
  const Figure* history = Find(figures, "history");
  ASSERT_NE(history, nullptr);
  // The same command run with JSON output supplies the iteration history table that the figure's
  // points are compared with.
  const RunResult r = RunKorvel({"--data", TestData("reference/birthwt.csv"), "--format", "json", "--no-progress",
                                 "--command", kBirthwt},
                                dir);
  ASSERT_EQ(r.fExit, 0) << r.fErr;
  const std::vector<json> tables = Tables(ParseDocument(r.fOut), "IterationHistory");
  ASSERT_EQ(tables.size(), 1u);
  const int loglike = Column(tables[0], "Log Likelihood");
  // A negative index is taken to mean the column is missing, which would make every Cell lookup
  // meaningless.
  ASSERT_GE(loglike, 0);
  const json& rows = tables[0]["rows"];
  const json& points = Data(history->fSpec, "points");
  ASSERT_EQ(points.size(), rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    // The x value is the row's 0-based position; exact equality holds because small integers are
    // exact doubles.
    EXPECT_EQ(points[i]["x"].get<double>(), static_cast<double>(i));
    EXPECT_NEAR(points[i]["y"].get<double>(), Cell(rows[i], loglike), 1e-3) << i;  // the table shows 3 decimals
  }
}

TEST(Plots, MarginalMeansFigureHoldsTheEstimatesTable) {
  const std::string command =
      "KORVEL low (REFERENCE=FIRST) BY race smoke WITH age /MODEL race smoke race*smoke age "
      "DISTRIBUTION=BINOMIAL LINK=LOGIT /EMMEANS TABLES=race*smoke /EMMEANS TABLES=smoke.";
  ScratchDir dir;
  const std::string page = RunPage(dir, {"--data", TestData("reference/birthwt.csv"), "--command", command});
  std::vector<const Figure*> means;
  const std::vector<Figure> figures = Figures(page);
  for (const Figure& f : figures) {
    if (f.fKind == "emmeans") means.push_back(&f);
  }
  // Both EMMEANS subcommands must give a figure, in the same order as the Estimates tables they
  // are compared with.
  ASSERT_EQ(means.size(), 2u);
  const RunResult r = RunKorvel({"--data", TestData("reference/birthwt.csv"), "--format", "json", "--no-progress",
                                 "--command", command},
                                dir);
  ASSERT_EQ(r.fExit, 0) << r.fErr;
  const std::vector<json> tables = Tables(ParseDocument(r.fOut), "Estimates");
  ASSERT_EQ(tables.size(), 2u);
  for (std::size_t t = 0; t < 2; ++t) {
    SCOPED_TRACE(t);
    const json& rows = tables[t]["rows"];
    const json& cells = Data(means[t]->fSpec, "means");
    ASSERT_EQ(cells.size(), rows.size());
    const int mean = Column(tables[t], "Mean");
    const int lower = Column(tables[t], "Lower");
    const int upper = Column(tables[t], "Upper");
    for (std::size_t i = 0; i < rows.size(); ++i) {
      EXPECT_NEAR(cells[i]["mean"].get<double>(), Cell(rows[i], mean), 1e-12) << i;
      EXPECT_NEAR(cells[i]["lower"].get<double>(), Cell(rows[i], lower), 1e-12) << i;
      EXPECT_NEAR(cells[i]["upper"].get<double>(), Cell(rows[i], upper), 1e-12) << i;
      // The row's labels end with the cell's levels.
      const json& labels = rows[i]["labels"];
      // For the two-factor table the cell's level is the second-to-last label; for the one-factor
      // table it is the last.
      EXPECT_EQ(cells[i]["level"], labels[labels.size() - (t == 0 ? 2 : 1)]) << i;
    }
    // One interval per row of the table.
    EXPECT_EQ(Data(means[t]->fSpec, "intervals").size(), rows.size());
  }
  // The interaction plot: one line per level of smoke.
  EXPECT_NE(means[0]->fCaption.find("one line per level of smoke"), std::string::npos) << means[0]->fCaption;
  // The interaction figure comes after the first Estimates table in the page.
  EXPECT_GT(means[0]->fAt, page.find("data-id=\"Estimates\""));
  ExpectNodeRendersEveryMark(dir.File("page.html"));
}

TEST(Plots, GeeFiguresShowTheWorkingCorrelationAndPearsonResiduals) {
  ScratchDir dir;
  const std::string data = TestData("reference/gee_poisson_unstructured_seizure.csv");
  const std::string page = RunPage(dir, {"--data", data, "--command", kSeizure});
  const std::vector<Figure> figures = Figures(page);
  std::vector<std::string> kinds;
  for (const Figure& f : figures) kinds.push_back(f.fKind);
  // No influence plot: a repeated-measures model has no hat matrix.
  EXPECT_EQ(kinds, (std::vector<std::string>{"history", "residuals", "qq", "correlation"}));

  const RunResult r = RunKorvel({"--data", data, "--format", "json", "--no-progress", "--command", kSeizure}, dir);
  ASSERT_EQ(r.fExit, 0) << r.fErr;
  const std::vector<json> tables = Tables(ParseDocument(r.fOut), "WorkingCorrelationMatrix");
  ASSERT_EQ(tables.size(), 1u);
  const Figure* correlation = Find(figures, "correlation");
  ASSERT_NE(correlation, nullptr);
  const json& cells = Data(correlation->fSpec, "cells");
  // Sixteen cells hold the four-by-four working correlation in row-major order: cell i*4+j is
  // compared with column j of table row i.
  ASSERT_EQ(cells.size(), 16u);
  const json& rows = tables[0]["rows"];
  ASSERT_EQ(rows.size(), 4u);
  for (std::size_t i = 0; i < 4; ++i) {
    for (std::size_t j = 0; j < 4; ++j) {
      EXPECT_NEAR(cells[i * 4 + j]["r"].get<double>(), Cell(rows[i], static_cast<int>(j)), 1e-12) << i << "," << j;
    }
  }
  EXPECT_NE(Find(figures, "residuals")->fCaption.find("Pearson residuals"), std::string::npos);
  // The cases count comes from the repeated-measures data set, not from the subjects.
  EXPECT_NE(Find(figures, "residuals")->fCaption.find("236 cases"), std::string::npos);
  EXPECT_NE(Find(figures, "history")->fCaption.find("largest absolute change"), std::string::npos);
  EXPECT_GT(correlation->fAt, page.find("data-id=\"WorkingCorrelationMatrix\""));
  EXPECT_EQ(ExpectNodeRendersEveryMark(dir.File("page.html")), kinds);
}

TEST(Plots, OrdinalModelDrawsCumulativeProbabilitiesByPredictedCategory) {
  ScratchDir dir;
  const std::string saved = dir.File("saved.csv");
  const std::string page = RunPage(
      dir, {"--data", Example("housing.csv"), "--dictionary", Example("housing.json"), "--weight", "Freq",
            "--save-data", saved, "--command",
            "KORVEL Sat BY Infl Type Cont /MODEL Infl Type Cont DISTRIBUTION=MULTINOMIAL LINK=CUMLOGIT "
            "/PRINT FIT SOLUTION /SAVE MEANPRED(cum) PREDVAL(pred)."});
  const std::vector<Figure> figures = Figures(page);
  std::vector<std::string> kinds;
  for (const Figure& f : figures) kinds.push_back(f.fKind);
  // The history follows the parameter estimates (no iteration history table).
  EXPECT_EQ(kinds, (std::vector<std::string>{"cumulative", "history"}));
  const Figure* cumulative = Find(figures, "cumulative");
  ASSERT_NE(cumulative, nullptr);
  EXPECT_NE(cumulative->fCaption.find("An ordinal model has no residual plots"), std::string::npos);
  // Two thresholds per case, each the saved cumulative probability.
  const auto columns = ReadNumbers(saved);
  // The points interleave the two thresholds per used case: point 2k holds the first cumulative
  // probability, 2k+1 the second.
  const std::vector<double>& first = columns.at("cum_1");
  const std::vector<double>& second = columns.at("cum_2");
  const json& points = Data(cumulative->fSpec, "points");
  std::size_t k = 0;
  for (std::size_t i = 0; i < first.size(); ++i) {
    if (std::isnan(first[i])) continue;  // a case the fit did not use
    ASSERT_LT(2 * k + 1, points.size());
    EXPECT_NEAR(points[2 * k]["p"].get<double>(), first[i], 1e-9) << i;
    EXPECT_NEAR(points[2 * k + 1]["p"].get<double>(), second[i], 1e-9) << i;
    ++k;
  }
  // With one pair per used case and nothing else, extra points in the figure fail here.
  EXPECT_EQ(points.size(), 2 * k);
  EXPECT_GT(k, 0u);
  ExpectNodeRendersEveryMark(dir.File("page.html"));
}

// A Poisson sample of n cases from a fixed generator.
std::string PoissonData(long long n) {
  std::string csv = "y,x,g\n";
  // A fixed seed makes the same n always produce the same file, which the byte-for-byte comparison
  // across runs relies on.
  unsigned long long state = 12345;
  const auto next = [&state] {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    // The top 53 bits of the state divided by 2^53 give a double uniform in [0, 1).
    return static_cast<double>(state >> 11) / 9007199254740992.0;
  };
  for (long long i = 0; i < n; ++i) {
    const double x = next() * 2.0;
    // g takes the values 0, 1 or 2.
    const int g = static_cast<int>(next() * 3);
    // A log-linear mean: with x = 1 and g = 2 it is exp(1.2), about 3.32.
    const double mean = std::exp(0.3 + 0.5 * x + 0.2 * g);
    // Inversion of the Poisson distribution function.
    double p = std::exp(-mean);
    double cumulative = p;
    const double u = next();
    int y = 0;
    // The count stops at the first y whose cumulative probability reaches u; the cap bounds the
    // loop if rounding leaves the sum below u.
    while (u > cumulative && y < 200) {
      ++y;
      // Each probability comes from the previous one: P(y) = P(y-1)·mean/y.
      p *= mean / y;
      cumulative += p;
    }
    csv += std::to_string(y) + "," + std::to_string(x) + "," + std::to_string(g) + "\n";
  }
  return csv;
}

TEST(Plots, AboveFiveThousandCasesTheFiguresAreBinned) {
  ScratchDir dir;
  // 12,000 cases is above the 5,000 at which the figures switch to binned forms.
  const std::string data = dir.Write("large.csv", PoissonData(12000));
  const std::string command = "KORVEL y BY g WITH x /MODEL g x DISTRIBUTION=POISSON LINK=LOG.";
  const std::string page = RunPage(dir, {"--data", data, "--command", command});
  const std::vector<Figure> figures = Figures(page);
  const Figure* residuals = Find(figures, "residuals");
  ASSERT_NE(residuals, nullptr);
  long long total = 0;
  // The cell counts must add up to the number of cases, so every case falls in exactly one cell.
  for (const json& cell : Data(residuals->fSpec, "cells")) total += cell["count"].get<long long>();
  EXPECT_EQ(total, 12000);
  EXPECT_NE(residuals->fCaption.find("12,000 cases"), std::string::npos) << residuals->fCaption;
  EXPECT_NE(residuals->fCaption.find("cells"), std::string::npos);
  const Figure* qq = Find(figures, "qq");
  ASSERT_NE(qq, nullptr);
  // The binned quantile figure keeps 500 points whatever the number of cases.
  EXPECT_EQ(Data(qq->fSpec, "points").size(), 500u);
  const Figure* influence = Find(figures, "influence");
  ASSERT_NE(influence, nullptr);
  // Only the ten largest cases are drawn individually and labelled in the binned influence figure.
  EXPECT_EQ(Data(influence->fSpec, "largest").size(), 10u);
  EXPECT_EQ(Data(influence->fSpec, "labels").size(), 10u);
  // The library is most of the page; the figures add little.
  EXPECT_LT(page.size(), 1'000'000u);
  ExpectNodeRendersEveryMark(dir.File("page.html"));
}

TEST(Plots, ThePageIsTheSameBytesOnEveryRunAndThreadCount) {
  ScratchDir dir;
  const std::string data = dir.Write("large.csv", PoissonData(6000));
  const std::string command = "KORVEL y BY g WITH x /MODEL g x DISTRIBUTION=POISSON LINK=LOG.";
  // The three pages differ only in thread count and output file name, all in one scratch
  // directory.
  const std::string one = RunPage(dir, {"--data", data, "--threads", "1", "--command", command}, "one.html");
  const std::string two = RunPage(dir, {"--data", data, "--threads", "2", "--command", command}, "two.html");
  const std::string again = RunPage(dir, {"--data", data, "--threads", "2", "--command", command}, "again.html");
  // Without this, two empty pages would compare equal.
  EXPECT_FALSE(Figures(one).empty());
  // EXPECT_TRUE on the comparison keeps a failure from printing both whole pages.
  EXPECT_TRUE(one == two);
  EXPECT_TRUE(two == again);
}

TEST(Plots, WithoutPlotsThePageHasNoScript) {
  ScratchDir dir;
  // Without --output the HTML goes to standard output, which is searched directly.
  const RunResult r = RunKorvel({"--data", TestData("reference/birthwt.csv"), "--format", "html", "--no-progress",
                                 "--command", kBirthwt},
                                dir);
  ASSERT_EQ(r.fExit, 0) << r.fErr;
  EXPECT_EQ(r.fOut.find("<script"), std::string::npos);
  EXPECT_EQ(r.fOut.find("<figure"), std::string::npos);
  // No script means no security policy header either.
  EXPECT_EQ(r.fOut.find("Content-Security-Policy"), std::string::npos);
}

TEST(Plots, NeedTheHtmlFormat) {
  ScratchDir dir;
  for (const char* format : {"text", "json"}) {
    const RunResult r = RunKorvel({"--data", TestData("reference/birthwt.csv"), "--format", format, "--plots",
                                   "--command", kBirthwt},
                                  dir);
    // Exit status 2 with the message is expected for both non-HTML formats.
    EXPECT_EQ(r.fExit, 2) << format;
    EXPECT_NE(r.fErr.find("--plots draws its figures in the HTML output; add --format html."), std::string::npos)
        << r.fErr;
  }
}

} // namespace
