// Writing a data set: a write and a read give back every double bit for bit,
// every string, the dictionary (labels, value labels, missing values, levels,
// formats, the data set's label) and appended variables; a write that cannot
// complete leaves no file at all, and an earlier file untouched.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "host/math/MCMV.h"
#include "host/procedure/data/AtomicFileWriter.h"
#include "host/procedure/data/DataSetFile.h"

namespace {

namespace fs = std::filesystem;

// Copies the double's eight bytes into an integer, so -0.0 and 0.0, which compare equal as
// doubles, give different results.
std::uint64_t Bits(double x) {
  std::uint64_t b;
  std::memcpy(&b, &x, sizeof b);
  return b;
}

// Reads in binary mode, so a "\r\n" or a line break inside a quoted field is compared byte for
// byte as written.
std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Each test gets its own fresh directory, so Listing() sees only what that test's own writes left
// behind.
class CsvWrite : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the six X's in place and creates the directory, so the pattern has to be a
    // writable array rather than a string literal.
    char pattern[] = "/tmp/korvel_csv_write_XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    fDir = pattern;
  }
  void TearDown() override {
    ::chmod(fDir.c_str(), 0700);
    // The owner's access to the directory is restored just before this, so removal still works
    // when a test has cut its permissions.
    fs::remove_all(fDir);
  }
  // The names in the test directory (temporaries included, hidden or not).
  std::vector<std::string> Listing() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(fDir)) names.push_back(entry.path().filename().string());
    // Sorted, so the comparison with a literal vector does not depend on the order of directory
    // iteration.
    std::sort(names.begin(), names.end());
    return names;
  }
  // Two rows: a missing number, and a string holding the delimiter. That is enough content for a
  // write to reach its quoting and its empty fields before any failure.
  static std::unique_ptr<IndependentDataStore> Small() {
    auto data = std::make_unique<IndependentDataStore>();
    data->AddNumericColumn("x", {1.5, MCMV::gMissingValue});
    data->AddStringColumn("s", 3, {"a", "b,c"});
    return data;
  }
  // The per-test directory made in SetUp; every output path is built under it.
  std::string fDir;
};

