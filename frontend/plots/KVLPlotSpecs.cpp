/*
 * Builds the Vega specifications of the fitted-model figures as JSON and returns each as an
 * OutputFigure holding the serialized spec and its caption. Every public function starts from
 * Base, which sets the shared size, title and look and leaves empty "data", "scales", "axes" and
 * "marks" arrays. The function then appends data sets, scales over them, axes and marks; later
 * marks are drawn over earlier ones, so reference rules go in first and labels last. Past
 * KVLPlotStats::kCaseLimit cases, the residual and cumulative figures stop drawing single cases
 * and draw a density of cells or quartile summaries instead; the influence figure does the same
 * when KVLPlotCases reports it as binned. Each caption states that choice and the count.
 */
#include "frontend/plots/KVLPlotSpecs.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <nlohmann/json.hpp>

namespace KVLPlotSpecs {
namespace {

using Json = nlohmann::ordered_json;
using KVLPlotStats::Point;

// Default plot size in pixels; Correlation and Means overwrite "width" (and Correlation "height")
// after Base.
constexpr int kWidth = 440;
constexpr int kHeight = 280;
// The grid of a binned scatter: cells across and up.
constexpr int kNCellsX = 60;
// Density is asked for a 60 × 40 grid, so a binned figure has at most 2,400 cells whatever the
// number of cases.
constexpr int kNCellsY = 40;
constexpr const char* kInk = "#1f5f9e";
constexpr const char* kAccent = "#c0392b";

// The look every figure shares.
Json Config() {
  // Attached by Base to every spec, so changing it changes every figure's fonts, grid and title
  // style together.
  return Json{{"font", "sans-serif"},
              {"title", {{"fontSize", 14}, {"fontWeight", "bold"}, {"anchor", "start"}, {"color", "#222"},
                         {"subtitleFontSize", 12}, {"subtitleColor", "#555"}, {"offset", 8}}},
              {"axis", {{"labelFontSize", 11}, {"titleFontSize", 12}, {"titleFontWeight", "normal"},
                        {"labelColor", "#222"}, {"titleColor", "#222"}, {"gridColor", "#e8e8e8"},
                        {"domainColor", "#888"}, {"tickColor", "#888"}, {"labelOverlap", true}}},
              {"legend", {{"labelFontSize", 11}, {"titleFontSize", 12}, {"titleFontWeight", "normal"}}},
              {"view", {{"stroke", "#ccc"}}}};
}

// The arrays start empty so callers can push_back into them. "legends" is not created here:
// AddDensity, Correlation, Means and Cumulative assign it, and Influence may push into it while it
// is still null.
Json Base(const std::string& title, const Subject& subject) {
  Json spec;
  spec["width"] = kWidth;
  spec["height"] = kHeight;
  spec["padding"] = 8;
  spec["autosize"] = {{"type", "pad"}};
  spec["background"] = "white";
  Json t{{"text", title}};
  // An empty subtitle is left out rather than sent as an empty string.
  if (!subject.fSubtitle.empty()) t["subtitle"] = subject.fSubtitle;
  spec["title"] = std::move(t);
  spec["config"] = Config();
  spec["data"] = Json::array();
  spec["scales"] = Json::array();
  spec["axes"] = Json::array();
  spec["marks"] = Json::array();
  return spec;
}

// Fields are named "x" and "y" to match the defaults of XY, so Symbols and Line can read these
// data sets unchanged.
Json PointValues(const std::vector<Point>& points) {
  Json values = Json::array();
  for (const Point& p : points) values.push_back({{"x", p.fX}, {"y", p.fY}});
  return values;
}

Json Data(const std::string& name, Json values) { return Json{{"name", name}, {"values", std::move(values)}}; }

// "nice" rounds the domain ends outward. "zero" defaults to false, so the domain is not stretched
// to include 0 unless the caller asks.
Json LinearScale(const std::string& name, Json domain, const char* range, bool zero = false) {
  return Json{{"name", name}, {"type", "linear"}, {"domain", std::move(domain)}, {"range", range},
              {"nice", true}, {"zero", zero}};
}

// The domain spanned by a field of several data sets.
Json Fields(const std::vector<std::pair<std::string, std::string>>& fields) {
  // Builds Vega's multi-field domain, which spans the union of every listed (data set, field)
  // pair.
  Json list = Json::array();
  for (const auto& [data, field] : fields) list.push_back({{"data", data}, {"field", field}});
  return Json{{"fields", std::move(list)}};
}

Json Axis(const char* orient, const char* scale, const std::string& title, bool grid = true) {
  return Json{{"orient", orient}, {"scale", scale}, {"title", title}, {"grid", grid}};
}

// Binds to scales named "x" and "y", so every spec using Symbols, Line or the influence marks must
// define both.
Json XY(const char* x = "x", const char* y = "y") {
  return Json{{"x", {{"scale", "x"}, {"field", x}}}, {"y", {{"scale", "y"}, {"field", y}}}};
}

Json Symbols(const std::string& name, double size, const char* color, double opacity) {
  Json enter = XY();
  enter["size"] = {{"value", size}};
  enter["fill"] = {{"value", color}};
  enter["fillOpacity"] = {{"value", opacity}};
  // The mark is named after its data set plus "Mark", following the naming rule the header
  // describes.
  return Json{{"type", "symbol"}, {"name", name + "Mark"}, {"from", {{"data", name}}}, {"encode", {{"enter", enter}}}};
}

Json Line(const std::string& name, const char* color, double width, bool dashed = false) {
  Json enter = XY();
  enter["stroke"] = {{"value", color}};
  enter["strokeWidth"] = {{"value", width}};
  // Dash pattern: 6 pixels drawn, 4 pixels skipped.
  if (dashed) enter["strokeDash"] = {{"value", Json::array({6, 4})}};
  return Json{{"type", "line"}, {"name", name + "Mark"}, {"from", {{"data", name}}}, {"encode", {{"enter", enter}}}};
}

// A horizontal rule at y = 0 across the plot.
Json ZeroRule() {
  // Spans the full width in pixels at the y scale's 0. Residuals and Influence both set the y
  // scale's zero to true, so 0 always lies inside the plot.
  Json enter{{"x", {{"value", 0}}}, {"x2", {{"signal", "width"}}}, {"y", {{"scale", "y"}, {"value", 0}}},
             {"stroke", {{"value", "#888"}}}, {"strokeWidth", {{"value", 1}}}};
  return Json{{"type", "rule"}, {"name", "zeroMark"}, {"encode", {{"enter", enter}}}};
}

// The binned form of a scatter: the cells holding cases, shaded by count.
void AddDensity(Json& spec, const std::vector<Point>& points) {
  Json values = Json::array();
  for (const KVLPlotStats::Cell& c : KVLPlotStats::Density(points, kNCellsX, kNCellsY)) {
    values.push_back({{"x", c.fX0}, {"x2", c.fX1}, {"y", c.fY0}, {"y2", c.fY1}, {"count", c.fCount}});
  }
  spec["data"].push_back(Data("cells", std::move(values)));
  spec["scales"].push_back(Json{{"name", "shade"}, {"type", "log"}, {"domain", {{"data", "cells"}, {"field", "count"}}},
                                {"range", {{"scheme", "blues"}}}, {"zero", false}});
  // Assigns rather than appends, replacing any legends already set; Influence appends its size
  // legend after this call.
  spec["legends"] = Json::array({Json{{"fill", "shade"}, {"title", "Cases"}, {"type", "gradient"}, {"gradientLength", 120}}});
  Json enter{{"x", {{"scale", "x"}, {"field", "x"}}}, {"x2", {{"scale", "x"}, {"field", "x2"}}},
             {"y", {{"scale", "y"}, {"field", "y"}}}, {"y2", {{"scale", "y"}, {"field", "y2"}}},
             {"fill", {{"scale", "shade"}, {"field", "count"}}}};
  // Pushed where the caller calls it, so in Residuals the cells cover the zero rule and the smooth
  // line is then drawn over the cells.
  spec["marks"].push_back(Json{{"type", "rect"}, {"name", "cellsMark"}, {"from", {{"data", "cells"}}}, {"encode", {{"enter", enter}}}});
}

OutputFigure Figure(const char* kind, const Json& spec, std::string caption) {
  // Compact output (-1 indent). ensure_ascii false keeps "≤" and "×" as UTF-8. The replace handler
  // puts U+FFFD in place of invalid UTF-8 in labels instead of letting dump throw.
  return OutputFigure{kind, spec.dump(-1, ' ', false, Json::error_handler_t::replace), std::move(caption)};
}

std::string ResidualName(const Subject& subject) {
  return subject.fbPearson ? "Pearson residual" : "Standardized deviance residual";
}

// Plural(1, "case", "cases") gives "1 case"; Plural(1234, …) gives "1,234 cases".
std::string Plural(long long n, const char* one, const char* many) {
  return CountText(n) + " " + (n == 1 ? one : many);
}

} // namespace

// Formats the magnitude and puts the sign back afterwards. For 1234567 the digits "1234567" have
// size 7. A comma goes in before index i when i > 0 and (7 − i) is a multiple of 3, which happens
// at i = 1 and i = 4, giving "1,234,567".
std::string CountText(long long n) {
  std::string digits = std::to_string(n < 0 ? -n : n);
  std::string out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return n < 0 ? "-" + out : out;
}

OutputFigure Residuals(const std::vector<Point>& residuals, const Subject& subject) {
  const std::string name = ResidualName(subject);
  Json spec = Base("Residuals against predicted values", subject);
  // The running mean is always taken over all residuals, binned or not, so the smooth line is the
  // same in both forms.
  const std::vector<Point> smooth = KVLPlotStats::RunningMean(residuals);
  const auto n = static_cast<long long>(residuals.size());
  // Strictly greater: a group of exactly kCaseLimit cases is still drawn point by point.
  const bool binned = residuals.size() > KVLPlotStats::kCaseLimit;
  const char* source = binned ? "cells" : "points";
  // When binned there is no "points" data; the "cells" data the scales refer to is added later by
  // AddDensity.
  if (!binned) spec["data"].push_back(Data("points", PointValues(residuals)));
  spec["data"].push_back(Data("smooth", PointValues(smooth)));
  // Binned domains span both edges of every cell, so the outermost cells fit whole inside the
  // axes.
  Json xDomain = binned ? Fields({{"cells", "x"}, {"cells", "x2"}}) : Json{{"data", source}, {"field", "x"}};
  Json yDomain = binned ? Fields({{"cells", "y"}, {"cells", "y2"}}) : Json{{"data", source}, {"field", "y"}};
  spec["scales"].push_back(LinearScale("x", std::move(xDomain), "width"));
  // The y scale includes 0 so the zero rule is always visible.
  spec["scales"].push_back(LinearScale("y", std::move(yDomain), "height", true));
  spec["axes"].push_back(Axis("bottom", "x", "Predicted value of linear predictor"));
  spec["axes"].push_back(Axis("left", "y", name));
  // Order of marks sets drawing order: zero rule at the bottom, then cases or cells, with the
  // smooth line on top.
  spec["marks"].push_back(ZeroRule());
  if (binned) {
    AddDensity(spec, residuals);
  } else {
    spec["marks"].push_back(Symbols("points", 22, kInk, 0.55));
  }
  spec["marks"].push_back(Line("smooth", kAccent, 2));
  std::string caption = name + "s against the predicted value of the linear predictor";
  // With the constants above this reads ", drawn as the number of cases in each of 60 × 40 cells".
  caption += binned ? ", drawn as the number of cases in each of " + std::to_string(kNCellsX) + " × " +
                          std::to_string(kNCellsY) + " cells"
                    : "";
  // The clause about the running mean is dropped when the smooth is empty. The "smooth" data set
  // and its line mark are still added, just with no points.
  caption += smooth.empty() ? "" : "; the line is the running mean of " + std::to_string(smooth.size()) +
                                       " groups of equal count along the predicted value";
  caption += "; " + Plural(n, "case", "cases") + ".";
  return Figure("residuals", spec, std::move(caption));
}

// Only the residuals (fY) are used; the linear predictor values are discarded.
OutputFigure NormalQuantiles(const std::vector<Point>& residuals, const Subject& subject) {
  const std::string name = ResidualName(subject);
  std::vector<double> values;
  values.reserve(residuals.size());
  for (const Point& p : residuals) values.push_back(p.fY);
  // The count is taken before the values are moved into QuartileLine below.
  const auto n = static_cast<long long>(values.size());
  // Must run before the move on the next line, which leaves values unusable.
  const std::vector<Point> points = KVLPlotStats::NormalQuantiles(values);
  const KVLPlotStats::Line line = KVLPlotStats::QuartileLine(std::move(values));
  Json spec = Base("Normal quantile plot of the residuals", subject);
  spec["data"].push_back(Data("points", PointValues(points)));
  std::vector<Point> ends;
  // The reference line is drawn between the x of the first and last quantile points. For example,
  // intercept 0.1 and slope 0.9 with x from −2 to 2 give the ends (−2, −1.7) and (2, 1.9).
  if (!points.empty()) {
    const double x0 = points.front().fX;
    const double x1 = points.back().fX;
    ends = {{x0, line.fIntercept + line.fSlope * x0}, {x1, line.fIntercept + line.fSlope * x1}};
  }
  // With no points the "reference" data set is present but empty, so the dashed mark draws
  // nothing.
  spec["data"].push_back(Data("reference", PointValues(ends)));
  spec["scales"].push_back(LinearScale("x", Json{{"data", "points"}, {"field", "x"}}, "width"));
  // The y domain spans both the points and the line ends, so the reference line never runs outside
  // the plot.
  spec["scales"].push_back(LinearScale("y", Fields({{"points", "y"}, {"reference", "y"}}), "height"));
  spec["axes"].push_back(Axis("bottom", "x", "Standard normal quantile"));
  spec["axes"].push_back(Axis("left", "y", name));
  // The line goes in before the symbols so the points are drawn over it.
  spec["marks"].push_back(Line("reference", kAccent, 1.5, true));
  spec["marks"].push_back(Symbols("points", 22, kInk, 0.6));
  std::string caption = std::string("Normal quantile plot of the ") +
                        (subject.fbPearson ? "Pearson residual" : "standardized deviance residual");
  // Above the limit the caption gives both the number of points drawn and the number of cases.
  // Otherwise it reads, e.g., "…standardized deviance residuals of 3 cases against…".
  caption += n > static_cast<long long>(KVLPlotStats::kCaseLimit)
                 ? "s: " + std::to_string(points.size()) + " quantiles of the " + Plural(n, "case", "cases")
                 : "s of " + Plural(n, "case", "cases");
  caption += " against the standard normal quantiles; the dashed line passes through the first and third quartiles.";
  return Figure("qq", spec, std::move(caption));
}

OutputFigure Influence(const KVLPlotCases& cases, const Subject& subject) {
  Json spec = Base("Influence", subject);
  const bool binned = cases.IsInfluenceBinned();
  // A binned figure labels up to 10 cases, a case-by-case figure up to 5.
  const std::size_t nLabelled = binned ? KVLPlotCases::kNLabelledBinned : KVLPlotCases::kNLabelled;
  const std::vector<KVLPlotStats::InfluenceCase>& top = cases.GetTopCook();
  Json labelled = Json::array();
  // Stops at whichever is smaller, the stored top cases or nLabelled. The case number is turned
  // into a string because it feeds a text field.
  for (std::size_t i = 0; i < top.size() && i < nLabelled; ++i) {
    labelled.push_back({{"x", top[i].fLeverage}, {"y", top[i].fStdPearson}, {"cook", top[i].fCook},
                        {"case", std::to_string(top[i].fCaseNumber)}});
  }
  // When binned, the scales use the cell edges of "cells", added later by AddDensity. Zero is true
  // on both axes, so leverage starts at 0 and the zero rule shows.
  if (binned) {
    spec["scales"].push_back(LinearScale("x", Fields({{"cells", "x"}, {"cells", "x2"}}), "width", true));
    spec["scales"].push_back(LinearScale("y", Fields({{"cells", "y"}, {"cells", "y2"}}), "height", true));
  } else {
    Json values = Json::array();
    for (const KVLPlotStats::InfluenceCase& c : cases.GetInfluence())
      values.push_back({{"x", c.fLeverage}, {"y", c.fStdPearson}, {"cook", c.fCook}});
    spec["data"].push_back(Data("points", std::move(values)));
    spec["scales"].push_back(LinearScale("x", Json{{"data", "points"}, {"field", "x"}}, "width", true));
    spec["scales"].push_back(LinearScale("y", Json{{"data", "points"}, {"field", "y"}}, "height", true));
  }
  // The same labelled cases feed two data sets: "labels" for the text and "largest" for the sized
  // symbols. It is copied here and moved on the next line, so this order must stay.
  spec["data"].push_back(Data("labels", labelled));
  spec["data"].push_back(Data("largest", std::move(labelled)));
  // Symbol size is an area in Vega. With zero true a Cook's distance of 0 maps to 12 and the
  // largest in the domain to 320. When binned the per-case points are absent, so the domain comes
  // from the largest cases only.
  spec["scales"].push_back(Json{{"name", "size"}, {"type", "sqrt"},
                                {"domain", Fields({{binned ? "largest" : "points", "cook"}})},
                                {"range", Json::array({12, 320})}, {"zero", true}});
  spec["axes"].push_back(Axis("bottom", "x", "Leverage"));
  spec["axes"].push_back(Axis("left", "y", "Standardized Pearson residual"));
  spec["marks"].push_back(ZeroRule());
  // Like Symbols, but the size is read from the "size" scale by Cook's distance, with a thin white
  // outline to separate overlapping points.
  const auto sized = [](const std::string& name, const char* color, double opacity) {
    Json enter = XY();
    enter["size"] = {{"scale", "size"}, {"field", "cook"}};
    enter["fill"] = {{"value", color}};
    enter["fillOpacity"] = {{"value", opacity}};
    enter["stroke"] = {{"value", "#fff"}};
    enter["strokeWidth"] = {{"value", 0.5}};
    return Json{{"type", "symbol"}, {"name", name + "Mark"}, {"from", {{"data", name}}}, {"encode", {{"enter", enter}}}};
  };
  // Binned: the density first, then the largest cases drawn over it in the accent colour.
  // Unbinned: every case is drawn in ink, and the labels alone pick out the largest.
  if (binned) {
    AddDensity(spec, cases.GetInfluencePoints());
    spec["marks"].push_back(sized("largest", kAccent, 0.8));
  } else {
    spec["marks"].push_back(sized("points", kInk, 0.5));
  }
  Json text = XY();
  text["text"] = {{"field", "case"}};
  text["dx"] = {{"value", 6}};
  text["dy"] = {{"value", -4}};
  text["fontSize"] = {{"value", 11}};
  text["fill"] = {{"value", "#222"}};
  // Added last so the case numbers sit on top, shifted 6 pixels right and 4 up from their point.
  spec["marks"].push_back(Json{{"type", "text"}, {"name", "labelsMark"}, {"from", {{"data", "labels"}}}, {"encode", {{"enter", text}}}});
  // When binned, AddDensity has already made "legends" an array holding the shade legend.
  // Otherwise "legends" is still null, and nlohmann's push_back turns a null into an array first.
  spec["legends"].push_back(Json{{"size", "size"}, {"title", "Cook's distance"}, {"symbolFillColor", kInk},
                                 {"symbolOpacity", 0.5}, {"symbolStrokeWidth", 0}});
  const long long n = cases.GetNInfluence();
  std::string caption = "Leverage against standardized Pearson residual";
  caption += binned ? ", drawn as the number of cases in each of " + std::to_string(kNCellsX) + " × " +
                          std::to_string(kNCellsY) + " cells, with the " + std::to_string(top.size()) +
                          " cases of largest Cook's distance drawn one by one (point size: Cook's distance)"
                    : "; point size: Cook's distance";
  // Uses the same bound as the labelling loop, so the count stated matches the labels drawn.
  caption += "; the " + std::to_string(std::min(top.size(), nLabelled)) +
             " largest distances are labelled with their case numbers; " + Plural(n, "case", "cases") + ".";
  return Figure("influence", spec, std::move(caption));
}

// The same iterations feed two data sets, so that the line and the symbols each have their own
// data set under the mark-naming rule.
OutputFigure History(const std::vector<Point>& iterations, bool change, const Subject& subject) {
  Json spec = Base("Iteration history", subject);
  const std::string what = change ? "Largest change in the estimates" : "Log likelihood";
  spec["data"].push_back(Data("line", PointValues(iterations)));
  spec["data"].push_back(Data("points", PointValues(iterations)));
  spec["scales"].push_back(LinearScale("x", Json{{"data", "points"}, {"field", "x"}}, "width"));
  // A change in the estimates may span several orders of magnitude down to 0, so it gets a symlog
  // scale that includes 0. The log likelihood is linear and is not stretched to 0.
  spec["scales"].push_back(Json{{"name", "y"}, {"type", change ? "symlog" : "linear"},
                                {"domain", {{"data", "points"}, {"field", "y"}}}, {"range", "height"},
                                {"nice", true}, {"zero", change}});
  Json xAxis = Axis("bottom", "x", "Iteration");
  // Integer ticks only, so no tick falls between two iterations.
  xAxis["tickMinStep"] = 1;
  xAxis["format"] = "d";
  spec["axes"].push_back(std::move(xAxis));
  spec["axes"].push_back(Axis("left", "y", what));
  spec["marks"].push_back(Line("line", kInk, 1.5));
  spec["marks"].push_back(Symbols("points", 30, kInk, 1.0));
  std::string caption = change ? "The largest absolute change in the parameter estimates from one iteration to the next"
                               : "The log likelihood at each reported iteration of the fit";
  caption += " (" + Plural(static_cast<long long>(iterations.size()), "iteration", "iterations") + ").";
  return Figure("history", spec, std::move(caption));
}

OutputFigure Correlation(const std::vector<std::vector<double>>& r, const std::vector<std::string>& labels,
                         const Subject& subject) {
  Json spec = Base("Working correlation matrix", subject);
  const std::size_t m = r.size();
  Json values = Json::array();
  Json texts = Json::array();
  std::size_t nMissing = 0;
  for (std::size_t i = 0; i < m; ++i) {
    // Bounded by both m and the row's own length, so a short row just yields fewer cells. labels
    // must hold at least m names, since rows and columns index it directly.
    for (std::size_t j = 0; j < m && j < r[i].size(); ++j) {
      // Non-finite entries are counted and left out of both data sets, so their cells show as
      // gaps.
      if (!std::isfinite(r[i][j])) {
        ++nMissing;
        continue;
      }
      values.push_back({{"row", labels[i]}, {"column", labels[j]}, {"r", r[i][j]}});
      char shown[16];
      // Two decimals, e.g. −0.456 is shown as "-0.46"; 16 bytes is ample for a correlation.
      std::snprintf(shown, sizeof shown, "%.2f", r[i][j]);
      texts.push_back({{"row", labels[i]}, {"column", labels[j]}, {"r", r[i][j]}, {"text", shown}});
    }
  }
  // Numbers are printed in the cells only for up to 10 measurements; past that only the colours
  // show.
  const bool showValues = m <= 10;
  // 48 pixels per measurement, clamped to 200–480. m = 3 gives 144, raised to 200; m = 6 gives
  // 288; m = 12 gives 576, cut to 480.
  const int side = static_cast<int>(std::min<std::size_t>(std::max<std::size_t>(m * 48, 200), 480));
  // Labels wider than their column are turned, so that none is dropped.
  std::size_t longest = 0;
  for (const std::string& l : labels) longest = std::max(longest, l.size());
  // Assumes about 7 pixels per character. With m = 6 each column is 288 / 6 = 48 pixels, so a
  // label of 7 characters (49 pixels) turns every label. The max with 1 avoids dividing by zero
  // when m is 0.
  const bool turned = longest * 7 > static_cast<std::size_t>(side) / std::max<std::size_t>(m, 1);
  spec["width"] = side;
  spec["height"] = side;
  spec["data"].push_back(Data("cells", std::move(values)));
  if (showValues) spec["data"].push_back(Data("labels", std::move(texts)));
  Json order = Json::array();
  for (const std::string& l : labels) order.push_back(l);
  // Both axes use the labels in the order given, so row i and column j line up with r[i][j] and
  // the diagonal runs corner to corner.
  spec["scales"].push_back(Json{{"name", "x"}, {"type", "band"}, {"domain", order}, {"range", "width"}});
  spec["scales"].push_back(Json{{"name", "y"}, {"type", "band"}, {"domain", order}, {"range", "height"}});
  // The fixed domain −1 to 1 keeps a colour meaning the same correlation in every figure, whatever
  // values are present.
  spec["scales"].push_back(Json{{"name", "shade"}, {"type", "linear"}, {"domain", Json::array({-1, 1})},
                                {"range", {{"scheme", "blueorange"}}}});
  Json xAxis = Axis("top", "x", "Measurement", false);
  // Turned labels are angled up by 45° and left-aligned, so each starts at its column.
  xAxis["labelAngle"] = turned ? -45 : 0;
  xAxis["labelAlign"] = turned ? "left" : "center";
  xAxis["labelLimit"] = 160;
  spec["axes"].push_back(std::move(xAxis));
  Json yAxis = Axis("left", "y", "Measurement", false);
  yAxis["labelLimit"] = 160;
  spec["axes"].push_back(std::move(yAxis));
  spec["legends"] = Json::array({Json{{"fill", "shade"}, {"title", "Correlation"}, {"type", "gradient"}, {"gradientLength", 120}}});
  Json rect{{"x", {{"scale", "x"}, {"field", "column"}}}, {"width", {{"scale", "x"}, {"band", 1}}},
            {"y", {{"scale", "y"}, {"field", "row"}}}, {"height", {{"scale", "y"}, {"band", 1}}},
            {"fill", {{"scale", "shade"}, {"field", "r"}}}, {"stroke", {{"value", "#fff"}}}};
  spec["marks"].push_back(Json{{"type", "rect"}, {"name", "cellsMark"}, {"from", {{"data", "cells"}}}, {"encode", {{"enter", rect}}}});
  if (showValues) {
    Json text{{"x", {{"scale", "x"}, {"field", "column"}, {"band", 0.5}}},
              {"y", {{"scale", "y"}, {"field", "row"}, {"band", 0.5}}},
              {"text", {{"field", "text"}}}, {"align", {{"value", "center"}}}, {"baseline", {{"value", "middle"}}},
              {"fontSize", {{"value", 11}}},
              {"fill", {{"signal", "abs(datum.r) > 0.7 ? '#fff' : '#222'"}}}};
    spec["marks"].push_back(Json{{"type", "text"}, {"name", "labelsMark"}, {"from", {{"data", "labels"}}}, {"encode", {{"enter", text}}}});
  }
  std::string caption = "The working correlation matrix of " + Plural(static_cast<long long>(m), "measurement", "measurements") +
                        " as a heat map (blue negative, orange positive)";
  // Only non-finite entries are counted here; cells beyond a short row are not.
  if (nMissing > 0) caption += "; the " + CountText(static_cast<long long>(nMissing)) + " correlations that could not be estimated are left empty";
  caption += ".";
  return Figure("correlation", spec, std::move(caption));
}

OutputFigure Means(const std::vector<MeanCell>& cells, const std::vector<std::string>& levels,
                   const std::vector<std::string>& factors, const std::string& meanTitle, const std::string& level,
                   const Subject& subject) {
  Json spec = Base("Estimated marginal means", subject);
  // With one factor there is a single unnamed series: one colour and no connecting lines.
  const bool series = factors.size() > 1;
  Json values = Json::array();
  for (const MeanCell& c : cells) {
    values.push_back({{"level", c.fLevel}, {"series", c.fSeries}, {"mean", c.fMean}, {"lower", c.fLower},
                      {"upper", c.fUpper}});
  }
  // 90 pixels per level, clamped to 240–640; e.g. 2 levels give 240, 5 give 450, 8 give 640.
  spec["width"] = static_cast<int>(std::min<std::size_t>(std::max<std::size_t>(levels.size() * 90, 240), 640));
  // Copied into "intervals" and then moved into "means"; the copy must come first.
  spec["data"].push_back(Data("intervals", values));
  spec["data"].push_back(Data("means", std::move(values)));
  Json domain = Json::array();
  for (const std::string& l : levels) domain.push_back(l);
  spec["scales"].push_back(Json{{"name", "x"}, {"type", "point"}, {"domain", std::move(domain)}, {"range", "width"},
                                {"padding", 0.5}});
  // The y domain spans the interval bounds, so every interval fits inside the plot.
  spec["scales"].push_back(LinearScale("y", Fields({{"intervals", "lower"}, {"intervals", "upper"}}), "height"));
  spec["scales"].push_back(Json{{"name", "series"}, {"type", "ordinal"}, {"domain", {{"data", "means"}, {"field", "series"}}},
                                {"range", {{"scheme", "category10"}}}});
  // With no factors the x axis has an empty title.
  Json xAxis = Axis("bottom", "x", factors.empty() ? "" : factors[0], false);
  xAxis["labelLimit"] = 140;
  spec["axes"].push_back(std::move(xAxis));
  spec["axes"].push_back(Axis("left", "y", meanTitle));
  const Json color = series ? Json{{"scale", "series"}, {"field", "series"}} : Json{{"value", kInk}};
  // With several lines, each is nudged sideways so that intervals at one
  // level do not cover each other.
  Json offset = Json{{"scale", "x"}, {"field", "level"}};
  // Each series is shifted 8 pixels per index from the centre. With 3 series the indices 0, 1, 2
  // minus 1 give −8, 0 and +8 pixels; with 2 series the shifts are −4 and +4.
  if (series) offset["offset"] = {{"signal", "(indexof(domain('series'), datum.series) - (length(domain('series')) - 1) / 2) * 8"}};
  if (series) {
    std::string names;
    // Joins every factor after the first with " * ": for factors {A, B, C} the legend title is "B
    // * C".
    for (std::size_t i = 1; i < factors.size(); ++i) names += (i > 1 ? " * " : "") + factors[i];
    spec["legends"] = Json::array({Json{{"stroke", "series"}, {"title", names}, {"symbolType", "stroke"}}});
    Json line{{"x", offset}, {"y", {{"scale", "y"}, {"field", "mean"}}}, {"stroke", {{"scale", "series"}, {"field", "series"}}},
              {"strokeWidth", {{"value", 1.5}}}};
    // Facets "means" by series, so the inner line mark draws one polyline per series through its
    // levels in data order.
    spec["marks"].push_back(Json{
        {"type", "group"},
        {"from", {{"facet", {{"name", "line"}, {"data", "means"}, {"groupby", "series"}}}}},
        {"marks", Json::array({Json{{"type", "line"}, {"from", {{"data", "line"}}}, {"encode", {{"enter", line}}}}})}});
  }
  // Each interval is a vertical rule from lower to upper, at the same shifted x as its mean.
  Json interval{{"x", offset}, {"y", {{"scale", "y"}, {"field", "lower"}}}, {"y2", {{"scale", "y"}, {"field", "upper"}}},
                {"stroke", color}, {"strokeWidth", {{"value", 1.5}}}};
  spec["marks"].push_back(Json{{"type", "rule"}, {"name", "intervalsMark"}, {"from", {{"data", "intervals"}}}, {"encode", {{"enter", interval}}}});
  Json point{{"x", offset}, {"y", {{"scale", "y"}, {"field", "mean"}}}, {"fill", color}, {"size", {{"value", 50}}}};
  spec["marks"].push_back(Json{{"type", "symbol"}, {"name", "meansMark"}, {"from", {{"data", "means"}}}, {"encode", {{"enter", point}}}});
  std::string caption = "Estimated marginal means";
  // For factors {A, B, C} the caption reads "…of each level of A, one line per level of B * C".
  if (!factors.empty()) {
    caption += " of each level of " + factors[0];
    if (series) caption += ", one line per level of " + factors[1];
    for (std::size_t i = 2; i < factors.size(); ++i) caption += " * " + factors[i];
  }
  caption += ", with their " + level + " Wald confidence intervals (" + Plural(static_cast<long long>(cells.size()), "cell", "cells") + ").";
  return Figure("emmeans", spec, std::move(caption));
}

OutputFigure Cumulative(const std::vector<OrdinalCase>& cases, const std::vector<std::string>& categories,
                        const std::vector<std::string>& thresholds, const std::string& dependent,
                        const Subject& subject) {
  Json spec = Base("Cumulative probabilities by predicted category", subject);
  // Same threshold as Residuals: strictly more than kCaseLimit cases switches to quartile
  // summaries.
  const bool binned = cases.size() > KVLPlotStats::kCaseLimit;
  const std::size_t nThresholds = thresholds.size();
  std::vector<std::string> shown;
  // E.g. dependent "y" and threshold "2" give "P(y ≤ 2)"; the same text serves as the colour
  // domain and the field value.
  for (const std::string& t : thresholds) shown.push_back("P(" + dependent + " ≤ " + t + ")");
  Json values = Json::array();
  if (!binned) {
    for (const OrdinalCase& c : cases) {
      // Takes as many thresholds as both the case and the threshold list hold. fPredicted must be
      // a valid index into categories.
      for (std::size_t t = 0; t < c.fvCumulative.size() && t < nThresholds; ++t) {
        values.push_back({{"category", categories[static_cast<std::size_t>(c.fPredicted)]}, {"threshold", shown[t]},
                          {"t", t}, {"p", c.fvCumulative[t]}});
      }
    }
    spec["data"].push_back(Data("points", std::move(values)));
  } else {
    // The quartiles of each (predicted category, threshold).
    for (std::size_t k = 0; k < categories.size(); ++k) {
      // Scans every case once for each (category, threshold) pair.
      for (std::size_t t = 0; t < nThresholds; ++t) {
        std::vector<double> p;
        for (const OrdinalCase& c : cases) {
          if (static_cast<std::size_t>(c.fPredicted) == k && t < c.fvCumulative.size()) p.push_back(c.fvCumulative[t]);
        }
        // Pairs with no case are left out, so no empty summary reaches SortedQuantile.
        if (p.empty()) continue;
        // Sorted first, as SortedQuantile is given the already sorted vector.
        std::sort(p.begin(), p.end());
        values.push_back({{"category", categories[k]}, {"threshold", shown[t]}, {"t", t},
                          {"p", KVLPlotStats::SortedQuantile(p, 0.5)}, {"q1", KVLPlotStats::SortedQuantile(p, 0.25)},
                          {"q3", KVLPlotStats::SortedQuantile(p, 0.75)}});
      }
    }
    // The same summaries feed "ranges" (the quartile bars) and "points" (medians in field p), so
    // the point mark reads p in either form.
    spec["data"].push_back(Data("ranges", values));
    spec["data"].push_back(Data("points", std::move(values)));
  }
  Json domain = Json::array();
  for (const std::string& c : categories) domain.push_back(c);
  Json thresholdDomain = Json::array();
  for (const std::string& t : shown) thresholdDomain.push_back(t);
  spec["scales"].push_back(Json{{"name", "x"}, {"type", "band"}, {"domain", std::move(domain)}, {"range", "width"},
                                {"paddingInner", 0.2}, {"paddingOuter", 0.1}});
  // Fixed at 0–1 because every value drawn is a probability.
  spec["scales"].push_back(Json{{"name", "y"}, {"type", "linear"}, {"domain", Json::array({0, 1})}, {"range", "height"}});
  spec["scales"].push_back(Json{{"name", "threshold"}, {"type", "ordinal"}, {"domain", std::move(thresholdDomain)},
                                {"range", {{"scheme", "category10"}}}});
  spec["axes"].push_back(Axis("bottom", "x", "Predicted category of " + dependent, false));
  spec["axes"].push_back(Axis("left", "y", "Cumulative probability"));
  spec["legends"] = Json::array({Json{{"fill", "threshold"}, {"title", "Threshold"}}});
  // Each threshold has its own slot across the band.
  const std::string slot = "bandwidth('x') * (datum.t + 0.5) / " + std::to_string(std::max<std::size_t>(nThresholds, 1));
  // The offset is measured from the start of the category's band.
  Json x{{"scale", "x"}, {"field", "category"}, {"offset", {{"signal", slot}}}};
  if (binned) {
    Json range{{"x", x}, {"y", {{"scale", "y"}, {"field", "q1"}}}, {"y2", {{"scale", "y"}, {"field", "q3"}}},
               {"stroke", {{"scale", "threshold"}, {"field", "threshold"}}}, {"strokeWidth", {{"value", 3}}}};
    spec["marks"].push_back(Json{{"type", "rule"}, {"name", "rangesMark"}, {"from", {{"data", "ranges"}}}, {"encode", {{"enter", range}}}});
  }
  // Binned medians are larger and opaque; single cases are small and half transparent so that
  // overlaps show.
  Json point{{"x", x}, {"y", {{"scale", "y"}, {"field", "p"}}}, {"fill", {{"scale", "threshold"}, {"field", "threshold"}}},
             {"size", {{"value", binned ? 40 : 16}}}, {"fillOpacity", {{"value", binned ? 1.0 : 0.5}}}};
  spec["marks"].push_back(Json{{"type", "symbol"}, {"name", "pointsMark"}, {"from", {{"data", "points"}}}, {"encode", {{"enter", point}}}});
  const auto n = static_cast<long long>(cases.size());
  // The caption is shared by both forms; only the binned form adds the clause about medians and
  // quartiles.
  std::string caption = "An ordinal model has no residual plots; instead, the cumulative probabilities of each case "
                        "by its predicted category (the category of largest probability), one colour per threshold";
  caption += binned ? ", drawn as the median (point) and the quartiles (bar) of each predicted category and threshold" : "";
  caption += "; " + Plural(n, "case", "cases") + ".";
  return Figure("cumulative", spec, std::move(caption));
}

} // namespace KVLPlotSpecs
