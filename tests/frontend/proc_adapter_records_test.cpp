// The record layout of a command, the record progress listener and the
// developer listing of the encoded records.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine/ProgressReportVect.h"
#include "engine/design/QVRDesignMatrix.h"
#include "engine/optimizer/QVRReporter.h"
#include "frontend/driver/KVLRecordData.h"
#include "frontend/driver/KVLRecordDump.h"
#include "frontend/command/KVLSettingsConversion.h"
#include "host/procedure/adapter/UADataFileIter.h"
#include "proc_adapter_fixture.h"

namespace {

using kvltest::Column;
using kvltest::FirstPass;
using kvltest::MakeData;
using kvltest::Parse;

// In every case the dependent takes the first record column and a weight the last. Factors and
// subjects are Categorical, and only factor a under CLASSMISSING=INCLUDE accepts user-missing
// values.
TEST(KVLRecordLayout, RolesInRegistrationOrderWithTheirTreatment) {
  struct Case {
    const char* command;
    int weightVar;
    std::vector<int> vexa;         // data-source variable of each record column
    std::vector<UAVarKind> kinds;
    std::vector<bool> userMissingValid;
  };
  using K = UAVarKind;
  // A weightVar of -1 sets no host weight variable.
  const std::vector<Case> cases = {
      {"KORVEL y BY a WITH x /MODEL a x OFFSET=off SCALEWEIGHT=sw /MISSING CLASSMISSING=INCLUDE", Column("w"),
       {Column("y"), Column("a"), Column("x"), Column("off"), Column("sw"), Column("w")},
       {K::Scale, K::Categorical, K::Scale, K::Scale, K::Scale, K::FrequencyWeight},
       {false, true, false, false, false, false}},
      {"KORVEL binary BY a /MODEL a DISTRIBUTION=BINOMIAL", -1, {Column("binary"), Column("a")},
       {K::Categorical, K::Categorical}, {false, false}},
      {"KORVEL binary /MODEL DISTRIBUTION=MULTINOMIAL", -1, {Column("binary")}, {K::Categorical}, {false}},
      {"KORVEL count /MODEL DISTRIBUTION=POISSON", -1, {Column("count")}, {K::Scale}, {false}},
      {"KORVEL ev OF nt BY a /MODEL a /REPEATED SUBJECT=id WITHINSUBJECT=time", -1,
       {Column("ev"), Column("nt"), Column("a"), Column("id"), Column("time")},
       {K::Scale, K::Scale, K::Categorical, K::Categorical, K::Categorical}, {false, false, false, false, false}},
  };
  for (const Case& c : cases) {
    KVLHostContext host;
    host.fWeightVar = c.weightVar;
    const auto parse = Parse(c.command, host);
    ASSERT_TRUE(parse.fbOk) << c.command;
    const KVLRecordLayout layout(*parse.fpSpecs);
    const UAVarValidSpecs& specs = layout.GetVarSpecs();
    ASSERT_EQ(specs.GetNRecordVars(), static_cast<int>(c.vexa.size())) << c.command;
    for (int r = 0; r < specs.GetNRecordVars(); ++r) {
      const UARecordVar& var = specs.GetRecordVars()[static_cast<std::size_t>(r)];
      EXPECT_EQ(var.fVEXAIndex, c.vexa[static_cast<std::size_t>(r)]) << c.command << " column " << r;
      EXPECT_EQ(var.fKind, c.kinds[static_cast<std::size_t>(r)]) << c.command << " column " << r;
      EXPECT_EQ(var.fbUserMissingValid, c.userMissingValid[static_cast<std::size_t>(r)]) << c.command;
      // Categorical columns other than the dependent are left out of this ToColumn check; only the
      // rest must map back from their data variable to the same column.
      if (var.fKind != K::Categorical || r == layout.GetDepColumn()) { EXPECT_EQ(layout.ToColumn(var.fVEXAIndex), r); }
    }
    // The conversion puts every role in the column the layout gave it.
    ASSERT_TRUE(KVLSettingsConversion::Convert(*parse.fpSpecs, layout.ColumnMap()));
    const QVR::QVRSettings& settings = *parse.fpSpecs->GetSettings();
    // Every index in the converted settings must fall inside the record, and a frequency weight
    // must sit in the layout's weight column.
    EXPECT_LT(settings.GetMaxVarIndex(), specs.GetNRecordVars()) << c.command;
    if (c.weightVar >= 0) { EXPECT_EQ(settings.GetFreqWeightIndex(), specs.GetWeightRecIndex()); }
  }
  const auto repeated = Parse("KORVEL y /REPEATED SUBJECT=id WITHINSUBJECT=time");
  const KVLRecordLayout sorted(*repeated.fpSpecs);
  // Subjects sorted by default make columns 1 and 2 the recode keys; with SORT=NO there is no
  // recode at all.
  EXPECT_EQ(sorted.GetVarSpecs().GetMultRecodeKeys(), (std::vector<int>{1, 2}));
  const auto unsorted = Parse("KORVEL y /REPEATED SUBJECT=id SORT=NO");
  EXPECT_FALSE(KVLRecordLayout(*unsorted.fpSpecs).GetVarSpecs().IsMultRecode());
}

// The listener forwards each record count from a progress report to the counter and skips reports
// without one. When the listener is destroyed it passes -1, which is the third value seen, and the
// counter goes inactive.
TEST(KVLRecordData, PassesTheRecordCountToTheCaseCounterAndResetsIt) {
  UACaseCounter counter;
  std::vector<std::int64_t> seen;
  counter.SetObserver([&seen](std::int64_t n) { seen.push_back(n); });
  {
    KVLRecordData listener(counter);
    // -1 until a report carrying a record count arrives.
    EXPECT_EQ(listener.GetRecords(), -1);
    QVR::ProgressReportVect report;
    report.SetIntValue(QVR::QVRReporter::kRecords, 250);
    listener.OnProgress(report);
    report.SetIntValue(QVR::QVRReporter::kRecords, 500);
    listener.OnProgress(report);
    listener.OnProgress(QVR::ProgressReportVect());  // no record count: nothing passed on
    EXPECT_EQ(listener.GetRecords(), 500);
    EXPECT_EQ(counter.GetCount(), 500);
    EXPECT_TRUE(counter.IsActive());
  }
  EXPECT_FALSE(counter.IsActive());
  EXPECT_EQ(seen, (std::vector<std::int64_t>{250, 500, -1}));
}

TEST(KVLRecordDump, TheEncodedRecordsOfASplitAsText) {
  // Three cases; a takes the values 7 and 5, so its codes follow ascending value.
  const auto data = MakeData(3, {{"y", {1.5, 2.25, 0.1}}, {"a", {7, 5, 7}}});
  const auto run = FirstPass("KORVEL y BY a /MODEL a", *data);
  UAProcDataSourceIter& it = *run->fpIter;
  it.Rewind();
  ASSERT_TRUE(it.NewSplit());
  UADataFileIter records(run->Adapter(), run->Adapter().GetSplitCounts(0).fNValid);
  ASSERT_TRUE(records.FillDataFile(it));
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("korvel_dump_test_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  // One tab-separated line per record in the record file's order. Doubles are written at full
  // precision, so 0.1 shows all its digits.
  ASSERT_TRUE(WriteRecordDump(records, dir));
  std::ifstream in(dir / "korvel_sorted_encoded_records.txt");
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "1.5\t1\n2.25\t0\n0.10000000000000001\t1\n");  // a: 5 -> 0, 7 -> 1
  std::filesystem::remove_all(dir);
  // Writing fails once the target directory no longer exists.
  EXPECT_FALSE(WriteRecordDump(records, dir));  // the directory is gone
}

// The component's own first pass accepts every record of the record file:
// codes within the factors' sizes, weights as the adapter rounded them.
TEST(KVLRecordFile, TheComponentReadsEveryRecordOfASplit) {
  // Eight cases in two region groups. N has six, including one with weight 0.2 and one with count
  // -1; S has two.
  const auto data = MakeData(
      8,
      {{"count", {1, 0, 3, 2, -1, 4, 2, 1}}, {"a", {3, 1, 2, 3, 1, 2, 7, 7}}, {"x", {0.5, 1, 1.5, 2, 2.5, 3, 3.5, 4}},
       {"w", {1.2, 2.6, 1, 0.2, 1, 1, 3, 1}}},
      {{"region", {"N", "N", "N", "N", "N", "N", "S", "S"}}});
  KVLHostContext host;
  host.fvSplitVars = {Column("region")};
  host.fWeightVar = Column("w");
  const auto run = FirstPass("KORVEL count BY a WITH x /MODEL a x DISTRIBUTION=POISSON", *data, host);
  ASSERT_EQ(run->fvSetups.size(), 2u);
  struct Expected {
    int complete;   // cases used: weight 0.2 and count -1 are left out in N
    double weights;
    int params;     // intercept, the observed levels of a, x
  };
  // N keeps cases 1, 2, 3 and 6, whose weights round to 1, 3, 1 and 1 for a sum of 6. The three
  // levels of a there, with intercept and x, give five parameters. S keeps both cases, weights 3
  // and 1, with one level of a.
  const Expected expected[] = {{4, 1 + 3 + 1 + 1, 1 + 3 + 1}, {2, 3 + 1, 1 + 1 + 1}};
  for (int g = 0; g < 2; ++g) {
    ASSERT_TRUE(run->fvSetups[static_cast<std::size_t>(g)].fStatus.IsOK());
    UAProcDataSourceIter& it = *run->fpIter;
    it.Rewind();
    // Moves the iterator onto group g, since the file is filled from the iterator's current group.
    for (int k = 0; k <= g; ++k) ASSERT_TRUE(it.NewSplit());
    UADataFileIter records(run->Adapter(), run->Adapter().GetSplitCounts(g).fNValid);
    ASSERT_TRUE(records.FillDataFile(it));
    ASSERT_TRUE(records.OpenDataFile());
    QVRDesignMatrix design(*run->fvSetups[static_cast<std::size_t>(g)].fpSettings);
    QVR::QVRStatus status;
    // The design matrix reads the adapter's record file itself, so its counts must agree with the
    // adapter's own split counts.
    design.ReadRecords(status, &records);
    EXPECT_FALSE(status.IsError()) << status.GetCode();
    EXPECT_EQ(design.GetNRecords(), expected[g].complete);
    EXPECT_EQ(design.GetNCompleteRecords(), expected[g].complete);
    // Exact equality holds because the weights were already rounded to whole numbers.
    EXPECT_EQ(design.GetSumWeights(), expected[g].weights);
    EXPECT_EQ(design.GetSumWeights(), run->Adapter().GetSplitCounts(g).fSumWeights);
    EXPECT_EQ(design.GetParamSize(), expected[g].params);
  }
}

} // namespace
