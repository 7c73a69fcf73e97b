// Subject bookkeeping and the GEE design matrix: subjects of sorted and
// unsorted data, cluster sizes, positions, duplicate positions and
// conflicting weights, invalid subject values, and the regrouping of sorted
// data whose cases are not adjacent.
#include <cmath>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "engine/settings/QVRSettings.h"
#include "gee/subjects/GEEDesignMatrix.h"
#include "gee/subjects/GEESubjectReader.h"
#include "gee/subjects/IGEENumSubject.h"
#include "host/math/MCMV.h"
#include "host/math/MCMemoryRecordIter.h"
#include "tests/gee/gee_test_util.h"

namespace {

using QVR::ErrorCode;
using QVR::QVRStatus;
using gee_test::Records;

// Records: y, subject, within (a code 0..2), weight.
QVR::QVRSettings Settings(bool sorted, bool within, bool weight) {
  // Column 1 is always the subject, with three levels; column 2 becomes the within-subject
  // variable and column 3 the frequency weight only when their flags are set, and otherwise those
  // columns stay plain data.
  QVR::QVRSettings s;
  s.SetDependent(0);
  s.SetIntercept(true);
  s.SetDistribution(QVR::DistributionType::Poisson);
  s.SetLink(QVR::LinkType::Log);
  s.SetModelType(QVR::ModelType::GEE);
  s.AddSubject(1, 3);
  if (within) s.AddWithinSubject(2, 3);
  if (weight) s.SetFrequencyWeight(3);
  s.SetSorted(sorted);
  return s;
}

TEST(GEESubjects, SortedAndUnsortedCountSubjectsDifferently) {
  // Subjects A, A, B, A: sorted data have two subjects (A with three cases),
  // unsorted data three runs.
  const std::vector<std::vector<double>> rows{{1, 0, 0, 1}, {2, 0, 1, 1}, {3, 1, 0, 1}, {4, 0, 2, 1}};
  struct Case {
    bool sorted;
    int32_t subjects, min, max;
  };
  // Sorted data gather all of subject A, so cases 1, 2 and 4 form one cluster of 3 and B one of 1;
  // unsorted data start a new subject at each change, giving runs of 2, 1 and 1.
  for (const Case c : {Case{true, 2, 1, 3}, Case{false, 3, 1, 2}}) {
    const QVR::QVRSettings s = Settings(c.sorted, false, false);
    std::unique_ptr<IGEENumSubject> counter = CreateNumSubject(s);
    // Only the subject code from column 1 is passed, with no within-subject values and weight 1,
    // so the counts depend on subject order alone.
    for (const auto& r : rows) counter->AddRecord({static_cast<int32_t>(r[1])}, {}, 1.0);
    counter->Finalize();
    // The expected counts are those of a single pass, so the repeated call must not add to them.
    counter->Finalize();  // once only
    EXPECT_EQ(counter->GetNSubjects(), c.subjects) << c.sorted;
    EXPECT_EQ(counter->GetMinClusterSize(), c.min) << c.sorted;
    EXPECT_EQ(counter->GetMaxClusterSize(), c.max) << c.sorted;
    // A comes back after B: noticed by the sorted strategy only.
    EXPECT_EQ(counter->HasReturningSubject(), c.sorted);
  }
}

TEST(GEESubjects, FaultsOfTheData) {
  struct Case {
    const char* what;
    bool sorted;
    std::vector<std::vector<double>> rows;
    ErrorCode code;  // NoError: none
  };
  // Rows are y, subject, within-subject code and weight; the second case has both a repeated code
  // and differing weights, and the repeat's code is the one it must carry.
  const std::vector<Case> cases{
      {"a subject repeats a within-subject value", true, {{1, 0, 0, 1}, {2, 0, 0, 1}, {3, 1, 0, 1}},
       ErrorCode::CasesWithSameSubjWS},
      {"the repeat wins over different weights", true, {{1, 0, 0, 1}, {2, 0, 0, 2}}, ErrorCode::CasesWithSameSubjWS},
      {"weights differ within a subject", true, {{1, 0, 0, 1}, {2, 0, 1, 2}}, ErrorCode::CasesWithDiffFW},
      {"unsorted: the same value in two runs of a subject", false, {{1, 0, 0, 1}, {2, 1, 0, 1}, {3, 0, 0, 1}},
       ErrorCode::NoError},
      {"sorted: the same value in two runs of a subject", true, {{1, 0, 0, 1}, {2, 1, 0, 1}, {3, 0, 0, 1}},
       ErrorCode::CasesWithSameSubjWS},
  };
  for (const Case& c : cases) {
    const QVR::QVRSettings s = Settings(c.sorted, true, true);
    GEEDesignMatrix design(s);
    MCCommon::MemoryRecordIter records(Records(c.rows));
    QVRStatus status;
    design.ReadSubjectRecords(status, &records);
    // NoError cases only need to avoid an error; the others must be errors carrying the listed
    // code, with the status text printed on failure.
    if (c.code == ErrorCode::NoError) {
      EXPECT_FALSE(status.IsError()) << c.what;
    } else {
      EXPECT_TRUE(status.IsError() && status.HasCode(c.code)) << c.what << ": " << status.GetText();
    }
  }
}

TEST(GEESubjects, ANaNWeightDiffersFromEveryWeight) {
  for (const bool sorted : {true, false}) {
    std::unique_ptr<IGEENumSubject> counter = CreateNumSubject(Settings(sorted, false, true));
    // NaN compares unequal even to itself, so two NaN weights in one subject count as a conflict
    // under both strategies.
    counter->AddRecord({0}, {}, NAN);
    counter->AddRecord({0}, {}, NAN);
    EXPECT_TRUE(counter->HasWeightConflict()) << sorted;
  }
}

TEST(GEESubjects, PositionsAreRanksOfTheWithinSubjectValues) {
  // Within-subject codes 2 and 0 occur (1 never): t = 2, positions 1 and 0.
  const QVR::QVRSettings s = Settings(true, true, false);
  GEEDesignMatrix design(s);
  MCCommon::MemoryRecordIter records(Records({{1, 0, 2, 1}, {2, 0, 0, 1}, {3, 1, 2, 1}}));
  QVRStatus status;
  ASSERT_TRUE(design.ReadSubjectRecords(status, &records).IsOK());
  EXPECT_FALSE(design.IsRegrouped());  // sorted, each subject's records together
  // Only the codes that occur, 0 and 2, become positions, not the three levels declared in
  // Settings.
  EXPECT_EQ(design.GetNPositions(), 2);
  ASSERT_EQ(design.GetCombinations().size(), 2u);
  // Combinations are kept in ascending order of code, so code 0 is position 0 and code 2 is
  // position 1.
  EXPECT_EQ(design.GetCombinations()[0], std::vector<int32_t>{0});
  EXPECT_EQ(design.GetCombinations()[1], std::vector<int32_t>{2});
  GEESubjectReader reader(design);
  ASSERT_TRUE(reader.NewPass());
  GEESubject subject;
  ASSERT_TRUE(reader.Next(status, subject));
  ASSERT_EQ(subject.fNRecords, 2);
  // Positions follow the subject's records in read order: the first record has code 2, so position
  // 1, and the second has code 0, so position 0.
  EXPECT_EQ(subject.fvPositions[0], 1);
  EXPECT_EQ(subject.fvPositions[1], 0);
  ASSERT_TRUE(reader.Next(status, subject));
  EXPECT_EQ(subject.fNRecords, 1);
  // Past the last subject Next returns false and leaves the status without an error.
  EXPECT_FALSE(reader.Next(status, subject));
  EXPECT_FALSE(status.IsError());
}

TEST(GEESubjects, WithoutWithinSubjectVariablesThePositionIsTheOrder) {
  const QVR::QVRSettings s = Settings(false, false, false);
  GEEDesignMatrix design(s);
  // Subject 2 comes first with three cases, then subject 0 with one; with no within-subject
  // variable, each case's position is its index within its subject.
  MCCommon::MemoryRecordIter records(Records({{1, 2, 0, 1}, {2, 2, 0, 1}, {3, 2, 0, 1}, {4, 0, 0, 1}}));
  QVRStatus status;
  ASSERT_TRUE(design.ReadSubjectRecords(status, &records).IsOK());
  EXPECT_EQ(design.GetNPositions(), 3);  // the largest cluster
  GEESubjectReader reader(design);
  ASSERT_TRUE(reader.NewPass());
  GEESubject subject;
  ASSERT_TRUE(reader.Next(status, subject));
  ASSERT_EQ(subject.fNRecords, 3);
  for (int32_t j = 0; j < 3; ++j) EXPECT_EQ(subject.fvPositions[static_cast<size_t>(j)], j);
  ASSERT_TRUE(reader.Next(status, subject));
  EXPECT_EQ(subject.fNRecords, 1);  // a single-case subject
  EXPECT_EQ(subject.fvPositions[0], 0);
}

TEST(GEESubjects, SortedSubjectsThatAreNotAdjacentAreRegrouped) {
  const QVR::QVRSettings s = Settings(true, true, false);
  GEEDesignMatrix design(s);
  // Subjects are read as 1, 0, 1, 0. Subject 0 gives y 2 (code 0) then y 4 (code 2), and subject 1
  // gives y 3 (code 0) before y 1 (code 1). Rows therefore come out in subject-code order and,
  // within a subject, in position order.
  MCCommon::MemoryRecordIter records(Records({{1, 1, 1, 1}, {2, 0, 0, 1}, {3, 1, 0, 1}, {4, 0, 2, 1}}));
  QVRStatus status;
  ASSERT_TRUE(design.ReadSubjectRecords(status, &records).IsOK());
  EXPECT_TRUE(design.IsRegrouped());
  GEESubjectReader reader(design);
  ASSERT_TRUE(reader.NewPass());
  GEESubject subject;
  std::vector<double> responses;
  int32_t n = 0;
  while (reader.Next(status, subject)) {
    ++n;
    // Collects each subject's responses in the order the reader hands its rows over.
    for (int32_t j = 0; j < subject.fNRecords; ++j) responses.push_back(subject.fvRows[static_cast<size_t>(j)].fDependent);
  }
  EXPECT_EQ(n, 2);
  // Subject 0 (positions 0, 2), then subject 1 (positions 0, 1).
  EXPECT_EQ(responses, (std::vector<double>{2, 4, 3, 1}));
}

TEST(GEESubjects, AMissingSubjectValueMakesTheCaseInvalid) {
  const QVR::QVRSettings s = Settings(true, true, false);
  GEEDesignMatrix design(s);
  // Row 2 lacks a subject. Row 3 has within-subject code 5, outside the three levels declared in
  // Settings, and the single complete record shows that it is dropped as well.
  MCCommon::MemoryRecordIter records(Records({{1, 0, 0, 1}, {2, MCMV::gMissingValue, 1, 1}, {3, 1, 5, 1}}));
  QVRStatus status;
  design.ReadSubjectRecords(status, &records);
  // Invalid cases give a warning carrying InvalidRecords, not an error, and the valid case is
  // still counted.
  EXPECT_TRUE(status.IsWarning() && status.HasCode(ErrorCode::InvalidRecords));
  EXPECT_EQ(design.GetNCompleteRecords(), 1);
  EXPECT_EQ(design.GetNumSubject().GetNSubjects(), 1);
}

} // namespace