// Every value goes through a write and a read, and the loop compares raw bits. Both zeros, a
// NaN-free random sample and the missing-value marker therefore have to come back exactly.
// Comparing them as doubles would let a sign or last-bit slip through.
TEST_F(CsvWrite, RoundTripKeepsEveryBitStringAndLabel) {
  // Fixed edge cases: both zeros, the smallest subnormal, the ends of the double range, 0.1 and
  // 1/3 (neither exact in binary), and 123456789012345678, which lies above 2^53 and so is not an
  // integer the double holds exactly.
  std::vector<double> numbers = {0.1, -0.0, 0.0, 4.9e-324, DBL_MIN, DBL_MAX, -DBL_MAX / 2, 1e300,
                                 123456789012345678.0, 1.0 / 3.0, MCMV::gMissingValue, 2.5};
  // The fixed seed gives the same 5000 values in every run, so a row number in a failure message
  // points at the same value again.
  std::mt19937_64 random(7);
  while (numbers.size() < 5000) {
    std::uint64_t bits = random();
    double x;
    std::memcpy(&x, &bits, sizeof x);
    // isfinite drops the infinities and NaNs that random bit patterns produce. The marker check
    // keeps the single listed missing value the only one.
    if (std::isfinite(x) && !MCMV::IsMissing(x)) numbers.push_back(x);
  }
  // Each entry tests a quoting case: delimiter, quote, LF, CRLF, empty, edge spaces, non-ASCII
  // bytes, a lone quote, a lone comma, and texts that look like numbers but must stay strings.
  std::vector<std::string> strings = {"plain", "with, comma", "with \"quotes\"", "two\nlines", "cr\r\nlf", "",
                                      " padded ", "007", "Z\xC3\xBCrich", "\"", ",", "1e5"};
  // The padding "filler" is also declared missing below, so most rows of s are user-missing
  // values.
  strings.resize(numbers.size(), "filler");

  IndependentDataStore data;
  ASSERT_EQ(data.AddNumericColumn("x", numbers), 0);
  ASSERT_EQ(data.AddStringColumn("s", 20, strings), 1);
  data.SetLabel("Covariances of Parameter Estimates");
  VEXA_Variable& x = *data.GetVariable(0);
  x.SetLabel("Predicted Value, \"mean\"");
  ASSERT_TRUE(x.SetFormat({VEXA_FormatType::F, 12, 4}));
  ASSERT_TRUE(x.SetWriteFormat({VEXA_FormatType::F, 12, 4}));
  VEXA_ValueLabelMap xLabels;
  // 0.1 is not exact in binary, so its label key has to survive the dictionary bit for bit for the
  // Pairs() comparison to hold.
  xLabels.AddPair(OBS::Numeric(0.1), "a tenth");
  xLabels.AddPair(OBS::Numeric(2.5), "two and a half");
  ASSERT_TRUE(x.SetValueLabels(xLabels));
  VEXA_MissingValues xMissing;
  xMissing.AddDiscrete(OBS::Numeric(1.0 / 3.0));
  // HUGE_VAL is positive infinity, so the dictionary must carry an unbounded upper end. The data's
  // 1e300 falls inside this range.
  ASSERT_TRUE(xMissing.SetRange(1e299, HUGE_VAL));
  ASSERT_TRUE(x.SetMissingValues(xMissing));
  x.SetMeasurementLevel(VEXA_MeasurementLevel::Ordinal);
  VEXA_Variable& s = *data.GetVariable(1);
  VEXA_ValueLabelMap sLabels;
  sLabels.AddPair(OBS::String("007"), "agent");
  ASSERT_TRUE(s.SetValueLabels(sLabels));
  VEXA_MissingValues sMissing;
  sMissing.AddDiscrete(OBS::String("filler"));
  ASSERT_TRUE(s.SetMissingValues(sMissing));

  // A variable appended after the data were made, as a procedure's saved variable is.
  const int saved = data.AddVariable("XBPredicted", VEXA_VarType::Numeric);
  ASSERT_EQ(saved, 2);
  data.GetVariable(saved)->SetLabel("Predicted Value Linear");
  // Only even rows are set (row 4 gets 0.4). The odd rows keep what AddVariable gave them, and
  // both kinds are compared bit for bit below.
  for (long long row = 0; row < data.CaseCount(); row += 2) ASSERT_TRUE(data.SetColumnValue(row, saved, row * 0.1));

  const std::string path = fDir + "/out.csv";
  const FileStatus written = WriteDataSetFile(data, path);
  ASSERT_TRUE(written.Ok()) << written.Error();
  // A successful write leaves the data file and its dictionary and nothing else, so no temporary
  // survives.
  EXPECT_EQ(Listing(), (std::vector<std::string>{"out.csv", "out.json"}));

  const auto back = ReadDataSetFile(path, DictionaryPathBeside(path));
  ASSERT_TRUE(back.Ok()) << back.Error();
  const IndependentDataStore& read = *back.Value();
  ASSERT_EQ(read.ColumnCount(), 3);
  ASSERT_EQ(read.CaseCount(), data.CaseCount());
  // ASSERT stops at the first mismatching row, and the streamed row number names that row instead
  // of flooding the output with thousands of failures.
  for (long long row = 0; row < data.CaseCount(); ++row) {
    ASSERT_EQ(Bits(read.GetNumericValue(row, 0)), Bits(data.GetNumericValue(row, 0))) << row;
    ASSERT_EQ(read.GetStringValue(row, 1), data.GetStringValue(row, 1)) << row;
    ASSERT_EQ(Bits(read.GetNumericValue(row, 2)), Bits(data.GetNumericValue(row, 2))) << row;
  }
  EXPECT_EQ(read.GetLabel(), "Covariances of Parameter Estimates");
  const VEXA_Variable& rx = *read.GetVariable(0);
  EXPECT_EQ(rx.GetLabel(), "Predicted Value, \"mean\"");
  EXPECT_EQ(rx.GetFormat(), (VEXA_Format{VEXA_FormatType::F, 12, 4}));
  EXPECT_EQ(rx.GetMeasurementLevel(), VEXA_MeasurementLevel::Ordinal);
  EXPECT_EQ(rx.GetValueLabels().Pairs(), xLabels.Pairs());
  EXPECT_EQ(rx.GetMissingValues().GetDiscrete(), xMissing.GetDiscrete());
  EXPECT_EQ(rx.GetMissingValues().GetRange(), xMissing.GetRange());
  const VEXA_Variable& rs = *read.GetVariable(1);
  EXPECT_EQ(rs.GetType(), VEXA_VarType::String);
  // The longest string here is 13 bytes ("with \"quotes\""), so the width 20 can only have come
  // back through the dictionary.
  EXPECT_EQ(rs.GetStringWidth(), 20);
  EXPECT_EQ(rs.GetValueLabels().Pairs(), sLabels.Pairs());
  EXPECT_TRUE(rs.IsMissing(OBS::String("filler")));
  EXPECT_EQ(read.GetVariable(2)->GetName().str(), "XBPredicted");
  EXPECT_EQ(read.GetVariable(2)->GetLabel(), "Predicted Value Linear");
}

