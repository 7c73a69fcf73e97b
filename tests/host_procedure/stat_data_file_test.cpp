// The data files of statistics packages, written here with ReadStat's own
// writer: each variable's type, width, label, value labels, user-missing
// values and level reach the dictionary where the format carries them; a
// dictionary file overrides them entry by entry; a file cut short, corrupt,
// of an unknown version, or with a label set of the other type than its
// variable gives one message naming the file. (.por is read the same way;
// ReadStat's writer of it fails, so no test file of it is made here.)
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include <readstat.h>

#include "host/math/MCMV.h"
#include "host/procedure/data/DataSetFile.h"
#include "host/procedure/data/DictionaryFile.h"
#include "host/procedure/data/StatDataFile.h"
#include "tests/support/stat_file_writer.h"

namespace fs = std::filesystem;
using stattest::StatColumn;
using stattest::StatFile;
using stattest::StatFormat;

namespace {

// A NaN written to the file marks a system-missing number; read back, it becomes
// MCMV::gMissingValue.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

class StatDataFileTest : public ::testing::Test {
 protected:
  // The directory is named from the test name and the process id, so concurrent runs do not share
  // files. It is cleared first in case an earlier run left it behind.
  void SetUp() override {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string("korvel_stat_") + info->name() + "_" + std::to_string(::getpid());
    // A '/' in the test name would otherwise split the name into nested directories.
    for (char& c : name) c = c == '/' ? '_' : c;
    fDir = fs::temp_directory_path() / name;
    fs::remove_all(fDir);
    fs::create_directories(fDir);
  }
  void TearDown() override { fs::remove_all(fDir); }
  std::string Path(const std::string& name) const { return (fDir / name).string(); }
  // The temporary stream is flushed and closed at the end of the statement, so the file is
  // complete before its path is returned. Binary mode keeps the bytes exactly as given.
  std::string WriteText(const std::string& name, const std::string& text) const {
    std::ofstream(Path(name), std::ios::binary) << text;
    return Path(name);
  }
  // Reads the whole file, byte for byte, into a string.
  static std::string Bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  fs::path fDir;
};

// What a format carries besides names, types, values and variable labels.
struct FormatCase {
  StatFormat fFormat;
  std::string fExtension;
  // Each flag tells whether the format stores that item; the test checks the item only when its
  // flag is set.
  bool fbValueLabels;
  bool fbMissing;
  bool fbMeasure;
  std::string fNumberFormat; // a fixed format in the package's own spelling
};

// Four cases: an id, a labelled group with a user-missing code, a score with
// a missing range, a name.
StatFile Survey(const FormatCase& f) {
  StatFile file;
  // The file label is checked against data.GetLabel() after reading.
  file.fLabel = "Survey 2020";
  // The number format comes in each package's own spelling; every one must read back as width 8
  // with 1 decimal.
  StatColumn id{.fName = "id", .fFormat = f.fNumberFormat, .fvNumbers = {1, 2, 3, 4}};
  // The fourth case has no group value and is read as system-missing.
  StatColumn group{.fName = "group", .fLabel = "Group", .fvNumbers = {1, 2, 9, kNaN}};
  StatColumn score{.fName = "score", .fLabel = "Test score", .fvNumbers = {12.5, 95, 7.25, 3}};
  // The third value is empty and the fourth is non-ASCII; a transport file cannot hold the latter.
  StatColumn name{.fName = "name", .fbString = true, .fWidth = 10, .fLabel = "First name",
                  .fvStrings = {"ann", "bo", "", "clémence"}};
  if (f.fbValueLabels) {
    file.fvLabelSets.push_back({.fName = "grp", .fvNumeric = {{1, "Low"}, {2, "High"}}});
    group.fLabelSet = "grp";
  }
  if (f.fbMissing) {
    // 9 is a discrete missing code, and 90..99 is a range, so 95 is missing while 89 is not.
    group.fvMissingValues = {9};
    score.fMissingRange = std::pair{90.0, 99.0};
  }
  if (f.fbMeasure) {
    group.fMeasure = READSTAT_MEASURE_ORDINAL;
    name.fMeasure = READSTAT_MEASURE_NOMINAL;
  }
  // This order fixes the column indices 0..3 that the reads use.
  file.fvColumns = {id, group, score, name};
  return file;
}

// Tests outside the loop rely on kFormats[0] being .dta and kFormats[1] being .sav.
const std::vector<FormatCase> kFormats{
    {StatFormat::Dta, ".dta", true, false, false, "%8.1f"},
    {StatFormat::Sav, ".sav", true, true, true, "F8.1"},
    {StatFormat::Zsav, ".zsav", true, true, true, "F8.1"},
    {StatFormat::Xpt, ".xpt", false, false, false, "8.1"},
    {StatFormat::Sas7bdat, ".sas7bdat", false, false, false, "8.1"},
};

TEST_F(StatDataFileTest, EachFormatGivesItsValuesAndDictionary) {
  for (const FormatCase& f : kFormats) {
    // Names the failing format in each failure message.
    SCOPED_TRACE(f.fExtension);
    const std::string path = Path("survey" + f.fExtension);
    // WriteStatFile returns an empty string on success and the writer's error otherwise.
    ASSERT_EQ(stattest::WriteStatFile(path, f.fFormat, Survey(f)), "");
    // An empty second argument means no dictionary file is applied.
    const auto read = ReadDataSetFile(path, "");
    ASSERT_TRUE(read.Ok()) << read.Error();
    const IndependentDataStore& data = *read.Value();
    ASSERT_EQ(data.ColumnCount(), 4);
    ASSERT_EQ(data.CaseCount(), 4);
    EXPECT_EQ(data.GetLabel(), "Survey 2020");
    const VEXA_Variable& id = *data.GetVariable(0);
    const VEXA_Variable& group = *data.GetVariable(1);
    const VEXA_Variable& score = *data.GetVariable(2);
    const VEXA_Variable& name = *data.GetVariable(3);
    EXPECT_EQ(id.GetName().str(), "id");
    EXPECT_TRUE(id.IsNumeric());
    EXPECT_EQ(id.GetFormat().fWidth, 8);
    EXPECT_EQ(id.GetFormat().fDecimals, 1);
    EXPECT_EQ(group.GetLabel(), "Group");
    EXPECT_EQ(score.GetLabel(), "Test score");
    // GetNumericValue takes (case, column): case 2 of score is 7.25.
    EXPECT_EQ(data.GetNumericValue(2, 2), 7.25);
    EXPECT_EQ(data.GetNumericValue(3, 1), MCMV::gMissingValue);
    EXPECT_EQ(data.GetNumericValue(2, 1), 9.0); // a user-missing value keeps its value
    EXPECT_FALSE(name.IsNumeric());
    // Only a lower bound on the string width is checked.
    EXPECT_GE(name.GetStringWidth(), 10);
    if (f.fFormat != StatFormat::Xpt) { // a transport file holds ASCII
      EXPECT_EQ(data.GetStringValue(3, 3), "clémence");
    }
    EXPECT_EQ(data.GetStringValue(0, 3), "ann");
    if (f.fbValueLabels) {
      ASSERT_EQ(group.GetValueLabels().Size(), 2);
      ASSERT_NE(group.GetValueLabels().GetLabel(OBS::Numeric(2)), nullptr);
      EXPECT_EQ(*group.GetValueLabels().GetLabel(OBS::Numeric(2)), "High");
    } else {
      EXPECT_EQ(group.GetValueLabels().Size(), 0);
    }
    if (f.fbMissing) {
      EXPECT_TRUE(group.IsMissing(OBS::Numeric(9)));
      EXPECT_FALSE(group.IsMissing(OBS::Numeric(2)));
      // 95 falls inside the missing range 90..99.
      EXPECT_TRUE(score.IsMissing(OBS::Numeric(95)));
      EXPECT_FALSE(score.IsMissing(OBS::Numeric(89)));
    } else {
      EXPECT_TRUE(group.GetMissingValues().IsEmpty());
    }
    if (f.fbMeasure) {
      EXPECT_EQ(group.GetMeasurementLevel(), VEXA_MeasurementLevel::Ordinal);
      EXPECT_EQ(name.GetMeasurementLevel(), VEXA_MeasurementLevel::Nominal);
    }
  }
}

// The format is taken from the extension unless it is named. With the unknown ".data" extension it
// must be named.
TEST_F(StatDataFileTest, TheFormatComesFromTheNameOrIsNamed) {
  const std::string path = Path("survey.dta");
  ASSERT_EQ(stattest::WriteStatFile(path, StatFormat::Dta, Survey(kFormats[0])), "");
  const std::string renamed = Path("survey.data");
  fs::rename(path, renamed);
  const auto named = ReadDataSetFile(renamed, DataFileFormat::Dta, "");
  ASSERT_TRUE(named.Ok()) << named.Error();
  EXPECT_EQ(named.Value()->CaseCount(), 4);
  // Named as the wrong format: the library's reason, naming the file.
  const auto wrong = ReadDataSetFile(renamed, DataFileFormat::Sav, "");
  ASSERT_FALSE(wrong.Ok());
  // The message must begin with the path, followed by the reason in parentheses.
  EXPECT_EQ(wrong.Error().rfind(renamed + ": cannot read the file as a .sav file (", 0), 0u) << wrong.Error();
}

// "GROUP" still matches the variable group, so names are matched without regard to case. Entries
// the dictionary gives replace the file's; those it leaves out keep the file's.
TEST_F(StatDataFileTest, ADictionaryOverridesTheFileEntryByEntry) {
  const std::string path = Path("survey.sav");
  ASSERT_EQ(stattest::WriteStatFile(path, StatFormat::Sav, Survey(kFormats[1])), "");
  const std::string dictionary = WriteText("over.json", R"json({
    "label": "Renamed",
    "variables": [
      {"name": "GROUP", "value_labels": {"1": "Lower", "9": "Refused"}, "missing": {"values": [8]}},
      {"name": "score", "label": "Score (points)", "measure": "ordinal", "width": 6, "decimals": 2},
      {"name": "name", "width": 20}
    ]})json");
  const auto read = ReadDataSetFile(path, dictionary);
  ASSERT_TRUE(read.Ok()) << read.Error();
  const IndependentDataStore& data = *read.Value();
  EXPECT_EQ(data.GetLabel(), "Renamed");
  const VEXA_Variable& group = *data.GetVariable(1);
  EXPECT_EQ(group.GetLabel(), "Group"); // not given: the file's
  EXPECT_EQ(group.GetValueLabels().Size(), 2);
  EXPECT_EQ(*group.GetValueLabels().GetLabel(OBS::Numeric(9)), "Refused");
  // The dictionary's value labels replace the whole set rather than merging with it: 2 lost its
  // label, and the set holds only 1 and 9.
  EXPECT_EQ(group.GetValueLabels().GetLabel(OBS::Numeric(2)), nullptr);
  EXPECT_TRUE(group.IsMissing(OBS::Numeric(8)));
  // The missing values are replaced too: 8 is now missing, and the file's 9 no longer is.
  EXPECT_FALSE(group.IsMissing(OBS::Numeric(9)));
  const VEXA_Variable& score = *data.GetVariable(2);
  EXPECT_EQ(score.GetLabel(), "Score (points)");
  EXPECT_EQ(score.GetMeasurementLevel(), VEXA_MeasurementLevel::Ordinal);
  EXPECT_EQ(score.GetFormat().fWidth, 6);
  EXPECT_EQ(score.GetFormat().fDecimals, 2);
  EXPECT_TRUE(score.IsMissing(OBS::Numeric(95))); // the file's range stays
  EXPECT_EQ(data.GetVariable(3)->GetStringWidth(), 20);

