// The record file of a split group: filled once, read in several passes bit
// for bit, in memory or on disk, sorted by subject keys when asked, and
// removed when it is closed, when its fill fails and when it is destroyed.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "host/math/MCMV.h"
#include "host/math/MCMemoryRecordIter.h"
#include "host/procedure/data/IndependentDataStore.h"
#include "host/procedure/adapter/UADataFileIter.h"
#include "host/procedure/adapter/UAInputAdapter.h"
#include "host/procedure/adapter/UAProcDataSourceIter.h"
#include "host/procedure/adapter/UAVarValidSpecs.h"

namespace fs = std::filesystem;

namespace {

// Written into records, this value must read back with the same bits.
constexpr double kMiss = MCMV::gMissingValue;

// A fresh temporary directory per test, removed afterwards.
class UADataFileTest : public ::testing::TestWithParam<bool> {
 protected:
  // The suite name is included because parameterised test names contain '/', which is replaced
  // below. Column a is categorical and b and c are plain, giving records 3 values wide.
  void SetUp() override {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string("korvel_ua_test_") + info->test_suite_name() + "_" + info->name() + "_" +
                       std::to_string(::getpid());
    for (char& c : name) c = c == '/' ? '_' : c;
    fDir = fs::temp_directory_path() / name;
    fs::remove_all(fDir);
    fs::create_directories(fDir);
    fData.AddNumericColumn("a", {0});
    fData.AddNumericColumn("b", {0});
    fData.AddNumericColumn("c", {0});
    fSpecs.AddVariable(0, UAVarKind::Categorical);
    fSpecs.AddVariable(1);
    fSpecs.AddVariable(2);
  }
  void TearDown() override { fs::remove_all(fDir); }

  // Used to check that a record file exists on disk only while it is in use.
  int FilesInDir() const {
    return static_cast<int>(std::distance(fs::directory_iterator(fDir), fs::directory_iterator()));
  }
  // Memory limit: 0 forces the disk, the default keeps small groups in memory.
  std::size_t Limit() const { return GetParam() ? 0 : UADataFileIter::kDefaultMemoryLimit; }

  // A record file of `records`, filled and opened (null, with the failure
  // reported, when either fails).
  std::unique_ptr<UADataFileIter> OpenedFile(const UAInputAdapter& adapter,
                                             const std::vector<MCCommon::Record>& records) const {
    // The source is local, so FillDataFile must take the records during the call.
    MCCommon::MemoryRecordIter source(records);
    auto file = std::make_unique<UADataFileIter>(adapter, static_cast<long long>(records.size()), fDir, Limit());
    const bool filled = file->FillDataFile(source);
    EXPECT_TRUE(filled);
    // Short-circuit: opening is not tried after a failed fill.
    const bool opened = filled && file->OpenDataFile();
    EXPECT_TRUE(opened);
    return opened ? std::move(file) : nullptr;
  }

  // Column 0 holds category codes 0, 1, 0 and 2; the subject-key test sorts on them.
  std::vector<MCCommon::Record> Records() const {
    // Values whose bits must survive: extremes, a subnormal, -0, the missing value.
    return {MCCommon::Record({0, 0.1, -0.0}), MCCommon::Record({1, DBL_MAX, DBL_TRUE_MIN}),
            MCCommon::Record({0, kMiss, 1.0 / 3.0}), MCCommon::Record({2, -DBL_MIN, 123456789.123456789})};
  }

  fs::path fDir;
  IndependentDataStore fData;
  UAVarValidSpecs fSpecs;
};

// memcmp compares bits, so -0.0 differs from 0.0 here; with == they would be equal.
bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof(double)) == 0; }

// The three values at `values` are the record's, bit for bit.
bool SameRecord(const double* values, const MCCommon::Record& record) {
  for (int c = 0; c < 3; ++c) {
    if (!SameBits(values[c], record[c])) return false;
  }
  return true;
}

