// The pivot-table objects: cell addressing, combinations of several
// dimensions, footnote numbering, number formats, data texts, notes and the
// document order.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>

#include "host/math/MCMV.h"
#include "host/procedure/output/RenderedTable.h"
#include "host/procedure/data/VEXA_DataSource.h"
#include "output_fixture.h"

namespace {

// Keeps only each label's text so that a path or header can be compared with a plain list of
// strings.
std::vector<std::string> Texts(const std::vector<RenderedLabel>& labels) {
  std::vector<std::string> out;
  for (const RenderedLabel& l : labels) out.push_back(l.fText);
  return out;
}

using Strings = std::vector<std::string>;

// fDocument and fMessages are declared before fProcedure, so both exist when the initializer list
// passes them in. The document is attached to the stream in the constructor body.
class PivotTableTest : public ::testing::Test {
 protected:
  PivotTableTest() : fProcedure("Generalized Linear Models", fDocument, fMessages) { fMessages.Attach(fDocument); }
  OutputDocument fDocument;
  MessageStream fMessages;
  BpProcedure fProcedure;
};

// A cell needs exactly one category from each dimension of its own table. A refused call stores
// nothing, which is why the cell list is still empty after the refusals.
TEST_F(PivotTableTest, CellsNeedOneCategoryOfEachDimension) {
  BpPivotTable& t = fProcedure.PivotTable("T", "T");
  BpDimension& rows = t.Dimension("Rows", BpPlace::Row);
  BpDimension& cols = t.Dimension("Columns", BpPlace::Column);
  BpCategory& r1 = rows.Category("r1");
  BpCategory& r2 = rows.Group("g").Category("r2");
  BpCategory& c1 = cols.Category("c1");
  BpPivotTable& other = fProcedure.PivotTable("U", "U");
  BpCategory& foreign = other.Dimension("Columns", BpPlace::Column).Category("c1");

  const BpNumber one(1, BpProcedure::Count());
  EXPECT_FALSE(r1.Cell(one));          // no column
  EXPECT_FALSE(r1.Cell(r2, one));      // two of one dimension
  EXPECT_FALSE(r1.Cell(foreign, one)); // another table's category
  // A null entry in the list of categories is refused in the same way as a missing column.
  EXPECT_FALSE(r1.Cell({&c1, nullptr}, one));
  EXPECT_FALSE(r1.CellNote(r2, "note"));
  EXPECT_TRUE(t.GetCells().empty());
  EXPECT_TRUE(c1.Cell(r2, one));                               // any order
  EXPECT_TRUE(r2.Cell(c1, BpNumber(2, BpProcedure::Count()))); // replaces
  ASSERT_EQ(t.GetCells().size(), 1u);
  // A null dictionary is passed, so the labels are laid out as written.
  const RenderedTable laid = LayOutTable(t, nullptr);
  ASSERT_EQ(laid.fvRows.size(), 2u);
  EXPECT_EQ(Texts(laid.fvRows[1].fPath.Flat()), (Strings{"g", "r2"}));
  EXPECT_EQ(laid.fvRows[1].fvCells[0].fValue, 2.0);
  // r1 has no cells but still gets a row, because a table with one row dimension shows every
  // category. The next test shows that several dimensions behave differently.
  EXPECT_EQ(laid.fvRows[0].fvCells[0].fKind, RenderedCell::Kind::Empty); // one dimension: every category shows
}

TEST_F(PivotTableTest, SeveralDimensionsShowOnlyCombinationsThatHoldCells) {
  BpPivotTable& t = fProcedure.PivotTable("T", "T");
  BpDimension& a = t.Dimension(BpString::Verbatim("A"), BpPlace::Row);
  BpDimension& b = t.Dimension(BpString::Verbatim("B"), BpPlace::Row);
  BpDimension& layer = t.Dimension(BpString::Verbatim("L"), BpPlace::Layer);
  BpCategory& v = t.Dimension("Statistics", BpPlace::Column).Category("Value");
  BpCategory& a1 = a.Category(BpString::Verbatim("a1"));
  BpCategory& a2 = a.Category(BpString::Verbatim("a2"));
  BpCategory& b1 = b.Category(BpString::Verbatim("b1"));
  BpCategory& b2 = b.Category(BpString::Verbatim("b2"));
  BpCategory& l1 = layer.Category(BpString::Verbatim("l1"));
  // Set out of order; shown in category order, layer outermost.
  ASSERT_TRUE(a2.Cell({&b1, &l1, &v}, BpNumber(3, BpProcedure::Count())));
  // A note alone is enough for its combination to be shown. Its row appears with an Empty cell
  // that carries footnote 0.
  ASSERT_TRUE(a1.CellNote({&b2, &l1, &v}, "only a note"));
  ASSERT_TRUE(a1.Cell({&b1, &l1, &v}, BpNumber(1, BpProcedure::Count())));
  const RenderedTable laid = LayOutTable(t, nullptr);
  // Of the four combinations of a and b, only a2 with b2 holds nothing, so it is left out and
  // three rows remain.
  ASSERT_EQ(laid.fvRows.size(), 3u);
  EXPECT_EQ(Texts(laid.fvRows[0].fPath.Flat()), (Strings{"l1", "a1", "b1"}));
  EXPECT_EQ(Texts(laid.fvRows[1].fPath.Flat()), (Strings{"l1", "a1", "b2"}));
  EXPECT_EQ(Texts(laid.fvRows[2].fPath.Flat()), (Strings{"l1", "a2", "b1"}));
  EXPECT_EQ(laid.fvRows[1].fvCells[0].fKind, RenderedCell::Kind::Empty);
  EXPECT_EQ(laid.fvRows[1].fvCells[0].fvNotes, (std::vector<int>{0}));
  // There is one stub column for each dimension shown down the side, the layer included and
  // outermost, so the first header is "L".
  EXPECT_EQ(laid.fNStubColumns, 3);
  ASSERT_EQ(laid.fvStubHeaders.size(), 3u);
  EXPECT_EQ(laid.fvStubHeaders[0].fText, "L");
}

TEST_F(PivotTableTest, FootnotesAreSharedAndNumberedInReadingOrder) {
  BpPivotTable& t = fProcedure.PivotTable("T", "T");
  BpDimension& rows = t.Dimension("Rows", BpPlace::Row);
  BpDimension& cols = t.Dimension("Columns", BpPlace::Column);
  cols.Note("on the dimension");
  BpGroup& g = cols.Group("group");
  g.Note("on the group");
  BpCategory& c1 = g.Category("c1");
  BpCategory& c2 = cols.Category("c2");
  c2.Note("on c2");
  BpCategory& r1 = rows.Category("r1");
  BpCategory& r2 = rows.Category("r2");
  r2.Note("on a cell"); // the same text as a cell's note below: one footnote
  r1.CellNote(c2, "on a cell");
  r1.CellNote(c1, "first cell note");
  r2.CellNote(c1, "Parameter is redundant");
  r2.CellNote(c2, "Parameter is redundant");
  t.Note("on the table");

  const RenderedTable laid = LayOutTable(t, nullptr);
  // Numbers follow reading order: the table and dimension notes on the title, then the column
  // headers, then each row's label followed by its cells. r1's cells give 4 and 5. r2's label
  // reuses 5 because its text is the same, and both of r2's cells share 6.
  EXPECT_EQ(laid.fvFootnotes, (Strings{"on the table", "on the dimension", "on the group", "on c2", "first cell note",
                                       "on a cell", "Parameter is redundant"}));
  EXPECT_EQ(laid.fvTitleNotes, (std::vector<int>{0, 1}));
  EXPECT_EQ(laid.fvColumns[0].Flat()[0].fvNotes, (std::vector<int>{2}));
  EXPECT_EQ(laid.fvColumns[1].Flat()[0].fvNotes, (std::vector<int>{3}));
  EXPECT_EQ(laid.fvRows[1].fPath.Flat()[0].fvNotes, (std::vector<int>{5}));
  EXPECT_EQ(laid.fvRows[1].fvCells[0].fvNotes, (std::vector<int>{6}));
  EXPECT_EQ(laid.fvRows[1].fvCells[1].fvNotes, (std::vector<int>{6}));
  // Markers count in base 26 with no zero digit. 0 to 25 give a to z, 26 gives aa, and 26 + 676 =
  // 702 gives aaa.
  EXPECT_EQ(FootnoteMarker(0), "a");
  EXPECT_EQ(FootnoteMarker(25), "z");
  EXPECT_EQ(FootnoteMarker(26), "aa");
  EXPECT_EQ(FootnoteMarker(27), "ab");
  EXPECT_EQ(FootnoteMarker(26 + 26 * 26), "aaa");
}

TEST(BpFormatSpec, DisplayTexts) {
  struct Case {
    BpFormatSpec fFormat;
    double fValue;
    const char* fExpected;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // The cases cover these rules: a missing value shows as empty, a significance below 0.001 (zero
  // included) shows as "<0.001", a whole count shows no decimals while 12.5 shows three, and
  // Variable uses the width and decimals it is given, so 17.6 with 0 decimals becomes "18".
  const Case cases[] = {
      {BpProcedure::Coefficient(), 1.2345, "1.234"}, // 1.2345 is stored just below the half
      {BpProcedure::Coefficient(), 1.2355, "1.236"},
      {BpProcedure::Coefficient(), -0.0004, "-4.000E-04"}, // never a vanished "-0.000"
      {BpProcedure::Coefficient(), -0.0, "0.000"},
      {BpProcedure::Coefficient(), 2e15, "2.000E+15"},
      {BpProcedure::Coefficient(), MCMV::gMissingValue, ""},
      {BpProcedure::Coefficient(), nan, "NaN"},
      {BpProcedure::Coefficient(), -inf, "-Inf"},
      {BpProcedure::Mean(), 2.5, "2.5000"},
      {BpProcedure::Percent(), 95.238, "95.2%"},
      {BpProcedure::Significance(), 0.04999, "0.050"},
      {BpProcedure::Significance(), 0.0004999, "<0.001"},
      {BpProcedure::Significance(), 0.0, "<0.001"},
      {BpProcedure::Significance(), 1.0, "1.000"},
      {BpProcedure::Count(), 42, "42"},
      {BpProcedure::Count(), -3, "-3"},
      {BpProcedure::Count(), 12.5, "12.500"},
      {BpProcedure::CountOrCoefficent(), 1, "1"},
      {BpProcedure::CountOrCoefficent(), 1.0 / 3.0, "0.333"},
      {BpProcedure::SigDigit(), 0.05, "0.05"},
      {BpProcedure::SigDigit(), 0.012345, "0.0123"},
      {BpProcedure::SigDigit(), 123456, "1.23E+05"},
      {BpProcedure::Variable({VEXA_FormatType::F, 8, 0}), 17.6, "18"},
      {BpProcedure::Variable({VEXA_FormatType::F, 8, 2}), 17.6, "17.60"},
  };
  // Streaming the value names the failing case in the test output.
  for (const Case& c : cases) EXPECT_EQ(c.fFormat.Format(c.fValue), c.fExpected) << c.fValue;
}

TEST(BpCellText, VariablesAndDataValuesShowNamesLabelsOrBoth) {
  VEXA_DataSource data;
  VEXA_Variable& region = *data.GetVariable(data.MakeVariable("region", VEXA_VarType::Numeric));
  region.SetLabel("Sales region");
  VEXA_ValueLabelMap labels;
  labels.AddPair(OBS::Numeric(1), "North");
  ASSERT_TRUE(region.SetValueLabels(labels));

  // A variable shows its label by default, its name with Name, and "label (name)" with Both. With
  // no label, Both falls back to the name alone.
  EXPECT_EQ(BpVariable(region).Resolve(nullptr).fText, "Sales region");
  EXPECT_EQ(BpVariable(region, BpShow::Name).Resolve(nullptr).fText, "region");
  EXPECT_EQ(BpVariable(region, BpShow::Both).Resolve(nullptr).fText, "Sales region (region)");
  EXPECT_EQ(BpVariable("x", "", BpShow::Both).Resolve(nullptr).fText, "x");
  // Data values follow the same rule through the variable's value labels. 2.5 has no label, so it
  // shows as a number. BpSplitValue::Of likewise takes the label if there is one and the number
  // otherwise.
  EXPECT_EQ(BpDataValue(OBS::Numeric(1), &region).Resolve(nullptr).fText, "North");
  EXPECT_EQ(BpDataValue(OBS::Numeric(1), &region, BpShow::Name).Resolve(nullptr).fText, "1");
  EXPECT_EQ(BpDataValue(OBS::Numeric(1), &region, BpShow::Both).Resolve(nullptr).fText, "North (1)");
  EXPECT_EQ(BpDataValue(OBS::Numeric(2.5), &region).Resolve(nullptr).fText, "2.5");
  EXPECT_EQ(BpDataValue(OBS(), nullptr).Resolve(nullptr).fText, "");
  EXPECT_EQ(BpSplitValue::Of(region, OBS::Numeric(1)), (BpSplitValue{"region", "North"}));
  EXPECT_EQ(BpSplitValue::Of(region, OBS::Numeric(3)), (BpSplitValue{"region", "3"}));

  // A replicated text is an independent copy that resolves the same.
  const BpNumber n(0.5, BpProcedure::Proportion());
  // The copy lives apart from n and still formats as a number with the Proportion format.
  const std::unique_ptr<BpCellText> copy = n.Replicate();
  EXPECT_EQ(copy->Resolve(nullptr).fText, "0.500");
  EXPECT_TRUE(copy->Resolve(nullptr).fbNumeric);
  // Keys are translated; verbatim texts and arguments are not.
  FacSTDictionary dictionary;
  dictionary.SetProcedure("KORVEL");
  // A keyed text is replaced by the dictionary's text. An argument substituted into ^1 is not
  // translated, even when it matches a key.
  EXPECT_EQ(BpString("data order ...").Text(&dictionary),
            "data order (the order in which the categories occur in the data)");
  EXPECT_EQ(BpString::Verbatim("data order ...").Text(&dictionary), "data order ...");
  EXPECT_EQ(BpString("in ^1", {"data order ..."}).Text(&dictionary), "in data order ...");
}

TEST_F(PivotTableTest, NotesTableCollectsEntriesWhereFirstIssued) {
  // The notes table is created at the first AddNotes call, so it comes before the table made next.
  // The later AddNotesWithGroup calls add rows to that same notes table.
  fProcedure.AddNotes(
      {{"Definition of Missing", "User missing excluded in korvel ..."}, {"Weight Handling", "not applicable"}});
  BpPivotTable& table = fProcedure.PivotTable("ModelInformation", "Model Information");
  fProcedure.AddNotesWithGroup("Files", {{"Model File", BpString::Verbatim("/tmp/m.xml")}});
  fProcedure.AddNotesWithGroup("Files", {{"Parameter File", BpString::Verbatim("/tmp/p.xml")}});
  const auto& items = fDocument.GetItems();
  ASSERT_EQ(items.size(), 3u); // title, notes, model information
  EXPECT_EQ(items[0].fKind, OutputItemKind::Title);
  ASSERT_EQ(items[1].fKind, OutputItemKind::Table);
  EXPECT_EQ(items[2].fpTable.get(), &table);
  FacSTDictionary dictionary;
  dictionary.SetProcedure("KORVEL");
  const RenderedTable notes = LayOutTable(*items[1].fpTable, &dictionary);
  EXPECT_EQ(notes.fId, "Notes");
  // Two plain rows, then two under the "Files" group, which shows as the first part of each of
  // their paths.
  ASSERT_EQ(notes.fvRows.size(), 4u);
  EXPECT_EQ(Texts(notes.fvRows[0].fPath.Flat()), (Strings{"Definition of Missing"}));
  // The entry's key text is translated through the dictionary passed to LayOutTable.
  EXPECT_EQ(notes.fvRows[0].fvCells[0].fText, "User-defined missing values are treated as missing.");
  EXPECT_EQ(Texts(notes.fvRows[3].fPath.Flat()), (Strings{"Files", "Parameter File"}));
  EXPECT_EQ(notes.fvRows[3].fvCells[0].fText, "/tmp/p.xml");
  ASSERT_EQ(notes.fvColumns.size(), 1u);
  // The notes table has a single column with no header label.
  EXPECT_TRUE(notes.fvColumns[0].Flat().empty());
}

TEST_F(PivotTableTest, DocumentKeepsOrderOfTablesHeadingsAndMessages) {
  BpPivotTable& first = fProcedure.PivotTable("First", "First");
  fMessages.Message(MessageLevel::Warning, "between");
  BpHeading& heading = fProcedure.Heading("Estimated Marginal Means");
  BpHeading& inner = heading.Heading("Inner");
  BpPivotTable& second = inner.PivotTable("Second", "Second");
  // A destroyed table stays among the document's items and reports IsDestroyed.
  second.Destroy();
  const auto& items = fDocument.GetItems();
  ASSERT_EQ(items.size(), 6u);
  EXPECT_EQ(items[1].fpTable.get(), &first);
  EXPECT_EQ(items[2].fMessage, "between");
  // Headings nest: the outer one is at depth 1, the inner at depth 2. The table keeps both
  // enclosing headings, innermost last.
  EXPECT_EQ(items[3].fDepth, 1);
  EXPECT_EQ(items[4].fDepth, 2);
  EXPECT_EQ(items[5].fpTable.get(), &second);
  EXPECT_TRUE(second.IsDestroyed());
  ASSERT_EQ(second.GetHeadings().size(), 2u);
  EXPECT_EQ(second.GetHeadings()[1].GetKey(), "Inner");
  EXPECT_TRUE(first.GetHeadings().empty());
}

} // namespace
