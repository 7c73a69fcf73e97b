// The data dictionary: variables made by the data source, case-insensitive
// look-up, setters that refuse what does not fit, value labels and
// user-missing values.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "host/procedure/data/VEXA_DataSource.h"

TEST(DataSource, MakesAndFindsVariables) {
  VEXA_DataSource data;
  // MakeVariable returns the new column's index, or −1 when it refuses, and look-ups ignore case.
  EXPECT_EQ(data.MakeVariable("Age", VEXA_VarType::Numeric), 0);
  EXPECT_EQ(data.MakeVariable("region", VEXA_VarType::String, 12), 1);
  EXPECT_EQ(data.ColumnCount(), 2);
  EXPECT_EQ(data.FindVarIndex("AGE"), 0);
  EXPECT_EQ(data.FindVarIndex("Region"), 1);
  EXPECT_EQ(data.FindVarIndex("nosuch"), -1);
  // Indices past the end or below zero give nullptr.
  EXPECT_EQ(data.GetVariable(2), nullptr);
  EXPECT_EQ(data.GetVariable(-1), nullptr);
  // Taken (in any case), invalid or reserved names and bad widths are refused.
  EXPECT_EQ(data.MakeVariable("age", VEXA_VarType::Numeric), -1);
  EXPECT_EQ(data.MakeVariable("1st", VEXA_VarType::Numeric), -1);
  EXPECT_EQ(data.MakeVariable("BY", VEXA_VarType::Numeric), -1);
  EXPECT_EQ(data.MakeVariable("x.", VEXA_VarType::Numeric), -1);
  EXPECT_EQ(data.MakeVariable(std::string(65, 'v'), VEXA_VarType::Numeric), -1);
  EXPECT_EQ(data.MakeVariable("s0", VEXA_VarType::String, 0), -1);
  // The refused calls added no column.
  EXPECT_EQ(data.ColumnCount(), 2);
  EXPECT_NE(data.GetVariable(0)->GetID(), data.GetVariable(1)->GetID());
  data.SetLabel("Survey 2020");
  EXPECT_EQ(data.GetLabel(), "Survey 2020");
}

TEST(DataSource, VariableDefaultsAndFormats) {
  VEXA_DataSource data;
  VEXA_Variable* age = data.GetVariable(data.MakeVariable("age", VEXA_VarType::Numeric));
  VEXA_Variable* name = data.GetVariable(data.MakeVariable("name", VEXA_VarType::String, 10));
  EXPECT_TRUE(age->IsNumeric());
  // A new numeric variable gets print format F8.2 and the scale level; a string variable gets an A
  // format as wide as its data and the nominal level.
  EXPECT_EQ(age->GetFormat(), (VEXA_Format{VEXA_FormatType::F, 8, 2}));
  EXPECT_EQ(age->GetMeasurementLevel(), VEXA_MeasurementLevel::Scale);
  EXPECT_EQ(name->GetType(), VEXA_VarType::String);
  EXPECT_EQ(name->GetStringWidth(), 10);
  EXPECT_EQ(name->GetFormat(), (VEXA_Format{VEXA_FormatType::A, 10, 0}));
  EXPECT_EQ(name->GetMeasurementLevel(), VEXA_MeasurementLevel::Nominal);

  // Print and write formats are held apart: the first call sets only the print width of 5, the
  // second only the write format with 4 decimals.
  EXPECT_TRUE(age->SetFormat({VEXA_FormatType::F, 5, 0}));
  EXPECT_TRUE(age->SetWriteFormat({VEXA_FormatType::F, 12, 4}));
  EXPECT_EQ(age->GetFormatEx().fPrint.fWidth, 5);
  EXPECT_EQ(age->GetFormatEx().fWrite.fDecimals, 4);
  EXPECT_FALSE(age->SetFormat({VEXA_FormatType::A, 8, 0}));  // other type
  EXPECT_FALSE(age->SetFormat({VEXA_FormatType::F, 4, 4}));  // decimals must leave a digit
  EXPECT_FALSE(age->SetFormat({VEXA_FormatType::F, 41, 2})); // too wide
  EXPECT_FALSE(name->SetFormat({VEXA_FormatType::A, 9, 0})); // narrower than the data
  EXPECT_TRUE(name->SetFormat({VEXA_FormatType::A, 20, 0}));
  // The refused calls left the print width at 5.
  EXPECT_EQ(age->GetFormat().fWidth, 5);

  age->SetLabel("Age in years");
  age->SetMeasurementLevel(VEXA_MeasurementLevel::Ordinal);
  EXPECT_EQ(age->GetLabel(), "Age in years");
  EXPECT_EQ(age->GetMeasurementLevel(), VEXA_MeasurementLevel::Ordinal);
  const long long before = age->GetID();
  // NewID gives an identifier that differs from the old one and from the other variable's.
  age->NewID();
  EXPECT_NE(age->GetID(), before);
  EXPECT_NE(age->GetID(), name->GetID());
}

