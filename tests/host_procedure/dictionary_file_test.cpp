// The dictionary file: a full dictionary applied to a data file (types that
// override inference, formats, labels, value labels, missing values, levels,
// the data set's label), and the table of inconsistent dictionaries, each
// refused with a message naming the file and the variable.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "host/procedure/data/DataSetFile.h"
#include "host/procedure/data/DictionaryFile.h"
#include "host/procedure/data/Utf8Check.h"

namespace {

const std::string kData = "sex,income,code,zip,other\n1,50000,A1,01234,x\n9,95000,XX,10115,y\n2,,B2,99999,z\n";

// The fixed names "data.csv" and "dict.json" are why every expected message below begins with one
// of them.
FileResult<std::unique_ptr<IndependentDataStore>> Read(const std::string& data, const std::string& dictionary) {
  return ReadDataSetText(data, "data.csv", dictionary, "dict.json");
}

// One dictionary exercises each key. An entry gives only some keys, and the rest are inferred from
// the data.
TEST(DictionaryFile, GivesEveryAttribute) {
  // "SEX" matches the data's "sex" regardless of case, and the key "9.0" labels the same number as
  // 9. income's range has only a low end, so everything from 90000 upward is missing.
  const std::string dictionary = R"({
    "label": "Survey 2020",
    "variables": [
      {"name": "SEX", "type": "numeric", "width": 4, "decimals": 0, "label": "Sex of respondent",
       "value_labels": {"1": "Male", "2": "Female", "9.0": "No answer"},
       "missing": {"values": [9]}, "measure": "nominal"},
      {"name": "income", "missing": {"range": {"low": 90000}}, "decimals": 1},
      {"name": "code", "type": "string", "width": 6, "value_labels": {"A1": "First"},
       "missing": {"values": ["XX"]}, "measure": "ordinal"},
      {"name": "zip", "type": "string"}
    ]})";
  const auto result = Read(kData, dictionary);
  ASSERT_TRUE(result.Ok()) << result.Error();
  const IndependentDataStore& data = *result.Value();
  EXPECT_EQ(data.GetLabel(), "Survey 2020");

  const VEXA_Variable& sex = *data.GetVariable(0);
  // The variable keeps the data file's spelling, not the dictionary's.
  EXPECT_EQ(sex.GetName().str(), "sex"); // the data file's spelling
  EXPECT_EQ(sex.GetLabel(), "Sex of respondent");
  EXPECT_EQ(sex.GetFormat(), (VEXA_Format{VEXA_FormatType::F, 4, 0}));
  EXPECT_EQ(sex.GetMeasurementLevel(), VEXA_MeasurementLevel::Nominal);
  ASSERT_EQ(sex.GetValueLabels().Size(), 3);
  EXPECT_EQ(*sex.GetValueLabels().GetLabel(OBS::Numeric(2)), "Female");
  EXPECT_EQ(*sex.GetValueLabels().GetLabel(OBS::Numeric(9)), "No answer");
  EXPECT_TRUE(sex.IsMissing(OBS::Numeric(9)));
  EXPECT_FALSE(sex.IsMissing(OBS::Numeric(1)));

  const VEXA_Variable& income = *data.GetVariable(1);
  EXPECT_TRUE(income.IsNumeric());
  // Only decimals is given, so the width is still inferred from the data.
  EXPECT_EQ(income.GetFormat(), (VEXA_Format{VEXA_FormatType::F, 8, 1})); // width inferred, decimals given
  EXPECT_EQ(income.GetMeasurementLevel(), VEXA_MeasurementLevel::Scale);
  EXPECT_TRUE(income.IsMissing(OBS::Numeric(95000)));
  EXPECT_TRUE(income.IsMissing(OBS::Numeric(1e12)));
  EXPECT_FALSE(income.IsMissing(OBS::Numeric(50000)));
  EXPECT_EQ(data.GetNumericValue(2, 1), MCMV::gMissingValue);

  const VEXA_Variable& code = *data.GetVariable(2);
  EXPECT_EQ(code.GetStringWidth(), 6);
  EXPECT_EQ(code.GetMeasurementLevel(), VEXA_MeasurementLevel::Ordinal);
  EXPECT_EQ(*code.GetValueLabels().GetLabel(OBS::String("A1")), "First");
  EXPECT_TRUE(code.IsMissing(OBS::String("XX")));

  const VEXA_Variable& zip = *data.GetVariable(3);
  EXPECT_EQ(zip.GetType(), VEXA_VarType::String); // would be numeric without the dictionary
  EXPECT_EQ(data.GetStringValue(0, 3), "01234");
  // Width 5 is inferred from "01234", and a string without a declared measure is nominal.
  EXPECT_EQ(zip.GetStringWidth(), 5);
  EXPECT_EQ(zip.GetMeasurementLevel(), VEXA_MeasurementLevel::Nominal);

  const VEXA_Variable& other = *data.GetVariable(4); // not in the dictionary: inferred
  EXPECT_EQ(other.GetType(), VEXA_VarType::String);
  EXPECT_EQ(other.GetLabel(), "");
}