TEST_F(CsvWrite, TheTextIsPlainCsv) {
  IndependentDataStore data;
  // NAN and the missing marker are both written as empty fields, while -0.0 keeps its sign as
  // "-0".
  data.AddNumericColumn("n", {1, MCMV::gMissingValue, 0.25, -0.0, NAN});
  data.AddStringColumn("s", 8, {"a", "b,c", "say \"x\"", "", "l1\nl2"});
  const std::string path = fDir + "/t.csv";
  ASSERT_TRUE(WriteDataSetFile(data, path).Ok());
  // Trace: the missing value becomes an empty field before the quoted "b,c". Inner quotes are
  // doubled. The empty string is an empty field. The line break stays raw inside its quotes.
  EXPECT_EQ(Slurp(path), "n,s\n1,a\n,\"b,c\"\n0.25,\"say \"\"x\"\"\"\n-0,\n,\"l1\nl2\"\n");

  // One variable: an empty value is written as "" so that no row is a blank line.
  IndependentDataStore one;
  one.AddNumericColumn("y", {MCMV::gMissingValue, 2, MCMV::gMissingValue});
  const std::string onePath = fDir + "/one.csv";
  ASSERT_TRUE(WriteDataSetFile(one, onePath).Ok());
  EXPECT_EQ(Slurp(onePath), "y\n\"\"\n2\n\"\"\n");
  // With "" as the dictionary path the read still succeeds, and the quoted empty field reads back
  // as the missing value.
  const auto back = ReadDataSetFile(onePath, "");
  ASSERT_TRUE(back.Ok()) << back.Error();
  EXPECT_EQ(back.Value()->CaseCount(), 3);
  EXPECT_EQ(back.Value()->GetNumericValue(2, 0), MCMV::gMissingValue);

  // Another delimiter quotes what holds it.
  const std::string semi = fDir + "/semi.csv";
  ASSERT_TRUE(WriteDataSetFile(data, semi, CsvOptions{';'}).Ok());
  // With ';' as the delimiter, "b,c" needs no quotes. The 16 characters are "n;s\n" (4), "1;a\n"
  // (4), ";b,c\n" (5) and the start "0.2" (3).
  EXPECT_EQ(Slurp(semi).substr(0, 16), "n;s\n1;a\n;b,c\n0.2");
}

TEST_F(CsvWrite, DictionaryPathBesideTheData) {
  // Only a final ".csv" in the last component, in any case, is replaced. Any other name, including
  // one that is only ".csv", gets ".json" appended.
  EXPECT_EQ(DictionaryPathBeside("out/data.csv"), "out/data.json");
  EXPECT_EQ(DictionaryPathBeside("DATA.CSV"), "DATA.json");
  EXPECT_EQ(DictionaryPathBeside("data.txt"), "data.txt.json");
  EXPECT_EQ(DictionaryPathBeside("dir.csv/data"), "dir.csv/data.json");
  EXPECT_EQ(DictionaryPathBeside(".csv"), ".csv.json");
}

