// The JSON rendering: the exact document form, full precision of numbers,
// null for the system-missing value, footnote numbers, and what the
// renderings leave out.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <sstream>

#include "host/math/MCMV.h"
#include "host/procedure/output/RenderJson.h"
#include "output_fixture.h"

namespace {

TEST(RenderJson, WholeRunExactly) {
  output_fixture::Run run;
  output_fixture::BuildRun(run);
  // Every double carries a fraction or an exponent, as in 1.0 and 6.8e-05. A row's "notes" has one
  // list per label and one per column; the numbers index "footnotes" from 0, so the [x=2] cell's 1
  // is "Parameter is redundant". A table with no notes, such as the case summaries, has no "notes"
  // key.
  const std::string expected =
      R"j({"output":[)j"
      R"j({"kind":"message","level":"warning","text":"The maximum number of iterations was reached but convergence was not achieved."},)j"
      // Parameter estimates: nested column group, label paths with the group,
      // full doubles, null for missing, footnote numbers beside cells.
      R"j({"kind":"table","id":"ParameterEstimates","title":"Parameter Estimates","split":null,)j"
      R"j("columns":[["B"],["Std. Error"],["95% Wald Confidence Interval","Lower"],["95% Wald Confidence Interval","Upper"],)j"
      R"j(["Hypothesis Test","Wald Chi-Square"],["Hypothesis Test","df"],["Hypothesis Test","Sig."]],)j"
      R"j("rows":[)j"
      R"j({"labels":["Parameter","(Intercept)"],"cells":[1.2345678901234567,0.3141592653589793,0.61882,1.85031,15.4437,1.0,6.8e-05]},)j"
      R"j({"labels":["Parameter","[x=1]"],"cells":[-0.5,0.25,-0.99,-0.01,4.0,1.0,0.0455]},)j"
      R"j({"labels":["Parameter","[x=2]"],"cells":[0.0,null,null,null,null,0.0,null],)j"
      R"j("notes":{"labels":[[],[]],"cells":[[1],[],[],[],[],[],[]]}},)j"
      R"j({"labels":["Parameter","z"],"cells":[0.0001234,0.002,-0.0038,0.004,0.0038,1.0,0.951]},)j"
      R"j({"labels":["(Scale)"],"cells":[1.75,0.2,1.39,2.2,null,null,null],"notes":{"labels":[[]],"cells":[[2],[],[],[],[],[],[]]}}],)j"
      R"j("footnotes":["Dependent Variable: y. Model: (Intercept), x, z.","Parameter is redundant","Scale based on MLE"],)j"
      R"j("caption":null,)j"
      R"j("notes":{"title":[0],"columns":[[[]],[[]],[[],[]],[[],[]],[[],[]],[[],[]],[[],[]]]}},)j"
      // Goodness of fit: two title footnotes and one on a row label.
      R"j({"kind":"table","id":"GoodnessOfFit","title":"Goodness of Fit","split":null,)j"
      R"j("columns":[["Value"],["df"],["Value/df"]],)j"
      R"j("rows":[{"labels":["Deviance"],"cells":[40.5,36.0,1.125]},)j"
      R"j({"labels":["Scaled Deviance"],"cells":[40.0,36.0,1.1111111111111112]},)j"
      R"j({"labels":["Log Likelihood"],"cells":[-74.25,null,null],"notes":{"labels":[[2]],"cells":[[],[],[]]}},)j"
      R"j({"labels":["Akaike's Information Criterion (AIC)"],"cells":[158.5,null,null]}],)j"
      R"j("footnotes":["Dependent Variable: y. Model: (Intercept), x, z.","Information criteria are in small-is-better form.",)j"
      R"j("Full log likelihood function displayed"],"caption":null,)j"
      R"j("notes":{"title":[0,1],"columns":[[[]],[[]],[[]]]}},)j"
      // Split files: the split values of each group.
      R"j({"kind":"table","id":"CaseProcessingSummary","title":"Case Processing Summary",)j"
      R"j("split":[{"variable":"region","value":"North"},{"variable":"year","value":"2020"}],)j"
      R"j("columns":[["N"],["Percent"]],)j"
      R"j("rows":[{"labels":["Included"],"cells":[40.0,95.23809523809524]},{"labels":["Excluded"],"cells":[2.0,4.761904761904762]},)j"
      R"j({"labels":["Total"],"cells":[42.0,100.0]}],"footnotes":[],"caption":null},)j"
      R"j({"kind":"table","id":"CaseProcessingSummary","title":"Case Processing Summary",)j"
      R"j("split":[{"variable":"region","value":"South"},{"variable":"year","value":"2020"}],)j"
      R"j("columns":[["N"],["Percent"]],)j"
      R"j("rows":[{"labels":["Included"],"cells":[21.0,100.0]},{"labels":["Excluded"],"cells":[0.0,0.0]},)j"
      R"j({"labels":["Total"],"cells":[21.0,100.0]}],"footnotes":[],"caption":null}]})j";
  // RenderDocumentJson gives the text with no line end, and the renderer adds a single newline
  // after it.
  EXPECT_EQ(RenderDocumentJson(run.fDocument), expected);

  std::ostringstream out;
  JsonRenderer().Render(run.fDocument, out);
  EXPECT_EQ(out.str(), expected + "\n");
}

TEST(RenderJson, NumbersRoundTripAndMissingIsNull) {
  // Edge values: one that needs 17 significant digits, the extremes of the double range, the
  // neighbour of the missing value (which must stay a number), an integer beyond the exact range
  // of doubles, and negative zero.
  const std::vector<double> values = {
      0.1 + 0.2, // 0.30000000000000004
      1.0 / 3.0,
      -2.2250738585072014e-308, // smallest normal
      4.9406564584124654e-324,  // smallest subnormal
      DBL_MAX,
      std::nextafter(MCMV::gMissingValue, 0.0), // next to the missing value, an ordinary number
      123456789012345678.0,
      -0.0,
  };
  OutputDocument document;
  MessageStream messages;
  BpProcedure procedure("Generalized Linear Models", document, messages);
  BpPivotTable& t = procedure.PivotTable("Numbers", "Numbers");
  BpDimension& rows = t.Dimension("Row", BpPlace::Row);
  BpCategory& value = t.Dimension("Statistics", BpPlace::Column).Category("Value");
  // Each call adds a new row even though the label repeats, as the row count checked below shows.
  for (double v : values) rows.Category("number").Cell(value, BpNumber(v, BpProcedure::Coefficient()));
  rows.Category("missing").Cell(value, BpNumber(MCMV::gMissingValue, BpProcedure::Coefficient()));
  rows.Category("infinite").Cell(value, BpNumber(std::numeric_limits<double>::infinity(), BpProcedure::Coefficient()));
  rows.Category("nan").Cell(value, BpNumber(std::nan(""), BpProcedure::Coefficient()));
  rows.Category("text").Cell(value, BpString::Verbatim("12.5"));
  rows.Category("empty");

  const nlohmann::json json = nlohmann::json::parse(RenderDocumentJson(document));
  const nlohmann::json& cells = json["output"][0]["rows"];
  // The five rows after the numbers are missing, infinite, nan, text and empty, in that order.
  ASSERT_EQ(cells.size(), values.size() + 5);
  for (std::size_t i = 0; i < values.size(); ++i) {
    // Checking for a float kind means whole values such as DBL_MAX or 123456789012345678.0 must be
    // written in a form that parses back as floating point, not as an integer.
    ASSERT_TRUE(cells[i]["cells"][0].is_number_float()) << i;
    EXPECT_EQ(cells[i]["cells"][0].get<double>(), values[i]) << i; // bit for bit
  }
  // The missing value, infinity and NaN all become null.
  for (std::size_t i = values.size(); i < values.size() + 3; ++i) EXPECT_TRUE(cells[i]["cells"][0].is_null()) << i;
  EXPECT_EQ(cells[values.size() + 3]["cells"][0], "12.5"); // a text cell stays a string
  // A row that has no cell gives null in its column.
  EXPECT_TRUE(cells[values.size() + 4]["cells"][0].is_null());
}

TEST(RenderJson, LayersLeadRowLabelsAndExtrasAppearOnlyWhenPresent) {
  FacSTDictionary dictionary;
  // The dictionary is used to look up heading and caption texts; keys with no entry come back as
  // themselves and are then formatted, so the heading becomes "Estimated Marginal Means 1 a*b".
  OutputDocument document(&dictionary);
  MessageStream messages;
  BpProcedure procedure("Generalized Linear Models", document, messages);
  BpHeading& heading =
      procedure.Heading(BpString("Estimated Marginal Means ^1 [%1:* ^1:]2", {"1", TextArgument::List({{"a"}, {"b"}})}));
  BpPivotTable& t = heading.PivotTable("Estimates", "Estimates");
  BpDimension& layer = t.Dimension(BpString::Verbatim("b"), BpPlace::Layer);
  BpDimension& rows = t.Dimension(BpString::Verbatim("a"), BpPlace::Row);
  BpCategory& mean = t.Dimension("Statistics", BpPlace::Column).Category("Mean");
  BpCategory& b1 = layer.Category(BpString::Verbatim("b1"));
  BpCategory& a1 = rows.Category(BpString::Verbatim("a1"));
  BpCategory& a2 = rows.Category(BpString::Verbatim("a2"));
  // Cells are addressed by a layer category and a column category. a2 is filled before a1, yet a1
  // is row 0, so rows follow the order in which their categories were created.
  a2.Cell({&b1, &mean}, BpNumber(2.5, BpProcedure::Mean()));
  a1.Cell({&b1, &mean}, BpNumber(1.5, BpProcedure::Mean()));
  t.Caption(BpString("Covariates in model [%1=%2:, ^1=^2:]1", {TextArgument::List({{"x", "3"}})}));
  BpPivotTable& dropped = procedure.PivotTable("Dropped", "Dropped");
  // A destroyed table leaves the document.
  dropped.Destroy();

  const nlohmann::json json = nlohmann::json::parse(RenderDocumentJson(document));
  ASSERT_EQ(json["output"].size(), 1u); // the destroyed table is gone; headings are no items
  const nlohmann::json& table = json["output"][0];
  EXPECT_EQ(table["heading"], nlohmann::json::array({"Estimated Marginal Means 1 a*b"}));
  EXPECT_EQ(table["caption"], "Covariates in model x=3");
  // The layer category comes before the row category in each row's labels.
  EXPECT_EQ(table["rows"][0]["labels"], nlohmann::json::array({"b1", "a1"}));
  EXPECT_EQ(table["rows"][1]["labels"], nlohmann::json::array({"b1", "a2"}));
  EXPECT_EQ(table["rows"][1]["cells"][0], 2.5);
  // With no footnotes, "notes" is left out both at the table and in its rows.
  EXPECT_FALSE(table.contains("notes"));
  EXPECT_FALSE(table["rows"][0].contains("notes"));
}

TEST(RenderJson, InvalidUtf8IsReplacedNotFatal) {
  OutputDocument document;
  // 0xFF is not valid UTF-8; it becomes U+FFFD, bytes EF BF BD, so the output still parses.
  document.Message(MessageLevel::Error, "bad \xff byte");
  const nlohmann::json json = nlohmann::json::parse(RenderDocumentJson(document));
  EXPECT_EQ(json["output"][0]["text"], "bad \xEF\xBF\xBD byte");
  EXPECT_EQ(json["output"][0]["level"], "error");
}

} // namespace