TEST(DataSource, RenamingKeepsLookUpConsistent) {
  VEXA_DataSource data;
  data.MakeVariable("a", VEXA_VarType::Numeric);
  data.MakeVariable("b", VEXA_VarType::Numeric);
  VEXA_Variable* a = data.GetVariable(0);
  // The clash is found regardless of case, since B and b are one name.
  EXPECT_FALSE(a->SetName(VexaVarName("B")));     // taken
  EXPECT_FALSE(a->SetName(VexaVarName("with")));  // reserved
  EXPECT_TRUE(a->SetName(VexaVarName("alpha")));
  EXPECT_EQ(data.FindVarIndex("ALPHA"), 0);
  EXPECT_EQ(data.FindVarIndex("a"), -1);
  // A change of case alone is allowed, because the only match is the variable itself, and the new
  // spelling is what is stored.
  EXPECT_TRUE(a->SetName(VexaVarName("ALPHA"))); // a change of case only
  EXPECT_EQ(data.FindVarIndex("alpha"), 0);
  EXPECT_EQ(a->GetName().str(), "ALPHA");
  // After the rename, a is free again and the new variable takes index 2.
  EXPECT_EQ(data.MakeVariable("a", VEXA_VarType::Numeric), 2);
}

TEST(DataSource, ValueLabelsMustMatchTheType) {
  VEXA_DataSource data;
  VEXA_Variable* sex = data.GetVariable(data.MakeVariable("sex", VEXA_VarType::Numeric));
  VEXA_ValueLabelMap labels;
  labels.AddPair(OBS::Numeric(1), "Male");
  labels.AddPair(OBS::Numeric(2), "Female");
  // Adding a pair for an existing value replaces its label, so the size stays 2 and 1 now maps to
  // Man.
  labels.AddPair(OBS::Numeric(1), "Man");
  EXPECT_EQ(labels.Size(), 2);
  ASSERT_TRUE(sex->SetValueLabels(labels));
  ASSERT_NE(sex->GetValueLabels().GetLabel(OBS::Numeric(1)), nullptr);
  EXPECT_EQ(*sex->GetValueLabels().GetLabel(OBS::Numeric(1)), "Man");
  EXPECT_EQ(sex->GetValueLabels().GetLabel(OBS::Numeric(3)), nullptr);

  VEXA_ValueLabelMap wrong;
  wrong.AddPair(OBS::String("m"), "Male");
  // One string value on a numeric variable fails the whole set, and the variable keeps its
  // previous two labels.
  EXPECT_FALSE(sex->SetValueLabels(wrong));
  EXPECT_EQ(sex->GetValueLabels().Size(), 2);

  // String values match with trailing blanks ignored.
  VEXA_Variable* region = data.GetVariable(data.MakeVariable("region", VEXA_VarType::String, 8));
  VEXA_ValueLabelMap names;
  names.AddPair(OBS::String("N"), "North");
  ASSERT_TRUE(region->SetValueLabels(names));
  ASSERT_NE(region->GetValueLabels().GetLabel(OBS::String("N       ")), nullptr);
  // Reset empties the local map.
  labels.Reset();
  EXPECT_EQ(labels.Size(), 0);
}

TEST(DataSource, UserMissingValues) {
  VEXA_DataSource data;
  VEXA_Variable* score = data.GetVariable(data.MakeVariable("score", VEXA_VarType::Numeric));
  VEXA_MissingValues missing;
  missing.AddDiscrete(OBS::Numeric(-9));
  // A range whose low end is above its high end is refused.
  EXPECT_FALSE(missing.SetRange(5, 1));
  // An infinite upper end leaves the range open above, so 1e300 counts as missing, while 89.5 lies
  // below the low end of 90.
  EXPECT_TRUE(missing.SetRange(90, std::numeric_limits<double>::infinity()));
  ASSERT_TRUE(score->SetMissingValues(missing));
  EXPECT_TRUE(score->IsMissing(OBS::Numeric(-9)));
  EXPECT_TRUE(score->IsMissing(OBS::Numeric(90)));
  EXPECT_TRUE(score->IsMissing(OBS::Numeric(1e300)));
  EXPECT_FALSE(score->IsMissing(OBS::Numeric(89.5)));
  EXPECT_TRUE(score->IsMissing(OBS()));                               // system-missing
  EXPECT_FALSE(score->GetMissingValues().IsUserMissing(OBS()));        // but not user-missing

  VEXA_Variable* code = data.GetVariable(data.MakeVariable("code", VEXA_VarType::String, 4));
  VEXA_MissingValues stringMissing;
  stringMissing.AddDiscrete(OBS::String("NA"));
  ASSERT_TRUE(code->SetMissingValues(stringMissing));
  // The declared NA matches a blank-padded NA but not the shorter N.
  EXPECT_TRUE(code->IsMissing(OBS::String("NA  ")));
  EXPECT_FALSE(code->IsMissing(OBS::String("N")));
  EXPECT_FALSE(code->SetMissingValues(missing));  // numeric values and a range on a string variable
  VEXA_MissingValues sysmis;
  sysmis.AddDiscrete(OBS());
  EXPECT_FALSE(score->SetMissingValues(sysmis)); // system-missing is never declared
}

TEST(Obs, ComparisonAndText) {
  // Numbers print in short form, system-missing prints as empty, and strings drop their trailing
  // blanks.
  EXPECT_EQ(OBS::Numeric(2.5).ToString(), "2.5");
  EXPECT_EQ(OBS::Numeric(3).ToString(), "3");
  EXPECT_EQ(OBS().ToString(), "");
  EXPECT_EQ(OBS::String("ab  ").ToString(), "ab");
  EXPECT_TRUE(OBS::Numeric(1) < OBS::Numeric(2));
  // A number orders before a string, even 1e9 against a, and a string never equals a number even
  // when the text matches.
  EXPECT_TRUE(OBS::Numeric(1e9) < OBS::String("a"));
  EXPECT_FALSE(OBS::String("1") == OBS::Numeric(1));
  EXPECT_TRUE(OBS::String("a ") == OBS::String("a"));
}
