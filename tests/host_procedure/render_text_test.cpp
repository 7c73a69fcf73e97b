// The text rendering: aligned tables with their headers, footnote markers and
// footnotes, split lines, and the document around them.
#include <gtest/gtest.h>

#include <sstream>

#include "host/procedure/output/RenderText.h"
#include "output_fixture.h"

namespace {

// Lays the table out with the catalogue that looks up its strings, then renders that layout to
// text. Each test compares the whole string, so any change in padding, rules or footnote lettering
// fails it.
std::string Text(const BpPivotTable& table, const ITextCatalogue* catalogue) {
  return RenderTableText(LayOutTable(table, catalogue));
}

// Each test gets a fresh dictionary, document and message stream, and a procedure built on top of
// them.
class RenderTextTest : public ::testing::Test {
 protected:
  // Members are constructed in declaration order. fDocument takes the address of fDictionary, and
  // fProcedure takes fDocument and fMessages, so all three are declared before fProcedure.
  // SetProcedure runs only after every member exists.
  RenderTextTest() : fDocument(&fDictionary), fProcedure("Generalized Linear Models", fDocument, fMessages) {
    fDictionary.SetProcedure("KORVEL");
  }
  // Also serves as the text catalogue that the tests pass to Text.
  FacSTDictionary fDictionary;
  OutputDocument fDocument;
  MessageStream fMessages;
  BpProcedure fProcedure;
};

// Footnote letters are given in order of first appearance: a on the title, b and c on cells. A
// marker hangs to the right of its number, so 1.235 and 0.000^b still end in the same column. The
// spanner labels wrap over several lines above a dashed rule, and the repeated row label Parameter
// is printed once. Rows with empty trailing cells stop at their last value.
TEST_F(RenderTextTest, ParameterEstimates) {
  const std::string expected =
      "Parameter Estimates^a\n"
      "=======================================================================================\n"
      "                                                    95% Wald\n"
      "                                                   Confidence\n"
      "                                                    Interval        Hypothesis Test\n"
      "                                                 --------------  ----------------------\n"
      "                                                                       Wald\n"
      "Parameter                       B    Std. Error   Lower   Upper  Chi-Square  df    Sig.\n"
      "---------------------------------------------------------------------------------------\n"
      "Parameter  (Intercept)      1.235         0.314   0.619   1.850      15.444   1  <0.001\n"
      "           [x=1]           -0.500         0.250  -0.990  -0.010       4.000   1   0.045\n"
      "           [x=2]            0.000^b                                           0\n"
      "           z            1.234E-04         0.002  -0.004   0.004       0.004   1   0.951\n"
      "(Scale)                     1.750^c       0.200   1.390   2.200\n"
      "=======================================================================================\n"
      "a. Dependent Variable: y. Model: (Intercept), x, z.\n"
      "b. Parameter is redundant\n"
      "c. Scale based on MLE\n";
  // The fixture builds the table in fProcedure, and the dictionary supplies its wording.
  EXPECT_EQ(Text(output_fixture::ParameterEstimates(fProcedure), &fDictionary), expected);
}

// Two title footnotes are joined as ^a,b, and the cell note on Log Likelihood becomes c. That row
// and the AIC row have no df or Value/df, so they end right after Value.
TEST_F(RenderTextTest, GoodnessOfFitWithFootnotes) {
  const std::string expected =
      "Goodness of Fit^a,b\n"
      "===========================================================\n"
      "Criterion                               Value  df  Value/df\n"
      "-----------------------------------------------------------\n"
      "Deviance                               40.500  36     1.125\n"
      "Scaled Deviance                        40.000  36     1.111\n"
      "Log Likelihood^c                      -74.250\n"
      "Akaike's Information Criterion (AIC)  158.500\n"
      "===========================================================\n"
      "a. Dependent Variable: y. Model: (Intercept), x, z.\n"
      "b. Information criteria are in small-is-better form.\n"
      "c. Full log likelihood function displayed\n";
  EXPECT_EQ(Text(output_fixture::GoodnessOfFit(fProcedure), &fDictionary), expected);
}

// The whole document: procedure title, a blank line, the warning, a blank line, then the tables.
// Each split group is headed by its Split line.
TEST_F(RenderTextTest, WholeDocumentWithMessagesAndSplitLines) {
  output_fixture::Run run;
  output_fixture::BuildRun(run);
  std::ostringstream out;
  TextRenderer().Render(run.fDocument, out);
  const std::string text = out.str();
  const std::string split =
      "Split: region = North, year = 2020\n"
      "Case Processing Summary\n"
      "=====================\n"
      "Cases      N  Percent\n"
      "---------------------\n"
      "Included  40    95.2%\n"
      "Excluded   2     4.8%\n"
      "Total     42   100.0%\n"
      "=====================\n";
  // rfind with position 0 only matches at the start, so this checks that the text begins with the
  // title, the message and the first table's title.
  EXPECT_EQ(text.rfind("Generalized Linear Models\n\n"
                       "Warning: The maximum number of iterations was reached but convergence was not achieved.\n\n"
                       "Parameter Estimates^a\n",
                       0),
            0u);
  // A single blank line separates the last footnote of one table from the next title.
  EXPECT_NE(text.find("c. Scale based on MLE\n\nGoodness of Fit^a,b\n"), std::string::npos);
  // There is a blank line before each split heading, and another after the split's table before
  // the next heading.
  EXPECT_NE(text.find("\n\n" + split + "\nSplit: region = South, year = 2020\n"), std::string::npos);
  // The last group is the South one, with 21 cases in all; nothing follows its closing rule.
  EXPECT_TRUE(text.ends_with("Total     21   100.0%\n=====================\n"));
  EXPECT_EQ(text.back(), '\n');
  // No line anywhere ends in a blank, including rows whose last cells are empty.
  EXPECT_EQ(text.find(" \n"), std::string::npos); // no trailing blanks
}

// Pairwise comparisons: two row dimensions with repeated labels left out,
// two nested column dimensions, a caption, and cells only where a pair exists.
TEST_F(RenderTextTest, NestedRowAndColumnDimensions) {
  BpPivotTable& t = fProcedure.PivotTable("PairwiseComparisons", "Pairwise Comparisons");
  // ^1 is replaced by the first argument, so the stub header reads "(I) dose".
  BpDimension& i = t.Dimension(BpString("(I) ^1", {"dose"}), BpPlace::Row);
  BpDimension& j = t.Dimension(BpString("(J) ^1", {"dose"}), BpPlace::Row);
  // ShowLabel prints the dimension's label "sex" as a spanner over its categories. Statistics has
  // no such call and shows no label line.
  BpDimension& sex = t.Dimension(BpString::Verbatim("sex"), BpPlace::Column).ShowLabel();
  // Added after sex, Statistics nests inside it: each sex category spans its own statistics
  // columns.
  BpDimension& stat = t.Dimension("Statistics", BpPlace::Column);
  const char* doses[] = {"low", "mid", "high"};
  std::vector<BpCategory*> is, js;
  for (const char* d : doses) is.push_back(&i.Category(BpString::Verbatim(d)));
  for (const char* d : doses) js.push_back(&j.Category(BpString::Verbatim(d)));
  BpCategory& female = sex.Category(BpString::Verbatim("Zoë"));
  // The tab inside the label comes out as a blank in the rendered header.
  BpCategory& male = sex.Category(BpString::Verbatim("M\tale"));
  BpCategory& diff = stat.Category("Mean Difference (I-J)");
  BpCategory& sig = stat.Category("Sig.");
  // The a == b pairs are skipped, leaving six pairs. For a=0 (low) and b=1 (mid), d = 0.25·(0−1) =
  // −0.25, shown as -0.2500 for female and 0.2500 for male. The male Sig. cell is never set, so
  // that column is dropped and "M ale" spans only Mean Difference.
  for (int a = 0; a < 3; ++a) {
    for (int b = 0; b < 3; ++b) {
      if (a == b) continue;
      const double d = 0.25 * (a - b);
      // Cell reports whether the value was placed; each of these coordinates is new, so each call
      // should succeed.
      EXPECT_TRUE(is[a]->Cell({js[b], &female, &diff}, BpNumber(d, BpProcedure::Mean())));
      EXPECT_TRUE(is[a]->Cell({js[b], &male, &diff}, BpNumber(-d, BpProcedure::Mean())));
      // a + b == 1 holds only for low/mid and mid/low, which get 0.010; the other four pairs get
      // 0.300.
      EXPECT_TRUE(is[a]->Cell({js[b], &female, &sig}, BpNumber(a + b == 1 ? 0.01 : 0.3, BpProcedure::Significance())));
      // Both notes carry the same text, so they share the single letter a.
      if (a + b == 1)
        is[a]->CellNote({js[b], &female, &diff}, BpAnnotation("The mean difference is significant at the ^1 level.",
                                                              {BpProcedure::SigDigit().Format(0.05)}));
    }
  }
  // The caption is looked up in the catalogue with ^1 set to y. It is printed after the closing
  // rule and before the footnotes.
  t.Caption(BpString("Pairwise comparisons of emmeans based on the original...^1", {"y"}));
  // Where consecutive rows share an (I) category, its label is printed only on the first of them.
  const std::string expected =
      "Pairwise Comparisons\n"
      "=================================================\n"
      "                                 sex\n"
      "                    -----------------------------\n"
      "                           Zo\u00eb              M ale\n"
      "                    -----------------  ----------\n"
      "                        Mean                 Mean\n"
      "                    Difference         Difference\n"
      "(I) dose  (J) dose     (I-J)     Sig.       (I-J)\n"
      "-------------------------------------------------\n"
      "low       mid        -0.2500^a  0.010      0.2500\n"
      "          high       -0.5000    0.300      0.5000\n"
      "mid       low         0.2500^a  0.010     -0.2500\n"
      "          high       -0.2500    0.300      0.2500\n"
      "high      low         0.5000    0.300     -0.5000\n"
      "          mid         0.2500    0.300     -0.2500\n"
      "=================================================\n"
      "Pairwise comparisons of estimated marginal means based on the original scale of dependent variable y\n"
      "a. The mean difference is significant at the 0.05 level.\n";
  EXPECT_EQ(Text(t, &fDictionary), expected);
}

// With no row dimension the stub is empty and each line starts with padding. MinDataColumnWidth(6)
// widens both columns to 6: "    df" + 2 blanks + "  Sig." gives 14, the width of the rules.
TEST_F(RenderTextTest, TableWithoutDimensionsAndMinimumColumnWidth) {
  BpPivotTable& t = fProcedure.PivotTable("OmnibusTest", "Omnibus Test");
  BpDimension& cols = t.Dimension("Statistics", BpPlace::Column);
  cols.Category("df").Cell(BpNumber(2, BpProcedure::Count()));
  cols.Category("Sig.").Cell(BpNumber(0.5, BpProcedure::Significance()));
  t.MinDataColumnWidth(6);
  const std::string expected =
      "Omnibus Test\n"
      "==============\n"
      "    df    Sig.\n"
      "--------------\n"
      "     2   0.500\n"
      "==============\n";
  // With a null catalogue the title and category names appear exactly as they were given.
  EXPECT_EQ(Text(t, nullptr), expected);
}

// Labels and values in wide (East Asian) characters and with combining
// marks: columns are padded by display width, so every row's numbers end in
// the same terminal column and the rules are as wide as the rows.
TEST_F(RenderTextTest, WideCharactersKeepTheColumnsAligned) {
  BpPivotTable& t = fProcedure.PivotTable("CategoricalVariableInformation", "Categorical Variable Information");
  BpDimension& rows = t.Dimension("City", BpPlace::Row);
  BpDimension& cols = t.Dimension("Statistics", BpPlace::Column);
  BpCategory& n = cols.Category(BpString::Verbatim("\xE4\xBA\xBA\xE6\x95\xB0"));  // 人数: 4 columns
  BpCategory& label = cols.Category("Label");
  const struct {
    const char* fCity;
    double fN;
    const char* fLabel;
  } kRows[] = {
      {"\xE6\x9D\xB1\xE4\xBA\xAC", 12, "\xE9\xA6\x96\xE9\x83\xBD"},  // 東京, 首都
      {"Zu\xCC\x88rich", 345, "x"},                                   // Zürich with a combining diaeresis
      {"\xEC\x84\x9C\xEC\x9A\xB8", 6, "\xEF\xBC\xA1"},                  // 서울, fullwidth Ａ
  };
  for (const auto& r : kRows) {
    BpCategory& row = rows.Category(BpString::Verbatim(r.fCity));
    // Counts print without decimals and are right-aligned in the 4-column 人数 column, so 12 is
    // preceded by two blanks.
    row.Cell(n, BpNumber(r.fN, BpProcedure::Count()));
    row.Cell(label, BpString::Verbatim(r.fLabel));
  }
  // Display widths: 東京 4, Zürich 6, 서울 4 (the stub: 6); 人数 4 (the
  // numbers: 3); 首都 4, Ａ 2, "Label" 5. The line: 6 + 2 + 4 + 2 + 5 = 19.
  const std::string expected =
      "Categorical Variable Information\n"
      "===================\n"
      "City    \xE4\xBA\xBA\xE6\x95\xB0  Label\n"
      "-------------------\n"
      "\xE6\x9D\xB1\xE4\xBA\xAC      12  \xE9\xA6\x96\xE9\x83\xBD\n"
      "Zu\xCC\x88rich   345  x\n"
      "\xEC\x84\x9C\xEC\x9A\xB8       6  \xEF\xBC\xA1\n"
      "===================\n";
  // The combining mark adds no display width, so the Zürich row lines up with the wide-character
  // rows.
  EXPECT_EQ(Text(t, &fDictionary), expected);
}

} // namespace