// A dictionary text together with the one message its read must give.
struct DictionaryError {
  std::string fDictionary;
  std::string fMessage;
};

class DictionaryRefused : public ::testing::TestWithParam<DictionaryError> {};

TEST_P(DictionaryRefused, WithTheExactMessage) {
  const auto result = Read(kData, GetParam().fDictionary);
  ASSERT_FALSE(result.Ok());
  EXPECT_EQ(result.Error(), GetParam().fMessage);
}

// Wraps variable entries in the smallest valid top level, so each case changes only one entry.
std::string One(const std::string& entry) { return R"({"variables": [)" + entry + "]}"; }

// A single message shared by every malformed top-level shape: a bare array, a missing "variables"
// key and "variables" given as an object.
const std::string kShape =
    "dict.json: the dictionary must be a JSON object with a \"variables\" array (and optionally a \"label\").";

INSTANTIATE_TEST_SUITE_P(
    Dictionaries, DictionaryRefused,
    ::testing::Values(
        DictionaryError{"[]", kShape}, DictionaryError{R"({"label": "x"})", kShape},
        DictionaryError{R"({"variables": {}})", kShape},
        DictionaryError{R"({"variables": [], "lable": "x"})",
                        "dict.json: unknown key \"lable\" (the keys of the dictionary are label and variables)."},
        DictionaryError{R"({"variables": [], "label": 3})", "dict.json: the data set \"label\" must be a string, not a number."},
        DictionaryError{One(R"({"type": "numeric"})"),
                        "dict.json, variable entry 1: each entry must be an object with a \"name\" string."},
        DictionaryError{One(R"({"name": "sex"}, "income")"),
                        "dict.json, variable entry 2: each entry must be an object with a \"name\" string."},
        DictionaryError{One(R"({"name": "sex"}, {"name": "SEX"})"), "dict.json, variable SEX: the variable is described twice."},
        DictionaryError{One(R"({"name": "age"})"), "dict.json, variable age: the data file data.csv has no variable of this name."},
        // Keys and names are quoted on one line: a line break or carriage
        // return in them is shown escaped.
        DictionaryError{R"({"variables": [], "\rles": 1})",
                        "dict.json: unknown key \"\\x0Dles\" (the keys of the dictionary are label and variables)."},
        DictionaryError{One(R"({"name": "a\nb"})"),
                        "dict.json, variable a\\x0Ab: the data file data.csv has no variable of this name."},
        DictionaryError{One(R"({"name": "sex", "type": "int"})"),
                        "dict.json, variable sex: \"type\" must be \"numeric\" or \"string\", not \"int\"."},
        DictionaryError{One(R"({"name": "sex", "lable": "Sex"})"),
                        "dict.json, variable sex: unknown key \"lable\" (the keys are name, type, width, decimals, "
                        "label, value_labels, missing and measure)."},
        DictionaryError{One(R"({"name": "sex", "label": ["Sex"]})"),
                        "dict.json, variable sex: \"label\" must be a string, not an array."},
        DictionaryError{One(R"({"name": "sex", "width": 0})"),
                        "dict.json, variable sex: \"width\" must be a whole number from 1 to 32767, not 0."},
        DictionaryError{One(R"({"name": "sex", "width": 4.5})"),
                        "dict.json, variable sex: \"width\" must be a whole number from 1 to 32767, not 4.5."},
        DictionaryError{One(R"({"name": "sex", "decimals": 17})"),
                        "dict.json, variable sex: \"decimals\" must be a whole number from 0 to 16, not 17."},
        DictionaryError{One(R"({"name": "sex", "width": 50})"),
                        "dict.json, variable sex: width 50 with 0 decimals is not a numeric format (width 1 to 40, "
                        "decimals 0 to 16 and less than the width)."},
        DictionaryError{One(R"({"name": "sex", "width": 4, "decimals": 4})"),
                        "dict.json, variable sex: width 4 with 4 decimals is not a numeric format (width 1 to 40, "
                        "decimals 0 to 16 and less than the width)."},
        DictionaryError{One(R"({"name": "code", "decimals": 2})"),
                        "dict.json, variable code: \"decimals\" is given, but the variable is a string variable."},
        DictionaryError{One(R"({"name": "sex", "value_labels": {"one": "Male"}})"),
                        "dict.json, variable sex: the value label key \"one\" is not a number, but the variable is numeric."},
        DictionaryError{One(R"({"name": "sex", "value_labels": {"1": 1}})"),
                        "dict.json, variable sex: the label of value \"1\" must be a string, not a number."},
        DictionaryError{One(R"({"name": "sex", "value_labels": ["Male"]})"),
                        "dict.json, variable sex: \"value_labels\" must be an object of value-label pairs, not an array."},
        DictionaryError{One(R"({"name": "code", "type": "string", "width": 2, "value_labels": {"ABC": "x"}})"),
                        "dict.json, variable code: the value label key \"ABC\" is longer than the variable's width 2."},
        DictionaryError{One(R"({"name": "sex", "missing": {"values": ["9"]}})"),
                        "dict.json, variable sex: the missing value \"9\" is a string, but the variable is numeric."},
        DictionaryError{One(R"({"name": "code", "missing": {"values": [9]}})"),
                        "dict.json, variable code: the missing value 9 is a number, but the variable is a string variable."},
        DictionaryError{One(R"({"name": "code", "missing": {"values": ["TOOLONG"]}})"),
                        "dict.json, variable code: the missing value \"TOOLONG\" is longer than the variable's width 2."},
        DictionaryError{One(R"({"name": "code", "missing": {"range": {"low": 1, "high": 2}}})"),
                        "dict.json, variable code: a missing-value range is given, but the variable is a string variable."},
        DictionaryError{One(R"({"name": "sex", "missing": {"range": {"low": 5, "high": 3}}})"),
                        "dict.json, variable sex: the missing-value range's low end 5 is above its high end 3."},
        DictionaryError{One(R"({"name": "sex", "missing": {"range": {}}})"),
                        "dict.json, variable sex: the missing-value \"range\" needs \"low\", \"high\" or both."},
        DictionaryError{One(R"({"name": "sex", "missing": {"range": {"from": 1}}})"),
                        "dict.json, variable sex: unknown key \"from\" in the missing-value \"range\" (the keys are low and high)."},
        DictionaryError{One(R"({"name": "sex", "missing": {"values": [null]}})"),
                        "dict.json, variable sex: a missing value must be a number or a string, not null."},
        DictionaryError{One(R"({"name": "sex", "missing": [9]})"),
                        "dict.json, variable sex: \"missing\" must be an object with \"values\" and/or \"range\", not an array."},
        DictionaryError{One(R"({"name": "sex", "missing": {"value": [9]}})"),
                        "dict.json, variable sex: unknown key \"value\" in \"missing\" (the keys are values and range)."},
        DictionaryError{One(R"({"name": "sex", "measure": "interval"})"),
                        "dict.json, variable sex: \"measure\" must be \"nominal\", \"ordinal\" or \"scale\", not \"interval\"."},
        DictionaryError{One(R"({"name": "code", "measure": "scale"})"),
                        "dict.json, variable code: \"measure\" is \"scale\", but the variable is a string variable "
                        "(nominal or ordinal only)."},
        // a declared type the data contradict: the data file's line and the variable
        DictionaryError{One(R"({"name": "other", "type": "numeric"})"),
                        "data.csv, line 2, variable other: \"x\" is not a number, but the dictionary declares other numeric."},
        DictionaryError{One(R"({"name": "code", "type": "string", "width": 1})"),
                        "data.csv, line 2, variable code: the value is 2 bytes long, more than the width 1 that the "
                        "dictionary declares."}));

