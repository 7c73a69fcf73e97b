/*
 * Tests the status value that engine operations return, the warning list built from such values,
 * the table that maps numeric error codes to names and sentences, and the two-part texts for
 * optimizer stopping criteria. A status holds a code, a warning or error severity, and three
 * integer and three double parameters. The tests check how these are set, how out-of-range slots
 * are read, how statuses compare, and which statuses AddWarning keeps.
 */
#include "engine/settings/QVRStatus.h"

#include <gtest/gtest.h>

#include <limits>
#include <set>
#include <string>

#include "engine/settings/QVRErrorCode.h"
#include "engine/optimizer/QVRStoppingCriterion.h"
#include "host/math/MCMV.h"

namespace QVR {
namespace {

TEST(QVRStatus, ConstructionAndSeverity) {
  const QVRStatus ok;
  EXPECT_TRUE(ok.IsOK());
  EXPECT_FALSE(ok.IsError() || ok.IsWarning());
  EXPECT_EQ(ok.GetCode(), 0u);
  EXPECT_EQ(ok.GetText(), "No error");

  // The flag true makes a warning with severity 1; false makes an error with severity -1, as shown
  // below.
  const QVRStatus warning(ErrorCode::InvalidRecords, true);
  EXPECT_TRUE(warning.IsWarning());
  EXPECT_EQ(warning.GetSeverity(), 1);
  EXPECT_EQ(warning.GetCode(), 130053u);
  EXPECT_TRUE(warning.HasCode(ErrorCode::InvalidRecords));

  const QVRStatus cancelled = QVRStatus::Cancelled();
  EXPECT_TRUE(cancelled.IsError() && cancelled.IsCancelled());
  // Cancellation counts only in the error form: the same code as a warning is not reported as
  // cancelled.
  EXPECT_FALSE(QVRStatus(QVRStatus::kCancelledCode, true).IsCancelled());
  EXPECT_EQ(cancelled.GetText(), "Unrecognized error code");  // not in the code table

  const QVRStatus error(130011u, false);
  EXPECT_TRUE(error.IsError());
  EXPECT_EQ(error.GetSeverity(), -1);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(error.GetIntParam(i), 0);
    EXPECT_EQ(error.GetDoubleParam(i), 0.0);
  }
}

TEST(QVRStatus, ParametersOutsideTheThreeSlots) {
  QVRStatus s(ErrorCode::ScaleIsZero, true);
  EXPECT_TRUE(s.SetIntParam(2, 7));
  EXPECT_TRUE(s.SetDoubleParam(0, 2.5));
  // Only slots 0 to 2 exist. Setting outside them returns false, and reading outside them gives 0
  // for integers and the missing value for doubles.
  EXPECT_FALSE(s.SetIntParam(3, 1));
  EXPECT_FALSE(s.SetDoubleParam(-1, 1.0));
  EXPECT_EQ(s.GetIntParam(2), 7);
  EXPECT_EQ(s.GetDoubleParam(0), 2.5);
  EXPECT_EQ(s.GetIntParam(3), 0);
  EXPECT_EQ(s.GetDoubleParam(3), MCMV::gMissingValue);
}

TEST(QVRStatus, EqualityComparesEveryDetail) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const QVRStatus base(ErrorCode::PerfectFit, true);
  // Each call copies base and applies one change, so each inequality comes from a single field.
  auto with = [&](auto change) {
    QVRStatus s = base;
    change(s);
    return s;
  };
  EXPECT_EQ(base, QVRStatus(ErrorCode::PerfectFit, true));
  EXPECT_NE(base, QVRStatus(ErrorCode::PerfectFit, false));  // severity
  EXPECT_NE(base, QVRStatus(ErrorCode::ScaleIsZero, true));  // code
  for (int i = 0; i < 3; ++i) {
    EXPECT_NE(base, with([i](QVRStatus& s) { s.SetIntParam(i, 1); })) << i;
    EXPECT_NE(base, with([i](QVRStatus& s) { s.SetDoubleParam(i, 1e-300); })) << i;
  }
  // Doubles compare numerically: -0 equals 0, and NaN equals nothing.
  EXPECT_EQ(base, with([](QVRStatus& s) { s.SetDoubleParam(1, -0.0); }));
  const QVRStatus withNaN = with([&](QVRStatus& s) { s.SetDoubleParam(2, nan); });
  const QVRStatus copy = withNaN;
  // EXPECT_FALSE on == is used here instead of EXPECT_NE, so the equality operator itself is what
  // gets checked.
  EXPECT_FALSE(withNaN == copy);
}