// Runs once in memory (the default limit) and once on disk (limit 0).
TEST_P(UADataFileTest, RecordsReadBackBitForBitInEveryPass) {
  UAInputAdapter adapter(fData, fSpecs);
  const std::vector<MCCommon::Record> records = Records();
  MCCommon::MemoryRecordIter source(records);
  UADataFileIter file(adapter, static_cast<long long>(records.size()), fDir, Limit());
  // HasValidCases is already true before the fill, from the record count alone.
  EXPECT_TRUE(file.HasValidCases());
  ASSERT_TRUE(file.FillDataFile(source));
  EXPECT_EQ(file.GetNRecords(), 4);
  EXPECT_FALSE(file.IsDataFileOpen());
  // Only the disk case has a path.
  EXPECT_EQ(!file.GetPath().empty(), GetParam());
  EXPECT_EQ(FilesInDir(), GetParam() ? 1 : 0);
  ASSERT_TRUE(file.OpenDataFile());
  for (int pass = 0; pass < 3; ++pass) {
    // Every pass after the first needs NewPass to rewind.
    if (pass > 0) { ASSERT_TRUE(file.NewPass()); }
    std::size_t n = 0;
    while (file.HasMore()) {
      const MCCommon::Record* r = file.Next();
      ASSERT_NE(r, nullptr);
      ASSERT_LT(n, records.size());
      for (int c = 0; c < 3; ++c) EXPECT_TRUE(SameBits((*r)[c], records[n][c])) << "record " << n << " column " << c;
      ++n;
    }
    EXPECT_EQ(n, records.size());
    // Reading past the end gives null and is not a failure.
    EXPECT_EQ(file.Next(), nullptr);
    EXPECT_EQ(file.GetFailReason(), MCCommon::kFailNone);
  }
  // Closing removes the disk file. After that, opening or starting a new pass fails.
  file.CloseDataFile();
  EXPECT_EQ(FilesInDir(), 0);
  EXPECT_FALSE(file.IsDataFileOpen());
  EXPECT_FALSE(file.HasMore());
  EXPECT_FALSE(file.OpenDataFile());
  EXPECT_FALSE(file.NewPass());
}

// The data passes read runs of records at once: after a single Next (which
// leaves the rest of a read buffer), runs of 2 and then of up to 5 records
// give the remaining records bit for bit, with the end of each record.
TEST_P(UADataFileTest, RunsOfRecordsReadBackBitForBit) {
  UAInputAdapter adapter(fData, fSpecs);
  const std::vector<MCCommon::Record> records = Records();
  const std::unique_ptr<UADataFileIter> opened = OpenedFile(adapter, records);
  ASSERT_NE(opened, nullptr);
  UADataFileIter& file = *opened;
  for (int pass = 0; pass < 2; ++pass) {
    if (pass > 0) { ASSERT_TRUE(file.NewPass()); }
    std::vector<double> values;
    std::vector<std::size_t> ends;
    if (pass == 0) {
      // The first record is read alone and copied in, so the run ends continue from 3.
      const MCCommon::Record* first = file.Next();
      ASSERT_NE(first, nullptr);
      const std::span<const double> v = first->Values();
      values.assign(v.begin(), v.end());
      ends.push_back(values.size());
      // NextRecords appends up to n records' values and their cumulative end offsets and returns
      // how many it read. In pass 0 that is 1 + 2 + 1 = 4 records.
      EXPECT_EQ(file.NextRecords(2, values, ends), 2);
    }
    EXPECT_EQ(file.NextRecords(5, values, ends), pass == 0 ? 1 : 4);
    EXPECT_EQ(file.NextRecords(5, values, ends), 0);
    EXPECT_FALSE(file.HasMore());
    EXPECT_EQ(file.GetFailReason(), MCCommon::kFailNone);
    ASSERT_EQ(ends.size(), records.size());
    ASSERT_EQ(values.size(), 3 * records.size());
    for (std::size_t n = 0; n < records.size(); ++n) {
      // Record n ends after 3·(n+1) values: 3, 6, 9 and 12.
      EXPECT_EQ(ends[n], 3 * (n + 1));
      EXPECT_TRUE(SameRecord(&values[3 * n], records[n])) << "record " << n;
    }
  }
}

// The records in memory read in place, bit for bit, in runs after a Next and
// still readable after the pass moved on; the record file has no records in
// place (−1, nothing read).
TEST_P(UADataFileTest, RunsOfRecordsInPlace) {
  UAInputAdapter adapter(fData, fSpecs);
  const std::vector<MCCommon::Record> records = Records();
  const std::unique_ptr<UADataFileIter> opened = OpenedFile(adapter, records);
  ASSERT_NE(opened, nullptr);
  UADataFileIter& file = *opened;
  const double* values = nullptr;
  int width = -1;
  // On disk there are no records to read in place: the call returns -1, leaves values and width
  // alone, and keeps the position.
  if (GetParam()) {
    EXPECT_EQ(file.NextRecordsInPlace(2, values, width), -1);
    EXPECT_EQ(values, nullptr);
    EXPECT_EQ(width, -1);
    ASSERT_NE(file.Next(), nullptr);  // the position did not move
    // The second Next gives record 1, so the failed call consumed nothing.
    EXPECT_TRUE(SameBits((*file.Next())[1], records[1][1]));
    return;
  }
  for (int pass = 0; pass < 2; ++pass) {
    if (pass > 0) { ASSERT_TRUE(file.NewPass()); }
    ASSERT_NE(file.Next(), nullptr);
    std::vector<const double*> runs;
    std::vector<int64_t> counts;
    // After Next took record 0, runs of 2 give records 1–2 and then 3.
    for (int64_t n = 0; (n = file.NextRecordsInPlace(2, values, width)) > 0;) {
      EXPECT_EQ(width, 3);
      // The pointers are checked only after the pass has ended; they must still point at the
      // records.
      runs.push_back(values);
      counts.push_back(n);
    }
    EXPECT_FALSE(file.HasMore());
    EXPECT_EQ(file.GetFailReason(), MCCommon::kFailNone);
    ASSERT_EQ(counts, (std::vector<int64_t>{2, 1}));
    for (std::size_t r = 0; r < runs.size(); ++r) {
      for (int64_t i = 0; i < counts[r]; ++i) {
        // For example, run r = 1 with i = 0 is record 1 + 2 + 0 = 3.
        const std::size_t record = 1 + 2 * r + static_cast<std::size_t>(i);
        EXPECT_TRUE(SameRecord(runs[r] + 3 * i, records[record])) << record;
      }
    }
  }
}

