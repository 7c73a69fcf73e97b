// The HTML rendering: every text from the data is escaped, the page is
// self-contained, and the table structure carries groups and footnotes.
#include <gtest/gtest.h>

#include <sstream>

#include "host/procedure/output/BpComposite.h"
#include "host/procedure/output/BpError.h"
#include "host/procedure/output/RenderHtml.h"
#include "output_fixture.h"

namespace {

std::string Html(const OutputDocument& document) {
  std::ostringstream out;
  HtmlRenderer().Render(document, out);
  return out.str();
}

TEST(RenderHtml, EscapesEveryTextFromTheData) {
  const std::string script = "<script>alert(\"x\")</script>";
  const std::string amp = "R&D 'lab'";
  OutputDocument document;
  MessageStream messages;
  messages.Attach(document);
  BpProcedure procedure("Generalized Linear Models", document, messages);
  procedure.SetSplit({{script, amp}});
  BpPivotTable& t = procedure.PivotTable("Id\"<x>", BpString("Table of ^1", {script}));
  t.Note(BpAnnotation("Dependent ^1 Model", {amp}));
  t.Caption(BpString::Verbatim(script));
  BpDimension& rows = t.Dimension(BpString::Verbatim(amp), BpPlace::Row);
  BpDimension& cols = t.Dimension("Statistics", BpPlace::Column);
  BpCategory& value = cols.Group(BpVariable(script, amp, BpShow::Both)).Category(BpString::Verbatim("\"quoted\""));
  BpCategory& r = rows.Category(BpDataValue(OBS::String("<b>"), "Tom & \"Jerry\""));
  r.Cell(value, BpString::Verbatim("<img src=x onerror=alert(1)>"));
  r.Note(BpString::Verbatim("</td></tr></table>"));
  procedure.Heading(BpString::Verbatim(script));
  BpError(procedure, MessageLevel::Error).Show(BpComposite("Bad value ^1").Add(script).Finish());

  const std::string html = Html(document);
  EXPECT_EQ(html.find("<script"), std::string::npos);
  EXPECT_EQ(html.find("<img"), std::string::npos);
  EXPECT_EQ(html.find("<b>"), std::string::npos);
  EXPECT_EQ(html.find("</td></tr></table>"), std::string::npos);
  const std::string escapedScript = "&lt;script&gt;alert(&quot;x&quot;)&lt;/script&gt;";
  for (const std::string& piece : std::vector<std::string>{
           "<p class=\"split\">Split: " + escapedScript + " = R&amp;D &#39;lab&#39;</p>",
           "<caption>Table of " + escapedScript + "<sup>a</sup></caption>",
           "data-id=\"Id&quot;&lt;x&gt;\"",
           std::string("<th>R&amp;D &#39;lab&#39; (") + escapedScript + ")</th>",
           std::string("<th>&quot;quoted&quot;</th>"),
           std::string("<th>Tom &amp; &quot;Jerry&quot;<sup>b</sup></th>"),
           std::string("<td>&lt;img src=x onerror=alert(1)&gt;</td>"),
           "<p class=\"caption\">" + escapedScript + "</p>",
           std::string("<p class=\"footnote\"><sup>a</sup> Dependent R&amp;D &#39;lab&#39; Model</p>"),
           std::string("<p class=\"footnote\"><sup>b</sup> &lt;/td&gt;&lt;/tr&gt;&lt;/table&gt;</p>"),
           "<h2>" + escapedScript + "</h2>",
           "<p class=\"message error\"><strong>Error:</strong> Bad value " + escapedScript + "</p>",
       }) {
    EXPECT_NE(html.find(piece), std::string::npos) << piece;
  }
}

TEST(RenderHtml, SelfContainedPageWithGroupedColumns) {
  output_fixture::Run run;
  output_fixture::BuildRun(run);
  const std::string html = Html(run.fDocument);
  EXPECT_EQ(html.rfind("<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">", 0), 0u);
  EXPECT_TRUE(html.ends_with("</body>\n</html>\n"));
  // Nothing is fetched from elsewhere: no links, sources, imports or URLs.
  for (const char* outside : {"http:", "https:", "//", "src=", "href=", "<link", "<script", "@import", "url("}) {
    EXPECT_EQ(html.find(outside), std::string::npos) << outside;
  }
  EXPECT_NE(html.find("<th rowspan=\"2\" colspan=\"2\">Parameter</th><th rowspan=\"2\">B</th>"
                      "<th rowspan=\"2\">Std. Error</th><th colspan=\"2\">95% Wald Confidence Interval</th>"
                      "<th colspan=\"3\">Hypothesis Test</th></tr>\n"
                      "<tr><th>Lower</th><th>Upper</th><th>Wald Chi-Square</th><th>df</th><th>Sig.</th></tr>"),
            std::string::npos);
  EXPECT_NE(html.find("<tr><th></th><th>[x=2]</th><td class=\"num\">0.000<sup class=\"mk\" style=\"width:1ch\">b</sup>"
                      "</td><td class=\"num\"></td>"),
            std::string::npos);
  EXPECT_NE(html.find("<tr><th colspan=\"2\">(Scale)</th>"), std::string::npos);
  EXPECT_NE(html.find("<p class=\"split\">Split: region = South, year = 2020</p>"), std::string::npos);
  EXPECT_NE(html.find("<p class=\"message warning\"><strong>Warning:</strong> The maximum number"), std::string::npos);
  EXPECT_NE(html.find("<h1>Generalized Linear Models</h1>"), std::string::npos);
}

// A footnote marker on a number hangs in a slot as wide as the column's
// longest marker, kept empty on the column's other numbers, so that the
// digits of marked and plain numbers end at the same place; and no marker
// raises its line (rows keep one height).
TEST(RenderHtml, MarkedNumbersStayAlignedAndRowsKeepTheirHeight) {
  OutputDocument document;
  MessageStream messages;
  messages.Attach(document);
  BpProcedure procedure("Generalized Linear Models", document, messages);
  BpPivotTable& t = procedure.PivotTable("Marks", "Marks");
  BpDimension& rows = t.Dimension("Parameter", BpPlace::Row);
  BpDimension& cols = t.Dimension("Statistics", BpPlace::Column);
  BpCategory& b = cols.Category("B");
  BpCategory& se = cols.Category("Std. Error");
  BpCategory& plain = rows.Category(BpString::Verbatim("plain"));
  BpCategory& one = rows.Category(BpString::Verbatim("one"));
  BpCategory& two = rows.Category(BpString::Verbatim("two"));
  for (BpCategory* r : {&plain, &one, &two}) {
    r->Cell(b, BpNumber(1.5, BpProcedure::Coefficient()));
    r->Cell(se, BpNumber(0.25, BpProcedure::CoefficientSE()));
  }
  one.CellNote(b, BpString::Verbatim("first"));
  two.CellNote(b, BpString::Verbatim("first"));
  two.CellNote(b, BpString::Verbatim("second"));
  const std::string html = Html(document);
  // Column B: a slot of three characters ("a,b") on every number; the
  // standard errors have no marks and no slot.
  for (const std::string& row : {
           std::string("<tr><th>plain</th><td class=\"num\">1.500<sup class=\"mk\" style=\"width:3ch\"></sup></td>"
                       "<td class=\"num\">0.250</td></tr>"),
           std::string("<tr><th>one</th><td class=\"num\">1.500<sup class=\"mk\" style=\"width:3ch\">a</sup></td>"
                       "<td class=\"num\">0.250</td></tr>"),
           std::string("<tr><th>two</th><td class=\"num\">1.500<sup class=\"mk\" style=\"width:3ch\">a,b</sup>"
                       "</td><td class=\"num\">0.250</td></tr>"),
       }) {
    EXPECT_NE(html.find(row), std::string::npos) << row << "\n" << html;
  }
  // Markers are shifted up without taking part in the line's height, and a
  // slot is a fixed-width box of its own, its text from the left.
  EXPECT_NE(html.find("sup{font-size:.75em;line-height:0;position:relative;top:-.5em;vertical-align:baseline}"),
            std::string::npos);
  EXPECT_NE(html.find("sup.mk{display:inline-block;text-align:left;"), std::string::npos);
  EXPECT_EQ(html.find("vertical-align:super"), std::string::npos);
}

} // namespace