TEST(QVRStatus, AddWarningKeepsDistinctWarningsOnly) {
  QVRWarningList list;
  const QVRStatus first(ErrorCode::InvalidRecordsForLinkFunction, true);
  QVRStatus otherParam = first;
  otherParam.SetIntParam(0, 4);

  AddWarning(first, list);
  AddWarning(first, list);                                        // duplicate
  AddWarning(otherParam, list);                                   // differs in a detail
  AddWarning(QVRStatus(ErrorCode::InternalError, false), list);  // error
  AddWarning(QVRStatus(), list);                                  // success
  AddWarning(QVRStatus(ErrorCode::InvalidRecordsForLinkFunction, false), list);
  // Only warnings are kept, and only if they are not equal to one already listed, so the
  // duplicate, the error, the success and the error with the same code are all dropped.
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0], first);
  EXPECT_EQ(list[1], otherParam);
}

TEST(ErrorCode, TableCoversExactlyTheAssignedCodes) {
  // Codes from 130001 to 130095 are assigned except these four; the loop also checks the two
  // neighbours, 130000 and 130096, as unassigned.
  const std::set<uint32_t> unassigned = {130021, 130049, 130052, 130084};
  std::set<std::string> texts;
  for (uint32_t code = 130000; code <= 130096; ++code) {
    const bool assigned = code >= 130001 && code <= 130095 && !unassigned.count(code);
    EXPECT_EQ(IsAssignedErrorCode(code), assigned) << code;
    if (!assigned) {
      EXPECT_EQ(ErrorCodeText(code), "Unrecognized error code") << code;
      EXPECT_EQ(ErrorCodeName(code), "") << code;
      continue;
    }
    EXPECT_FALSE(ErrorCodeName(code).empty()) << code;
    // This code has a name but an empty text, so it is left out of the distinct-text count.
    if (code == 130088) {
      EXPECT_EQ(ErrorCodeText(code), "");
      continue;
    }
    // Every other code has a sentence of its own.
    const std::string text(ErrorCodeText(code));
    EXPECT_FALSE(text.empty()) << code;
    EXPECT_NE(text, "Unrecognized error code") << code;
    EXPECT_TRUE(texts.insert(text).second) << "text repeated at " << code;
  }
  // 95 codes in the range, minus 4 unassigned codes and 130088, leave 90 distinct texts.
  EXPECT_EQ(texts.size(), 90u);
  EXPECT_EQ(ErrorCodeText(0u), "No error");
  EXPECT_EQ(ErrorCodeText(1u), "Unrecognized error code");
  EXPECT_EQ(ErrorCodeText(0xFFFFFFFFu), "Unrecognized error code");
}

TEST(ErrorCode, NamesMatchTheirCodes) {
  const std::pair<uint32_t, const char*> cases[] = {
      {130001, "TemporaryFile"},
      {130009, "InvalidSettings"},
      {130020, "VarIsNotInVarList"},
      {130022, "PMMLFileIsNotValid"},
      {130048, "ScoringFailed"},
      {130050, "ComputeCovarianceFailed"},
      {130051, "LoopIterLargeMaxIter"},
      {130053, "InvalidRecords"},
      {130073, "AllInvalidRecordsForLinkFunction"},
      {130083, "LMatrixNotExist"},
      {130085, "LRStatisticProblem"},
      {130088, "HessianConvergenceNotMet"},
      {130095, "PLCINoDataTransNumericalProblem"},
  };
  for (const auto& [code, name] : cases) EXPECT_EQ(ErrorCodeName(code), name) << code;
  EXPECT_EQ(static_cast<uint32_t>(ErrorCode::InternalError), 130094u);
  EXPECT_EQ(ErrorCodeText(ErrorCode::ModelNotBuilt), "The model has not been built");
}

TEST(QVRStoppingCriterion, DisplayTextsInTwoPieces) {
  // Each message comes in two pieces that join into one sentence, as code 6 shows.
  const auto two = StoppingCriterionText(QVRStoppingCriterion::MaxStepHalving);
  EXPECT_EQ(two.fFirst, "The maximum number of step-halvings was reached,");
  EXPECT_EQ(two.fSecond, " but the log likelihood value cannot be further improved");
  const auto six = StoppingCriterionText(6);
  EXPECT_EQ(std::string(six.fFirst) + std::string(six.fSecond),
            "This model has perfect fit. The log likelihood is missing because the scale "
            "parameter is zero");
  EXPECT_EQ(StoppingCriterionText(10).fFirst, "No iterations performed");
  EXPECT_EQ(StoppingCriterionText(10).fSecond, "");
  // Codes 5 and 11, and -1 and 12 outside the range, give two empty pieces; every other code from
  // 0 to 10 has a non-empty first piece.
  for (const int32_t silent : {5, 11, -1, 12}) {
    EXPECT_EQ(StoppingCriterionText(silent).fFirst, "") << silent;
    EXPECT_EQ(StoppingCriterionText(silent).fSecond, "") << silent;
  }
  for (int32_t code = 0; code <= 10; ++code) {
    if (code == 5) continue;
    EXPECT_FALSE(StoppingCriterionText(code).fFirst.empty()) << code;
  }
}

} // namespace
} // namespace QVR