TEST(DictionaryFile, BadJsonNamesThePlace) {
  const auto result = Read(kData, "{\"variables\": [\n  {\"name\": \"sex\",}\n]}");
  ASSERT_FALSE(result.Ok());
  // rfind with position 0 tests only for the prefix, because the column number depends on the
  // parser.
  EXPECT_EQ(result.Error().rfind("dict.json: the file is not valid JSON: parse error at line 2, column ", 0), 0u)
      << result.Error();
  // The parser's quote of the bad bytes stays valid text in the message.
  const auto bytes = Read(kData, "{\"variables\": [{\"name\": \"sex\", \"label\": \"\xFF\"}]}");
  ASSERT_FALSE(bytes.Ok());
  EXPECT_NE(bytes.Error().find("ill-formed UTF-8 byte"), std::string::npos) << bytes.Error();
  EXPECT_NE(bytes.Error().find("\\xFF"), std::string::npos) << bytes.Error();
  // FindInvalidUtf8 returning npos shows the message itself is valid UTF-8 once the bad byte is
  // shown escaped.
  EXPECT_EQ(FindInvalidUtf8(bytes.Error()), std::string_view::npos);
  // A number beyond the double's range is a located fault, not an escaping
  // exception (found by fuzzing: the program ended in std::terminate).
  const auto huge = Read(kData, "{\"variables\": [\n {\"name\": \"income\", \"missing\": {\"values\": [1e400]}}]}");
  ASSERT_FALSE(huge.Ok());
  // 1e400 exceeds the largest double, and the parser reports its line and column instead of ending
  // the program.
  EXPECT_EQ(huge.Error(), "dict.json: the file is not valid JSON: number overflow parsing '1e400' at line 2, column "
                          "44 (a number must lie within about 1.8e308 in magnitude).");
  const auto missing = ReadDataSetFile("/nonexistent/data.csv", "/nonexistent/dict.json");
  ASSERT_FALSE(missing.Ok());
  // Neither file exists, yet the error names the dictionary.
  EXPECT_EQ(missing.Error(), "/nonexistent/dict.json: cannot open the file (No such file or directory).");
}