TEST_F(CsvWrite, AFailedWriteLeavesNoFile) {
  const auto data = Small();

  const std::string noDir = fDir + "/nosuch/out.csv";
  const FileStatus a = WriteDataSetFile(*data, noDir);
  ASSERT_FALSE(a.Ok());
  // The message joins the path with the system's error text in parentheses.
  EXPECT_EQ(a.Error(), noDir + ": cannot write the file (No such file or directory).");

  std::ofstream(fDir + "/plain") << "x";
  const std::string underFile = fDir + "/plain/out.csv";
  // A regular file used as a parent directory gives "Not a directory".
  const FileStatus b = WriteDataSetFile(*data, underFile);
  ASSERT_FALSE(b.Ok());
  EXPECT_EQ(b.Error(), underFile + ": cannot write the file (Not a directory).");

  // The dictionary cannot take its place (a directory has its name): the
  // data file does not appear either, and no temporary is left behind.
  fs::create_directory(fDir + "/blocked.json");
  // Here the data file can be written but the dictionary cannot. The error names the dictionary's
  // path, and the listing shows that neither blocked.csv nor a temporary remains.
  const FileStatus c = WriteDataSetFile(*data, fDir + "/blocked.csv");
  ASSERT_FALSE(c.Ok());
  EXPECT_EQ(c.Error(), fDir + "/blocked.json: cannot write the file (Is a directory).");
  EXPECT_EQ(Listing(), (std::vector<std::string>{"blocked.json", "plain"}));

  // An earlier file of the same name stays as it was.
  std::ofstream(fDir + "/blocked.csv") << "old\n";
  ASSERT_FALSE(WriteDataSetFile(*data, fDir + "/blocked.csv").Ok());
  // The failed write leaves the earlier file's content as it was.
  EXPECT_EQ(Slurp(fDir + "/blocked.csv"), "old\n");
  EXPECT_EQ(Listing(), (std::vector<std::string>{"blocked.csv", "blocked.json", "plain"}));
}

TEST_F(CsvWrite, ADirectoryWithoutWritePermissionIsRefused) {
  // The superuser bypasses the directory's write permission, so the refusal this test expects
  // would not happen.
  if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind the superuser";
  const std::string locked = fDir + "/locked";
  fs::create_directory(locked);
  ::chmod(locked.c_str(), 0500);
  const FileStatus status = WriteDataSetFile(*Small(), locked + "/out.csv");
  ::chmod(locked.c_str(), 0700);
  // Permissions are restored before the first ASSERT, because a failed ASSERT leaves the test at
  // once.
  ASSERT_FALSE(status.Ok());
  EXPECT_EQ(status.Error(), locked + "/out.csv: cannot write the file (Permission denied).");
  // Not even a temporary was created inside the locked directory.
  EXPECT_TRUE(fs::is_empty(locked));
}

TEST_F(CsvWrite, AtomicWriterRemovesAnUncommittedTemporary) {
  const std::string path = fDir + "/part.txt";
  {
    AtomicFileWriter writer;
    ASSERT_TRUE(writer.Open(path).Ok());
    ASSERT_TRUE(writer.Write("half of it"));
    // Finish completes the temporary without renaming it: the temporary exists, the target does
    // not, and destruction without Commit removes it.
    ASSERT_TRUE(writer.Finish().Ok());
    EXPECT_TRUE(fs::exists(writer.TemporaryPath()));
    EXPECT_FALSE(fs::exists(path));
  } // destroyed without Commit
  EXPECT_TRUE(fs::is_empty(fDir));

  AtomicFileWriter writer;
  ASSERT_TRUE(writer.Open(path).Ok());
  // 3 << 20 is 3,145,728 bytes, and the size check confirms every byte reached the committed file.
  ASSERT_TRUE(writer.Write(std::string(3 << 20, 'z'))); // beyond the buffer: written through
  ASSERT_TRUE(writer.Commit().Ok());
  EXPECT_EQ(fs::file_size(path), static_cast<std::uintmax_t>(3 << 20));
  EXPECT_EQ(Listing(), (std::vector<std::string>{"part.txt"}));
  struct stat info {};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  // umask cannot be read without being set, so it is set to 0 and restored at once. With a mask of
  // 022, for example, the expected mode is 0644.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  EXPECT_EQ(info.st_mode & 0777, 0666 & ~mask); // the usual permissions, not a temporary's 0600
}

} // namespace