TEST_P(UADataFileTest, TheFileGoesWhenTheFillFailsOrTheIteratorIsDestroyed) {
  UAInputAdapter adapter(fData, fSpecs);
  {
    MCCommon::MemoryRecordIter source(Records());
    // The source fails while giving record 2: the fill fails, leaves no file, and the file cannot
    // be opened.
    source.FailAtRecord(2);
    UADataFileIter file(adapter, 4, fDir, Limit());
    EXPECT_FALSE(file.FillDataFile(source));
    EXPECT_EQ(FilesInDir(), 0);
    EXPECT_FALSE(file.IsFilled());
    EXPECT_FALSE(file.OpenDataFile());
  }
  {
    std::vector<MCCommon::Record> records = Records();
    // The fifth record has 2 values where the layout needs 3, so the fill fails.
    records.push_back(MCCommon::Record({1, 2}));  // too narrow for the layout
    MCCommon::MemoryRecordIter source(records);
    UADataFileIter file(adapter, 5, fDir, Limit());
    EXPECT_FALSE(file.FillDataFile(source));
    EXPECT_EQ(FilesInDir(), 0);
  }
  {
    MCCommon::MemoryRecordIter source(Records());
    UADataFileIter file(adapter, 4, fDir, Limit());
    ASSERT_TRUE(file.FillDataFile(source));
    ASSERT_TRUE(file.OpenDataFile());
    // The iterator is destroyed while open mid-pass; its file must still be removed.
    file.Next();  // the split's fit stops half-way
  }
  EXPECT_EQ(FilesInDir(), 0);
  {
    MCCommon::MemoryRecordIter source(Records());
    // Limit 0 forces a write into a directory that does not exist.
    UADataFileIter file(adapter, 4, fDir / "no_such_dir", 0);
    EXPECT_FALSE(file.FillDataFile(source));  // nowhere to write
  }
}

TEST_P(UADataFileTest, SubjectKeysSortTheRecordsStably) {
  // Column 0 becomes the subject key. The two key-0 records keep their input order, so -0.0 comes
  // before 1/3.
  ASSERT_TRUE(fSpecs.SetMultRecode({0}));
  UAInputAdapter adapter(fData, fSpecs);
  MCCommon::MemoryRecordIter source(Records());
  UADataFileIter file(adapter, 4, fDir, Limit());
  ASSERT_TRUE(file.FillDataFile(source));
  ASSERT_TRUE(file.OpenDataFile());
  std::vector<std::pair<double, double>> keys;
  while (const MCCommon::Record* r = file.Next()) keys.emplace_back((*r)[0], (*r)[2]);
  const std::vector<std::pair<double, double>> expected = {
      {0, -0.0}, {0, 1.0 / 3.0}, {1, DBL_TRUE_MIN}, {2, 123456789.123456789}};
  EXPECT_EQ(keys, expected);
}

