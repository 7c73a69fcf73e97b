// The specification record's defaults and its guarded setters.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "frontend/command/KVLValidSpecs.h"

namespace {

// Checks the untouched record. Unset parameters read as missing values, and the dependent index
// and MDependent start at -1. Sorting and correlation adjustment start on, and no settings object
// exists yet.
TEST(KVLValidSpecs, Defaults) {
  const KVLValidSpecs s;
  EXPECT_EQ(s.GetDepForm(), QVR::DependentType::Unknown);
  EXPECT_EQ(s.GetDepIndex(), -1);
  EXPECT_TRUE(s.IsRefHighValue());
  EXPECT_FALSE(s.GetRefValue().fbSet);
  EXPECT_EQ(s.GetFixedTrials(), 0);
  EXPECT_EQ(s.GetOffsetType(), QVR::OffsetType::None);
  EXPECT_EQ(s.GetDistParamType(), QVR::DistParamType::Fixed);
  EXPECT_EQ(s.GetNegBinParam(), 1.0);
  EXPECT_TRUE(MCMV::IsMissing(s.GetTweedieParam()));
  EXPECT_TRUE(MCMV::IsMissing(s.GetLinkParam()));
  EXPECT_TRUE(MCMV::IsMissing(s.GetInitDistParam()));
  EXPECT_EQ(s.GetLink(), QVR::LinkType::Identity);
  EXPECT_EQ(s.GetMDependent(), -1);
  EXPECT_EQ(s.GetGEECovEstimator(), QVR::CovEstimatorType::Robust);
  EXPECT_EQ(s.GetGEEMaxIter(), 100);
  EXPECT_EQ(s.GetCorrUpdateIter(), 1);
  EXPECT_EQ(s.GetTestConv(), 1e-4);
  EXPECT_EQ(s.GetProfileTol(), 1e-4);
  EXPECT_TRUE(s.IsSortCases());
  EXPECT_TRUE(s.IsAdjustCorr());
  EXPECT_FALSE(s.GetInitFile().has_value());
  EXPECT_FALSE(s.HasSaveVariables());
  EXPECT_EQ(s.GetSettings(), nullptr);
  // Every print option from 0 up to kNOptions must start off, so a newly added option is covered
  // without changing the loop.
  for (int i = 0; i < KVLPrintOptions::kNOptions; ++i) EXPECT_FALSE(s.IsPrint(static_cast<KVLPrintOption>(i)));
}

// A guarded setter: values it refuses leave the field unchanged.
struct GuardCase {
  const char* fName;
  std::function<bool(KVLValidSpecs&, double)> fSet;
  std::function<double(const KVLValidSpecs&)> fGet;
  // Each accepted value is tried on a fresh record and must read back exactly. Integer guards cast
  // it to int, so only whole numbers fit here.
  std::vector<double> fAccepted;
  // Each refused value must make the setter return false on a fresh record and leave the default
  // in place.
  std::vector<double> fRefused;
};

class GuardedSetters : public ::testing::TestWithParam<GuardCase> {};

TEST_P(GuardedSetters, KeepTheOldValueWhenOutOfRange) {
  const GuardCase& c = GetParam();
  for (const double v : c.fAccepted) {
    KVLValidSpecs s;
    EXPECT_TRUE(c.fSet(s, v)) << c.fName << " " << v;
    EXPECT_EQ(c.fGet(s), v) << c.fName;
  }
  for (const double v : c.fRefused) {
    KVLValidSpecs s;
    // The default is read before the call, so the comparison needs no knowledge of what the
    // default is.
    const double before = c.fGet(s);
    EXPECT_FALSE(c.fSet(s, v)) << c.fName << " " << v;
    EXPECT_EQ(c.fGet(s), before) << c.fName;
  }
}

// NaN is among the refused values of every double guard.
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Wraps an int setter and getter so they fit the double-based GuardCase signatures.
#define INT_GUARD(name, setter, getter, ok, bad)                                                \
  GuardCase {                                                                                   \
    name, [](KVLValidSpecs& s, double v) { return s.setter(static_cast<int>(v)); },            \
        [](const KVLValidSpecs& s) { return static_cast<double>(s.getter()); }, ok, bad        \
  }
#define DBL_GUARD(name, setter, getter, ok, bad)                                                          \
  GuardCase {                                                                                             \
    name, [](KVLValidSpecs& s, double v) { return s.setter(v); }, [](const KVLValidSpecs& s) { return s.getter(); }, \
        ok, bad                                                                                           \
  }

// Boundaries shown by the table: MaxIter, CheckSep, GEEMaxIter and CorrUpdate accept 0 but refuse
// -1. StepHalving, HistoryFreq, MDependent and FixedTrials refuse 0. The convergence tolerances
// accept 0 but refuse negatives. CILevel accepts 0 and 99.9 but refuses 100. ScaleValue and
// SingularTol refuse 0, and SingularTol accepts 1e-20.
const GuardCase kGuards[] = {
    INT_GUARD("MaxIter", SetMaxIter, GetMaxIter, (std::vector<double>{0, 7}), (std::vector<double>{-1})),
    INT_GUARD("CheckSep", SetCheckSepIter, GetCheckSepIter, (std::vector<double>{0, 3}), (std::vector<double>{-1})),
    INT_GUARD("FisherIters", SetFisherIters, GetFisherIters, (std::vector<double>{0, 9}), (std::vector<double>{-2})),
    INT_GUARD("GEEMaxIter", SetGEEMaxIter, GetGEEMaxIter, (std::vector<double>{0, 5}), (std::vector<double>{-1})),
    INT_GUARD("CorrUpdate", SetCorrUpdateIter, GetCorrUpdateIter, (std::vector<double>{0, 4}),
              (std::vector<double>{-1})),
    INT_GUARD("StepHalving", SetMaxStepHalving, GetMaxStepHalving, (std::vector<double>{1, 12}),
              (std::vector<double>{0, -1})),
    INT_GUARD("HistoryFreq", SetHistoryFreq, GetHistoryFreq, (std::vector<double>{1, 3}), (std::vector<double>{0})),
    INT_GUARD("MDependent", SetMDependent, GetMDependent, (std::vector<double>{1, 2}), (std::vector<double>{0, -3})),
    INT_GUARD("FixedTrials", SetFixedTrials, GetFixedTrials, (std::vector<double>{1, 20}),
              (std::vector<double>{0, -1})),
    DBL_GUARD("HConv", SetHConv, GetHConv, (std::vector<double>{0, 1e-3}), (std::vector<double>{-1e-9, kNaN})),
    DBL_GUARD("LConv", SetLConv, GetLConv, (std::vector<double>{0, 1e-3}), (std::vector<double>{-1, kNaN})),
    DBL_GUARD("PConv", SetPConv, GetPConv, (std::vector<double>{0, 1e-3}), (std::vector<double>{-1, kNaN})),
    DBL_GUARD("GEEHConv", SetGEEHConv, GetGEEHConv, (std::vector<double>{0, 1}), (std::vector<double>{-1, kNaN})),
    DBL_GUARD("GEEPConv", SetGEEPConv, GetGEEPConv, (std::vector<double>{0, 1}), (std::vector<double>{-1, kNaN})),
    DBL_GUARD("TestConv", SetTestConv, GetTestConv, (std::vector<double>{0, 1}), (std::vector<double>{-1, kNaN})),
    DBL_GUARD("ProfileTol", SetProfileTol, GetProfileTol, (std::vector<double>{0, 1e-6}),
              (std::vector<double>{-1, kNaN})),
    DBL_GUARD("CILevel", SetCILevel, GetCILevel, (std::vector<double>{0, 99.9}),
              (std::vector<double>{100, -0.1, kNaN})),
    DBL_GUARD("ScaleValue", SetScaleValue, GetScaleValue, (std::vector<double>{0.5, 3}),
              (std::vector<double>{0, -1, kNaN})),
    DBL_GUARD("SingularTol", SetSingularTol, GetSingularTol, (std::vector<double>{1e-20, 1}),
              (std::vector<double>{0, -1, kNaN})),
};

std::string GuardName(const ::testing::TestParamInfo<GuardCase>& info) { return info.param.fName; }

INSTANTIATE_TEST_SUITE_P(Setters, GuardedSetters, ::testing::ValuesIn(kGuards), GuardName);

TEST(KVLValidSpecs, SetterSideEffects) {
  KVLValidSpecs s;
  // Setting a scale value also fixes the scale type and marks the scale as given.
  EXPECT_TRUE(s.SetScaleValue(2.0));
  EXPECT_EQ(s.GetScaleType(), QVR::ScaleType::Fixed);
  EXPECT_TRUE(s.IsScaleGiven());

  // Giving a tolerance marks only the tolerance as given; its convergence type has a separate
  // given flag.
  EXPECT_TRUE(s.SetLConv(1e-3));
  EXPECT_TRUE(s.IsLConvGiven());
  EXPECT_FALSE(s.IsLConvTypeGiven());
  s.SetLConvType(QVR::ConvergenceType::Relative);
  EXPECT_TRUE(s.IsLConvTypeGiven());

  // Empty initial values are refused, and a refused call after an accepted one keeps the earlier
  // values.
  EXPECT_FALSE(s.SetInitValues({}));
  EXPECT_TRUE(s.SetInitValues({1.0, 2.0}));
  EXPECT_FALSE(s.SetInitValues({}));
  EXPECT_EQ(s.GetInitValues(), (std::vector<double>{1.0, 2.0}));

  s.SetOffsetVariable(4);
  EXPECT_EQ(s.GetOffsetType(), QVR::OffsetType::Variable);
  // Switching to a value offset resets the offset variable index to -1.
  s.SetOffsetValue(1.5);
  EXPECT_EQ(s.GetOffsetType(), QVR::OffsetType::Value);
  EXPECT_EQ(s.GetOffsetIndex(), -1);
}

TEST(KVLValidSpecs, ClosedFormAndEmptyModel) {
  KVLValidSpecs s;
  // A default record counts as closed form; a log link alone makes it not.
  EXPECT_TRUE(s.IsClosedForm());
  s.SetLink(QVR::LinkType::Log);
  EXPECT_FALSE(s.IsClosedForm());
  EXPECT_FALSE(s.IsEmptyModel());
  // Turning the intercept off is what makes this record's model empty.
  s.SetIntercept(false);
  EXPECT_TRUE(s.IsEmptyModel());
}

} // namespace