// DictionaryJson must be a fixed point: writing, reading and writing again gives identical text.
TEST(DictionaryFile, JsonOfADictionaryReadsBackTheSame) {
  const auto first = Read(kData, R"({"label": "L", "variables": [
      {"name": "sex", "label": "Sex", "value_labels": {"1": "M", "2": "F"}, "missing": {"values": [9]},
       "measure": "ordinal", "width": 5, "decimals": 1},
      {"name": "income", "missing": {"values": [-1, 0.5], "range": {"high": -100}}},
      {"name": "code", "missing": {"values": ["XX", "B2"]}, "value_labels": {"A1": "a \"quoted\" label"}},
      {"name": "zip", "type": "string", "width": 9}]})");
  ASSERT_TRUE(first.Ok()) << first.Error();
  const std::string json = DictionaryJson(first.Value()->Dictionary());
  const auto second = Read(kData, json);
  ASSERT_TRUE(second.Ok()) << second.Error() << "\n" << json;
  EXPECT_EQ(DictionaryJson(second.Value()->Dictionary()), json);
  const VEXA_Variable& income = *second.Value()->GetVariable(1);
  // income's range has only a high end of -100, so -1e300 is missing and -99 is not.
  EXPECT_TRUE(income.IsMissing(OBS::Numeric(-1e300)));
  EXPECT_TRUE(income.IsMissing(OBS::Numeric(0.5)));
  EXPECT_FALSE(income.IsMissing(OBS::Numeric(-99)));
  // The declared width of 9 outlasts two trips through the JSON, even though the data alone give
  // 5.
  EXPECT_EQ(second.Value()->GetVariable(3)->GetStringWidth(), 9);
  EXPECT_EQ(second.Value()->GetVariable(0)->GetMeasurementLevel(), VEXA_MeasurementLevel::Ordinal);
}

} // namespace
