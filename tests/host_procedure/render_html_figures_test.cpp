// Figures in the output document: placed after the table they belong to,
// drawn only by the HTML rendering, which then inlines the plotting library
// once, forbids every fetch, and keeps the specification and the caption
// from closing their elements early; a document without figures renders as
// the plain page.
#include <gtest/gtest.h>

#include <sstream>

#include "host/procedure/output/RenderHtml.h"
#include "host/procedure/output/RenderJson.h"
#include "host/procedure/output/RenderText.h"
#include "host/procedure/output/VegaScript.h"
#include "output_fixture.h"

namespace {

using output_fixture::GoodnessOfFit;
using output_fixture::ParameterEstimates;

std::string Render(const IOutputRenderer& renderer, const OutputDocument& document) {
  std::ostringstream out;
  renderer.Render(document, out);
  return out.str();
}

std::size_t Count(const std::string& text, const std::string& piece) {
  std::size_t n = 0;
  for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++n;
  return n;
}

std::vector<std::string> Kinds(const OutputDocument& document) {
  std::vector<std::string> kinds;
  for (const OutputItem& item : document.GetItems()) {
    kinds.push_back(item.fKind == OutputItemKind::Figure  ? "figure:" + item.fFigure.fKind
                    : item.fKind == OutputItemKind::Table ? "table:" + item.fpTable->GetId()
                                                          : "other");
  }
  return kinds;
}

TEST(OutputFigures, FollowTheirTableInTheOrderAdded) {
  OutputDocument document;
  MessageStream messages;
  messages.Attach(document);
  BpProcedure procedure("Generalized Linear Models", document, messages);
  BpPivotTable& fit = GoodnessOfFit(procedure);
  BpPivotTable& estimates = ParameterEstimates(procedure);
  document.AddFigure({"history", "{}", ""}, &estimates);
  document.AddFigure({"residuals", "{}", ""}, &fit);
  document.AddFigure({"qq", "{}", ""}, &fit);
  document.AddFigure({"lost", "{}", ""}, nullptr);
  const std::vector<std::string> expected{"other", "table:GoodnessOfFit", "figure:residuals", "figure:qq",
                                          "table:ParameterEstimates", "figure:history", "figure:lost"};
  EXPECT_EQ(Kinds(document), expected);
  EXPECT_TRUE(document.HasFigures());
}

TEST(OutputFigures, OnlyTheHtmlPageDrawsThem) {
  OutputDocument plain;
  OutputDocument figured;
  for (OutputDocument* d : {&plain, &figured}) {
    MessageStream messages;
    messages.Attach(*d);
    BpProcedure procedure("Generalized Linear Models", *d, messages);
    GoodnessOfFit(procedure);
  }
  // A caption and a specification that try to end their elements.
  figured.AddFigure({"residuals", R"({"title":{"text":"</script><script>alert(1)</script>"}})",
                     "Residuals of </figcaption><b>y</b>; 12 cases."},
                    nullptr);
  figured.AddFigure({"qq", R"({"width":1})", "Normal quantiles."}, nullptr);

  const std::string page = Render(HtmlRenderer(), plain);
  EXPECT_EQ(page.find("<script"), std::string::npos);
  EXPECT_EQ(page.find("Content-Security-Policy"), std::string::npos);
  EXPECT_EQ(page.find("figure"), std::string::npos);

  const std::string html = Render(HtmlRenderer(), figured);
  // Everything of the plain page is there, in the same place.
  EXPECT_NE(html.find(page.substr(page.find("<body>"), page.find("</body>") - page.find("<body>"))),
            std::string::npos);
  EXPECT_EQ(Count(html, "<figure class=\"plot\""), 2u);
  EXPECT_NE(html.find("<figure class=\"plot\" data-plot=\"residuals\">"), std::string::npos);
  EXPECT_NE(html.find("<figcaption>Residuals of &lt;/figcaption&gt;&lt;b&gt;y&lt;/b&gt;; 12 cases.</figcaption>"),
            std::string::npos);
  EXPECT_NE(html.find(R"({"title":{"text":"\u003c/script>\u003cscript>alert(1)\u003c/script>"}})"), std::string::npos);
  EXPECT_EQ(html.find("alert(1)</script>"), std::string::npos);
  // The policy in the head forbids every fetch.
  const std::size_t policy = html.find("<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none';");
  ASSERT_NE(policy, std::string::npos);
  EXPECT_LT(policy, html.find("</head>"));
  // The library once, after the figures, with the script that draws them.
  EXPECT_EQ(Count(html, std::string(VegaScript().substr(0, 200))), 1u);
  EXPECT_GT(html.find(std::string(VegaScript().substr(0, 200))), html.rfind("</figure>"));
  EXPECT_NE(html.find("new vega.View(vega.parse(spec)"), std::string::npos);
  EXPECT_NE(html.find("@media print"), std::string::npos);
  EXPECT_GT(VegaScript().size(), 100000u);
  EXPECT_EQ(VegaScriptVersion(), "6.4.0");

  // Text and JSON leave them out: the same bytes as without them.
  EXPECT_EQ(Render(TextRenderer(), figured), Render(TextRenderer(), plain));
  EXPECT_EQ(Render(JsonRenderer(), figured), Render(JsonRenderer(), plain));
}

} // namespace
