// Model Information, the notes and the Case Processing Summary, from parsed
// commands and their converted settings.
#include <gtest/gtest.h>

#include "KVLParseFixture.h"
#include "frontend/command/KVLSettingsConversion.h"
#include "frontend/tables/KVLTableCaseProcessing.h"
#include "frontend/tables/KVLTableModelInformation.h"
#include "frontend/tables/KVLTableNotes.h"
#include "tables_fixture.h"

namespace {

using tabletest::JTable;
using tabletest::Output;
using Json = nlohmann::json;
using Paths = std::vector<JTable::Path>;
using Texts = std::vector<std::string>;

// A parsed command with its settings (record column = data-source index).
struct Command {
  kvltest::ParseResult fParse;
  MCStopProcessor fStop;
  QVR::QVRSettings fSettings;
  // The default host context is used unless a test supplies one, for example with a weight
  // variable.
  explicit Command(std::string_view text, const KVLHostContext& host = {}) : fParse(kvltest::Parse(text, host)) {
    EXPECT_TRUE(fParse.fbOk) << text << "\n" << kvltest::Describe(fParse.fvMessages);
    if (fParse.fbOk) {
      // The identity mapping makes record column i data-source column i. fStop is passed to the
      // conversion.
      EXPECT_TRUE(KVLSettingsConversion::FillSettings(*fParse.fpSpecs, [](int i) { return i; }, &fStop, fSettings));
    }
  }
  const KVLValidSpecs& Specs() const { return *fParse.fpSpecs; }
};

// A fresh Output each call, so the Table lookup finds exactly one ModelInformation table.
JTable ModelInformation(const Command& c) {
  Output out;
  EXPECT_NE(KVLTableModelInformation::Make(out.fProcedure, c.Specs(), c.fSettings, kvltest::Dictionary()), nullptr);
  return out.Table("ModelInformation");
}

TEST(TablesModelInfo, RowsOfASingleDependentModel) {
  const Command c("KORVEL y BY a WITH x /MODEL a x DISTRIBUTION=NEGBIN(0.5) LINK=LOG OFFSET=off SCALEWEIGHT=sw");
  const JTable t = ModelInformation(c);
  EXPECT_EQ(t.Title(), "Model Information");
  // Only rows that apply appear. The single column has an empty label path.
  EXPECT_EQ(t.Rows(), (Paths{{"Dependent Variable"},
                             {"Probability Distribution"},
                             {"Link Function"},
                             {"Offset Variable"},
                             {"Scale Weight Variable"}}));
  EXPECT_EQ(t.Columns(), (Paths{{}}));
  EXPECT_EQ(t.RowCells({"Dependent Variable"}), (Json{"y"}));
  EXPECT_EQ(t.RowCells({"Probability Distribution"}), (Json{"Negative binomial (0.5)"}));
  EXPECT_EQ(t.RowCells({"Link Function"}), (Json{"Log"}));
  EXPECT_EQ(t.RowCells({"Offset Variable"}), (Json{"off"}));
  EXPECT_EQ(t.RowCells({"Scale Weight Variable"}), (Json{"sw"}));
  EXPECT_TRUE(t.Footnotes().empty());
}

TEST(TablesModelInfo, EventsWithFixedTrialsAndAFixedOffset) {
  // "OF 10" gives constant trials, shown as a number. Without DISTRIBUTION, events and trials show
  // as binomial with logit. A fixed offset shows as a number in an "Offset" row, not the "Offset
  // Variable" row.
  const Command c("KORVEL ev OF 10 WITH x /MODEL x OFFSET=1.5");
  const JTable t = ModelInformation(c);
  EXPECT_EQ(t.Rows(), (Paths{{"Events Variable"},
                             {"Number of Trials"},
                             {"Probability Distribution"},
                             {"Link Function"},
                             {"Offset"}}));
  EXPECT_EQ(t.RowCells({"Number of Trials"}), (Json{10.0}));
  EXPECT_EQ(t.RowCells({"Probability Distribution"}), (Json{"Binomial"}));
  EXPECT_EQ(t.RowCells({"Link Function"}), (Json{"Logit"}));
  EXPECT_EQ(t.RowCells({"Offset"}), (Json{1.5}));
}

TEST(TablesModelInfo, OrdinalDependentNamesTheOrderOfItsCategories) {
  const Command c("KORVEL y (ORDER=DESCENDING) BY a /MODEL a DISTRIBUTION=MULTINOMIAL LINK=CUMPROBIT");
  const JTable t = ModelInformation(c);
  EXPECT_EQ(t.RowCells({"Probability Distribution"}), (Json{"Multinomial"}));
  EXPECT_EQ(t.RowCells({"Link Function"}), (Json{"Cumulative probit"}));
  EXPECT_EQ(t.RowNotes({"Dependent Variable"}), (Texts{"Cumulative link function in order descending order ..."}));
}

TEST(TablesModelInfo, RepeatedMeasuresRows) {
  const Command c("KORVEL y BY a /MODEL a /REPEATED SUBJECT=id WITHINSUBJECT=time CORRTYPE=AR(1)");
  const JTable t = ModelInformation(c);
  // Subject and within-subject rows take a second label, "1".
  EXPECT_EQ(t.Rows(), (Paths{{"Dependent Variable"},
                             {"Probability Distribution"},
                             {"Link Function"},
                             {"Subject Effect", "1"},
                             {"Within-Subject Effect", "1"},
                             {"Working Correlation Matrix Structure"}}));
  EXPECT_EQ(t.RowCells({"Subject Effect", "1"}), (Json{"id"}));
  EXPECT_EQ(t.RowCells({"Within-Subject Effect", "1"}), (Json{"time"}));
  EXPECT_EQ(t.RowCells({"Working Correlation Matrix Structure"}), (Json{"AR(1)"}));
  const Command fixed("KORVEL y BY a /MODEL a /REPEATED SUBJECT=id CORRTYPE=FIXED(0.5 0.25 0.5)");
  EXPECT_EQ(ModelInformation(fixed).RowCells({"Working Correlation Matrix Structure"}),
            (Json{"Fixed (0.5, 0.25, 0.5)"}));
}

TEST(TablesModelInfo, SplitRowsAndLinkInformationAreAddedLater) {
  const Command c("KORVEL binary (REFERENCE=FIRST) BY a /MODEL a DISTRIBUTION=BINOMIAL LINK=ODDSPOWER(0)");
  Output out;
  auto info = KVLTableModelInformation::Make(out.fProcedure, c.Specs(), c.fSettings, kvltest::Dictionary());
  ASSERT_NE(info, nullptr);
  std::vector<int> identity;
  for (int i = 0; i < kvltest::Dictionary().ColumnCount(); ++i) identity.push_back(i);
  // The decoding returns the code itself, so the note shows categories by number.
  const KVLColumnLabels labels(kvltest::Dictionary(), identity, [](int, int code) { return OBS::Numeric(code); });
  QVR::QVRSettings split = c.fSettings;
  split.SetDepRefCat(0);
  // The split set around AddSplitRows is named in the note. Clearing it afterwards keeps it from
  // later output.
  out.fProcedure.SetSplit({{"region", "North"}});
  info->AddSplitRows(out.fProcedure, split, labels);
  out.fProcedure.ClearSplit();
  info->AddLinkInformation(out.fProcedure);
  info->AddLinkInformation(out.fProcedure);  // once only
  const JTable t = out.Table("ModelInformation");
  EXPECT_EQ(t.Json().at("split"), nullptr);  // made before the splits: no split layer
  EXPECT_EQ(t.RowCells({"Link Function"}), (Json{"Odds power (0)"}));
  EXPECT_EQ(t.RowNotes({"Dependent Variable"}),
            (Texts{"Response category 1, reference category 0, split region = North"}));
  EXPECT_EQ(t.RowNotes({"Link Function"}), (Texts{"Equivalent to the Logit link function"}));

  // Without a split, the note has no split part. Reference 1 makes 0 the response category.
  Output plain;
  auto unsplit = KVLTableModelInformation::Make(plain.fProcedure, c.Specs(), c.fSettings, kvltest::Dictionary());
  split.SetDepRefCat(1);
  unsplit->AddSplitRows(plain.fProcedure, split, labels);
  EXPECT_EQ(plain.Table("ModelInformation").RowNotes({"Dependent Variable"}),
            (Texts{"Response category 0, reference category 1"}));
}

TEST(TablesModelInfo, EstimatedNegativeBinomialKReplacesMLEWithoutSplitFiles) {
  const Command c("KORVEL count WITH x /MODEL x DISTRIBUTION=NEGBIN(MLE) LINK=LOG");
  std::vector<int> identity(static_cast<size_t>(kvltest::Dictionary().ColumnCount()));
  for (size_t i = 0; i < identity.size(); ++i) identity[i] = static_cast<int>(i);
  const KVLColumnLabels labels(kvltest::Dictionary(), identity, {});
  Output out;
  auto info = KVLTableModelInformation::Make(out.fProcedure, c.Specs(), c.fSettings, kvltest::Dictionary());
  EXPECT_EQ(out.Table("ModelInformation").RowCells({"Probability Distribution"}), (Json{"Negative binomial (MLE)"}));
  // The estimated k, 0.25, replaces "MLE", shown with three decimals.
  info->AddSplitRows(out.fProcedure, c.fSettings, labels, 0.25);
  EXPECT_EQ(out.Table("ModelInformation").RowCells({"Probability Distribution"}), (Json{"Negative binomial (0.250)"}));
  info->AddLinkInformation(out.fProcedure);
  EXPECT_TRUE(out.Table("ModelInformation").RowNotes({"Link Function"}).empty());
}

TEST(TablesModelInfo, NotMadeWithoutModelInfo) {
  // PRINT FIT asks for no model information, so Make returns null and adds no table.
  const Command c("KORVEL y WITH x /MODEL x /PRINT FIT");
  Output out;
  EXPECT_EQ(KVLTableModelInformation::Make(out.fProcedure, c.Specs(), c.fSettings, kvltest::Dictionary()), nullptr);
  EXPECT_TRUE(out.Tables().empty());
}

TEST(TablesModelInfo, NotesOnDataHandlingAndFiles) {
  KVLHostContext host;
  // The host's weight variable gives the rounding note in Weight Handling.
  host.fWeightVar = kvltest::Column("w");
  const Command c("KORVEL count BY a /MODEL a DISTRIBUTION=POISSON /CRITERIA INITIAL='start.csv' "
                  "/MISSING CLASSMISSING=INCLUDE "
                  "/OUTFILE CORB='corb.csv' MODEL='model.xml'",
                  host);
  Output out;
  KVLTableNotes::AddDataHandling(out.fProcedure, c.Specs());
  KVLTableNotes::AddFiles(out.fProcedure, c.Specs());
  const JTable t = out.Table("Notes");
  EXPECT_EQ(t.Rows(), (Paths{{"Initial Values File"},
                             {"Definition of Missing"},
                             {"Cases Used"},
                             {"Weight Handling"},
                             {"Parameter Correlation Matrix File"}}));
  EXPECT_EQ(t.RowCells({"Initial Values File"}), (Json{"start.csv"}));
  EXPECT_EQ(t.RowCells({"Definition of Missing"}), (Json{"User missing included in korvel ..."}));
  EXPECT_EQ(t.RowCells({"Cases Used"}), (Json{"Cases used listwise in korvel ..."}));
  EXPECT_EQ(t.RowCells({"Weight Handling"}), (Json{"Weight values are rounded to the nearest whole numbers"}));
  EXPECT_EQ(t.RowCells({"Parameter Correlation Matrix File"}), (Json{"corb.csv"}));
  // The model file's rows name the files written, after the run (KVLModelFile).

  const Command plain("KORVEL y /PRINT NONE");
  Output none;
  KVLTableNotes::AddDataHandling(none.fProcedure, plain.Specs());
  KVLTableNotes::AddFiles(none.fProcedure, plain.Specs());
  const JTable n = none.Table("Notes");
  EXPECT_EQ(n.Rows(), (Paths{{"Definition of Missing"}, {"Cases Used"}, {"Weight Handling"}}));
  EXPECT_EQ(n.RowCells({"Definition of Missing"}), (Json{"User missing excluded in korvel ..."}));
  EXPECT_EQ(n.RowCells({"Weight Handling"}), (Json{"not applicable"}));
}

TEST(TablesModelInfo, CaseProcessingSummary) {
  KVLHostContext host;
  host.fWeightVar = kvltest::Column("w");
  // The weight variable adds the Unweighted N column.
  const Command weighted("KORVEL y WITH x /MODEL x /PRINT CPS", host);
  Output out;
  out.fProcedure.SetSplit({{"region", "North"}});
  // The counts are weighted included 75, excluded 25, unweighted 30 and 10. Totals are 100, with
  // 75 / 100 giving 75 percent, and 40 unweighted.
  ASSERT_NE(KVLTableCaseProcessing::Make(out.fProcedure, weighted.Specs(), KVLCaseCounts{75, 25, 30, 10}), nullptr);
  const JTable t = out.Table("CaseProcessingSummary");
  EXPECT_EQ(t.Title(), "Case Processing Summary");
  EXPECT_EQ(t.Json().at("split"), (Json{{{"variable", "region"}, {"value", "North"}}}));
  EXPECT_EQ(t.Columns(), (Paths{{"N"}, {"Percent"}, {"Unweighted N"}}));
  EXPECT_EQ(t.Rows(), (Paths{{"Included"}, {"Excluded"}, {"Total"}}));
  EXPECT_EQ(t.RowCells({"Included"}), (Json{75.0, 75.0, 30.0}));
  EXPECT_EQ(t.RowCells({"Total"}), (Json{100.0, 100.0, 40.0}));

  const Command unweighted("KORVEL y WITH x /MODEL x /PRINT CPS");
  Output empty;
  // With all counts zero, the total is 0, and without weighting there is no Unweighted N column.
  KVLTableCaseProcessing::Make(empty.fProcedure, unweighted.Specs(), KVLCaseCounts{});
  const JTable e = empty.Table("CaseProcessingSummary");
  EXPECT_EQ(e.Columns(), (Paths{{"N"}, {"Percent"}}));
  EXPECT_EQ(e.RowCells({"Total"}), (Json{0.0, nullptr}));  // no percentages of nothing
}

} // namespace