// Fields are tab-separated. Missing values are written as "."; other values must parse back with
// strtod to the same bits.
TEST_P(UADataFileTest, TheTextDumpReadsBackToTheSameDoubles) {
  UAInputAdapter adapter(fData, fSpecs);
  MCCommon::MemoryRecordIter source(Records());
  UADataFileIter file(adapter, 4, fDir, Limit());
  // Dumping fails before any fill.
  EXPECT_FALSE(file.GetTextFile(fDir / "dump.txt"));  // nothing filled yet
  ASSERT_TRUE(file.FillDataFile(source));
  ASSERT_TRUE(file.GetTextFile(fDir / "dump.txt"));
  std::ifstream in(fDir / "dump.txt");
  std::string line;
  const std::vector<MCCommon::Record> records = Records();
  std::size_t n = 0;
  while (std::getline(in, line)) {
    ASSERT_LT(n, records.size());
    std::istringstream fields(line);
    std::string field;
    for (int c = 0; c < 3; ++c) {
      ASSERT_TRUE(std::getline(fields, field, '\t'));
      const double expected = records[n][c];
      if (MCMV::IsMissing(expected)) {
        EXPECT_EQ(field, ".");
      } else {
        EXPECT_TRUE(SameBits(std::strtod(field.c_str(), nullptr), expected)) << field;
      }
    }
    ++n;
  }
  EXPECT_EQ(n, records.size());
  // Dumping fails when the target directory does not exist.
  EXPECT_FALSE(file.GetTextFile(fDir / "no_such_dir" / "dump.txt"));
}

TEST_P(UADataFileTest, ATruncatedFileIsAReadFailure) {
  UAInputAdapter adapter(fData, fSpecs);
  MCCommon::MemoryRecordIter source(Records());
  UADataFileIter file(adapter, 4, fDir, Limit());
  ASSERT_TRUE(file.FillDataFile(source));
  // In memory there is no file to shorten.
  if (!GetParam()) {
    EXPECT_TRUE(file.GetPath().empty());  // records in memory: no file to damage
    return;
  }
  // This keeps 2·3·8 + 4 = 52 bytes: two whole records and part of a third. Even the first Next
  // then fails: the short read gives nothing.
  fs::resize_file(file.GetPath(), 2 * 3 * sizeof(double) + 4);
  ASSERT_TRUE(file.OpenDataFile());
  EXPECT_EQ(file.Next(), nullptr);
  EXPECT_EQ(file.GetFailReason(), MCCommon::kFailCouldNotRead);
  EXPECT_FALSE(file.HasMore());
  // The same through a run of records: nothing of the short read is given.
  ASSERT_TRUE(file.NewPass());
  std::vector<double> values;
  std::vector<std::size_t> ends;
  EXPECT_EQ(file.NextRecords(4, values, ends), 0);
  EXPECT_EQ(file.GetFailReason(), MCCommon::kFailCouldNotRead);
  EXPECT_TRUE(values.empty() && ends.empty());
}

// Split s makes two groups. Case 1 has y missing and gives no record, leaving 2 records per group.
// A record holds y followed by the subject's code.
TEST_P(UADataFileTest, FilledFromTheDataPassOfASplitGroup) {
  IndependentDataStore data;
  data.AddNumericColumn("s", {1, 1, 1, 2, 2});
  data.AddNumericColumn("y", {0.5, kMiss, 2.5, 3.5, 4.5});
  data.AddNumericColumn("subj", {7, 3, 3, 9, 8});
  UAVarValidSpecs specs;
  specs.AddVariable(1);
  const int subj = specs.AddVariable(2, UAVarKind::Categorical);
  ASSERT_TRUE(specs.SetMultRecode({subj}));
  UAInputAdapter adapter(data, specs);
  ASSERT_TRUE(adapter.SetSplitFile({0}));
  UAProcDataSourceIter it(adapter);
  std::vector<std::vector<double>> firstRecords;
  // For each group: NewSplit, then a counting pass that gives n, then NewPass rewinds so the fill
  // reads the same group's records.
  for (int g = 0; g < 2; ++g) {
    ASSERT_TRUE(it.NewSplit());
    const long long n = it.DataPass();
    // Done between the counting pass and the fill, so the written records carry ascending codes:
    // subject 3 is 0 and 7 is 1 in group 1, 8 is 0 and 9 is 1 in group 2.
    adapter.ReorderRecordCats(subj, UACatOrder::Ascending);
    ASSERT_TRUE(it.NewPass());
    UADataFileIter file(adapter, n, fDir, Limit());
    ASSERT_TRUE(file.FillDataFile(it));
    ASSERT_TRUE(file.OpenDataFile());
    while (const MCCommon::Record* r = file.Next()) {
      firstRecords.emplace_back(r->Values().begin(), r->Values().end());
    }
  }
  // Group 1: subjects 7 and 3 (3 first once ordered); group 2: 9 and 8.
  const std::vector<std::vector<double>> expected = {{2.5, 0}, {0.5, 1}, {4.5, 0}, {3.5, 1}};
  EXPECT_EQ(firstRecords, expected);
  // Each group's file is removed when its iterator goes out of scope at the end of the loop body.
  EXPECT_EQ(FilesInDir(), 0);
}

// true runs with limit 0 and is named Disk; false is named Memory.
INSTANTIATE_TEST_SUITE_P(MemoryAndDisk, UADataFileTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Disk" : "Memory"; });

} // namespace