  struct Refusal {
    std::string fDictionary;
    std::string fMessage;
  };
  // Each dictionary fails on its own: a type clash, a width below the longest stored value
  // ("clémence" needs more than 3), and a name the data does not have.
  const std::vector<Refusal> refusals{
      {R"({"variables": [{"name": "score", "type": "string"}]})",
       "variable score: the dictionary declares it a string, but the data file " + path + " holds it as numeric."},
      {R"({"variables": [{"name": "name", "width": 3}]})",
       "variable name: the width 3 is less than the longest value in the data file " + path},
      {R"({"variables": [{"name": "absent"}]})", "variable absent: the data set has no variable of this name."},
  };
  for (const Refusal& r : refusals) {
    // The same file name is rewritten for each refusal.
    const auto refused = ReadDataSetFile(path, WriteText("refuse.json", r.fDictionary));
    ASSERT_FALSE(refused.Ok()) << r.fDictionary;
    // The message only has to contain the expected text, not begin with it.
    EXPECT_NE(refused.Error().find(r.fMessage), std::string::npos) << refused.Error();
  }
}

TEST_F(StatDataFileTest, BadFilesGiveOneMessageNamingTheFile) {
  const std::string dta = Path("good.dta");
  ASSERT_EQ(stattest::WriteStatFile(dta, StatFormat::Dta, Survey(kFormats[0])), "");
  const std::string sav = Path("good.sav");
  ASSERT_EQ(stattest::WriteStatFile(sav, StatFormat::Sav, Survey(kFormats[1])), "");
  const std::string dtaBytes = Bytes(dta);
  const std::string savBytes = Bytes(sav);

  // A label set of whole numbers on a string variable.
  StatFile wrongType = Survey(kFormats[0]);
  // Column 3 is the string variable name; giving it the numeric set grp must be refused on
  // reading.
  wrongType.fvColumns[3].fLabelSet = "grp";
  ASSERT_EQ(stattest::WriteStatFile(Path("wrong.dta"), StatFormat::Dta, wrongType), "");
  // A version the library does not read: the release number in the header.
  std::string version = dtaBytes;
  // The release digits follow the 9-character "<release>" tag; three of them are overwritten to
  // make a release the library does not read.
  const std::size_t release = version.find("<release>");
  ASSERT_NE(release, std::string::npos);
  version.replace(release + 9, 3, "199");
  // A name korvel cannot use.
  StatFile badName = Survey(kFormats[0]);
  badName.fvColumns[0].fName = "_id";

  ASSERT_EQ(stattest::WriteStatFile(Path("badname.dta"), StatFormat::Dta, badName), "");
  struct Case {
    std::string fName;
    std::string fMessage;
  };
  // Two cases are shortened copies of valid files, one is text and one is empty. The last names a
  // file that was never written, so opening it fails.
  const std::vector<Case> cases{
      {WriteText("cut.dta", dtaBytes.substr(0, dtaBytes.size() / 2)), "cannot read the file as a .dta file ("},
      {WriteText("cut.sav", savBytes.substr(0, savBytes.size() - 40)), "cannot read the file as a .sav file ("},
      {WriteText("text.sav", "x,y\n1,2\n"), "cannot read the file as a .sav file ("},
      {WriteText("empty.dta", ""), "cannot read the file as a .dta file ("},
      // (ReadStat reports a .dta release it does not know as an invalid file.)
      {WriteText("version.dta", version), "cannot read the file as a .dta file (Invalid file"},
      {Path("wrong.dta"),
       "variable name: the value labels of its label set grp are for numbers, but the variable is a string "
       "variable."},
      {Path("badname.dta"), "the variable name \"_id\" cannot be used"},
      {Path("none.sas7bdat"), "cannot open the file ("},
  };
  for (const Case& c : cases) {
    const auto read = ReadDataSetFile(c.fName, "");
    ASSERT_FALSE(read.Ok()) << c.fName;
    // Every message begins with the file's name.
    EXPECT_EQ(read.Error().rfind(c.fName, 0), 0u) << read.Error();
    EXPECT_NE(read.Error().find(c.fMessage), std::string::npos) << read.Error();
    // Every message is a single line.
    EXPECT_EQ(read.Error().find('\n'), std::string::npos) << read.Error();
  }
}

// Reading the same bytes from memory must give the same dictionary as reading the file, compared
// as JSON.
TEST_F(StatDataFileTest, BytesInMemoryReadAsTheFile) {
  const std::string path = Path("survey.sav");
  ASSERT_EQ(stattest::WriteStatFile(path, StatFormat::Sav, Survey(kFormats[1])), "");
  const auto fromFile = ReadDataSetFile(path, "");
  const auto fromBytes = ReadStatDataBytes(Bytes(path), path, DataFileFormat::Sav, nullptr);
  ASSERT_TRUE(fromFile.Ok() && fromBytes.Ok());
  EXPECT_EQ(DictionaryJson(fromFile.Value()->Dictionary()), DictionaryJson(fromBytes.Value()->Dictionary()));
  // Case 1 of score is 95, a user-missing value that still keeps its number.
  EXPECT_EQ(fromBytes.Value()->GetNumericValue(1, 2), 95.0);
}

} // namespace
