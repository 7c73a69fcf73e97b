// Reading data files: table-driven over small CSV texts, each either with the
// columns it must give or with the exact message that refuses it; declared
// column types; missing-value words; variable attributes inferred from the
// data; files on disk.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "host/math/MCMV.h"
#include "host/procedure/data/CsvReader.h"
#include "host/procedure/data/DataSetFile.h"
#include "host/procedure/data/FileBytes.h"

namespace {

// Short name for the system-missing value in the expected columns below.
constexpr double M = MCMV::gMissingValue;

// The expected contents of one column: its name, its type, and values in the vector of that type
// only, the other vector left empty.
struct Column {
  std::string fName;
  bool fbNumeric;
  std::vector<double> fvNumbers;
  std::vector<std::string> fvStrings;
};
Column Num(std::string name, std::vector<double> values) { return Column{std::move(name), true, std::move(values), {}}; }
Column Str(std::string name, std::vector<std::string> values) {
  return Column{std::move(name), false, {}, std::move(values)};
}

// Reads the text as though it came from a file named data.csv, which is why every expected message
// starts with that name. There are no declarations and the delimiter is a comma unless given.
FileResult<std::unique_ptr<IndependentDataStore>> Read(const std::string& text, std::span<const CsvColumnDeclaration> declared = {},
                                                       char delimiter = ',') {
  return ReadCsvData(text, "data.csv", CsvOptions{delimiter}, declared);
}

// Checks the column count, then each column's name, type and values in order. The case count is
// compared with each column's expected length, so all expected columns must be the same length.
// The type check is an ASSERT because the getter of the wrong type would yield an empty span and a
// misleading diff.
void ExpectColumns(const IndependentDataStore& data, const std::vector<Column>& expected) {
  ASSERT_EQ(data.ColumnCount(), static_cast<int>(expected.size()));
  for (int c = 0; c < data.ColumnCount(); ++c) {
    const Column& want = expected[static_cast<std::size_t>(c)];
    const VEXA_Variable& v = *data.GetVariable(c);
    EXPECT_EQ(v.GetName().str(), want.fName);
    ASSERT_EQ(v.IsNumeric(), want.fbNumeric) << want.fName;
    if (want.fbNumeric) {
      const auto got = data.NumericColumn(c);
      EXPECT_EQ(std::vector<double>(got.begin(), got.end()), want.fvNumbers) << want.fName;
      EXPECT_EQ(data.CaseCount(), static_cast<long long>(want.fvNumbers.size()));
    } else {
      const auto got = data.StringColumn(c);
      EXPECT_EQ(std::vector<std::string>(got.begin(), got.end()), want.fvStrings) << want.fName;
      EXPECT_EQ(data.CaseCount(), static_cast<long long>(want.fvStrings.size()));
    }
  }
}

// One text that must read, with a label printed when it does not.
struct ValidCase {
  const char* fWhat;
  std::string fText;
  std::vector<Column> fvColumns;
};

class CsvReads : public ::testing::TestWithParam<ValidCase> {};

TEST_P(CsvReads, TheExpectedColumns) {
  const auto result = Read(GetParam().fText);
  ASSERT_TRUE(result.Ok()) << GetParam().fWhat << ": " << result.Error();
  ExpectColumns(*result.Value(), GetParam().fvColumns);
}

// A column is numeric only when every non-missing field parses as a finite number; one text field
// makes it string, with every field kept as written. Blank lines are not all treated alike: in a
// one-variable file an inner blank line is a missing value, while at the end it is ignored. An
// empty first name beside other columns becomes rowname, or the next free name compared without
// case; in the third-to-last case RowName and rowname_2 are taken, so it becomes rowname_3. The
// case names use the index because the labels hold characters that gtest names do not allow.
INSTANTIATE_TEST_SUITE_P(
    Texts, CsvReads,
    ::testing::Values(
        ValidCase{"numbers, LF", "a,b\n1,2\n3,4\n", {Num("a", {1, 3}), Num("b", {2, 4})}},
        ValidCase{"CRLF, no final line end", "a,b\r\n1,x\r\n2,y", {Num("a", {1, 2}), Str("b", {"x", "y"})}},
        ValidCase{"empty numeric fields are system-missing", "a,b\n1,\n,2\n \t,3\n", {Num("a", {1, M, M}), Num("b", {M, 2, 3})}},
        ValidCase{"quoted fields: delimiters, doubled quotes, line ends",
                  "name,n\n\"Smith, J.\",1\n\"say \"\"hi\"\"\",2\n\"two\r\nlines\",3\n\"\"\"\",4\n",
                  {Str("name", {"Smith, J.", "say \"hi\"", "two\r\nlines", "\""}), Num("n", {1, 2, 3, 4})}},
        ValidCase{"every number form, quoted or blank-padded",
                  "x\n12\n-0.5\n.5\n+3\n1.5e-8\n2E10\n  7  \n\"8\"\n\"\"\n",
                  {Num("x", {12, -0.5, 0.5, 3, 1.5e-8, 2e10, 7, 8, M})}},
        ValidCase{"one text field makes the column string, every field kept as written",
                  "x,y\n1,1\n 2 ,abc\n3,\n4, 5\n",
                  {Num("x", {1, 2, 3, 4}), Str("y", {"1", "abc", "", " 5"})}},
        ValidCase{"NA and NaN are missing in a numeric column, quoted or blank-padded",
                  "a,b\n1,NA\nNaN,2\n\"NA\", NaN \n", {Num("a", {1, M, M}), Num("b", {M, 2, M})}},
        ValidCase{"a column of missing values only is numeric", "a,b\nNA,1\n,2\nNaN,3\n",
                  {Num("a", {M, M, M}), Num("b", {1, 2, 3})}},
        ValidCase{"beside text, missing-value words, infinities and huge numbers are text",
                  "x\ninf\nNA\n1e400\nabc\n", {Str("x", {"inf", "NA", "1e400", "abc"})}},
        ValidCase{"R's write.csv: a row-name column with an empty name",
                  "\"\",\"y\",\"g\"\n\"1\",NA,\"a\"\n\"2\",3,NA\n",
                  {Num("rowname", {1, 2}), Num("y", {M, 3}), Str("g", {"a", "NA"})}},
        ValidCase{"pandas' to_csv: an index column with an empty name, empty cells", ",y,s\n0,,a\n1,2.5,\n",
                  {Num("rowname", {0, 1}), Num("y", {M, 2.5}), Str("s", {"a", ""})}},
        ValidCase{"the row-name column takes a free name", " ,RowName,rowname_2\nr1,1,2\n",
                  {Str("rowname_3", {"r1"}), Num("RowName", {1}), Num("rowname_2", {2})}},
        ValidCase{"a header alone: no cases, numeric", "a,b\n", {Num("a", {}), Num("b", {})}},
        ValidCase{"byte-order mark skipped, blank lines at the end ignored", "\xEF\xBB\xBF" "a\n1\n\r\n\n",
                  {Num("a", {1})}},
        ValidCase{"inner blank line of a one-variable file is a missing value", "a\n1\n\n2\n", {Num("a", {1, M, 2})}},
        ValidCase{"header names trimmed", " a ,\tb \n1,2\n", {Num("a", {1}), Num("b", {2})}},
        ValidCase{"byte-order marks around header names dropped (found by fuzzing: a name beginning with one "
                  "did not read back)",
                  "\xEF\xBB\xBF\xEF\xBB\xBF" "a, \xEF\xBB\xBF" "b\xEF\xBB\xBF\n1,2\n", {Num("a", {1}), Num("b", {2})}},
        ValidCase{"a lone CR is text", "s\nab\rc\n", {Str("s", {"ab\rc"})}},
        ValidCase{"UTF-8 text and names", "Stadt,n\nZ\xC3\xBCrich,1\n\xE6\x9D\xB1\xE4\xBA\xAC,2\n",
                  {Str("Stadt", {"Z\xC3\xBCrich", "\xE6\x9D\xB1\xE4\xBA\xAC"}), Num("n", {1, 2})}},
        ValidCase{"quoted last field without a line end", "a,b\n1,\"x\"", {Num("a", {1}), Str("b", {"x"})}},
        ValidCase{"a delimiter at the end of the file leaves an empty last field", "a,b\n1,", {Num("a", {1}), Num("b", {M})}}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

struct ErrorCase {
  std::string fText;
  std::string fMessage;
};

class CsvRefuses : public ::testing::TestWithParam<ErrorCase> {};

// ASSERT_FALSE stops the test before Error() is read from a result that succeeded.
TEST_P(CsvRefuses, WithTheExactMessage) {
  const auto result = Read(GetParam().fText);
  ASSERT_FALSE(result.Ok());
  EXPECT_EQ(result.Error(), GetParam().fMessage);
}

// The shared tail of the invalid-name message; each case prefixes it with the quoted name, with
// line ends shown escaped.
const std::string kNameRule =
    " is not a valid variable name (a name begins with a letter, @ or #, goes on with letters, digits, _, ., @, # "
    "or $, does not end with a period, has at most 64 bytes and is not a reserved word such as BY or WITH).";

INSTANTIATE_TEST_SUITE_P(
    Texts, CsvRefuses,
    ::testing::Values(
        ErrorCase{"", "data.csv: the file is empty; its first line must name the variables."},
        ErrorCase{"\xEF\xBB\xBF\r\n\n", "data.csv: the file is empty; its first line must name the variables."},
        ErrorCase{"a,,c\n1,2,3\n", "data.csv, line 1, column 2: the variable name is empty."},
        ErrorCase{"\"\"\n1\n", "data.csv, line 1, column 1: the variable name is empty."},
        ErrorCase{"  \xEF\xBB\xBF\r\n", "data.csv, line 1, column 1: the variable name is empty."},
        ErrorCase{"a,b,\n", "data.csv, line 1, column 3: the variable name is empty."},
        ErrorCase{"a,1x\n", "data.csv, line 1, column 2: \"1x\"" + kNameRule},
        ErrorCase{"a,by\n", "data.csv, line 1, column 2: \"by\"" + kNameRule},
        ErrorCase{"a,\"b c\"\n", "data.csv, line 1, column 2: \"b c\"" + kNameRule},
        ErrorCase{"a,\"b\r\nc\"\n", "data.csv, line 1, column 2: \"b\\r\\nc\"" + kNameRule},
        ErrorCase{"Age,x,AGE\n", "data.csv, line 1, column 3: the variable name AGE repeats Age of column 1 (names "
                                 "ignore letter case)."},
        ErrorCase{"a,b\xC3\n", "data.csv, line 1, column 2: the variable name is not valid UTF-8 (byte 2 is 0xC3)."},
        ErrorCase{"a,\"b\n", "data.csv, line 1, column 2: the quoted field that begins on this line is not closed "
                             "before the end of the file."},
        ErrorCase{"a,b\n1,2\n3\n", "data.csv, line 3: the row has 1 field but the header names 2 variables; b has no value."},
        ErrorCase{"a,b\n1,2,3\n", "data.csv, line 2: the row has 3 fields but the header names 2 variables."},
        ErrorCase{"a,b\n1,2\n\n3,4\n", "data.csv, line 3: the row has 1 field but the header names 2 variables; b has no value."},
        // lines are counted through quoted line ends
        ErrorCase{"s,n\n\"a\nb\",1\n\"c\",2,3\n", "data.csv, line 4: the row has 3 fields but the header names 2 variables."},
        ErrorCase{"a,b\n1,\"open\n2,3\n", "data.csv, line 2, variable b: the quoted field that begins on this line is "
                                          "not closed before the end of the file."},
        ErrorCase{"a,b\n1,5\" screen\n", "data.csv, line 2, variable b: a quote inside an unquoted field (a field "
                                         "holding quotes must be quoted as a whole, each of its quotes doubled)."},
        ErrorCase{"a,b\n1,\"ab\"c\n", "data.csv, line 2, variable b: text follows the closing quote of a quoted field."},
        ErrorCase{"a,b\n\"x\ny\"z,1\n", "data.csv, line 3, variable a: text follows the closing quote of a quoted field."},
        ErrorCase{"a,s\n1,ok\n2,\xFF\n", "data.csv, line 3, variable s: the value is not valid UTF-8 (byte 1 is 0xFF)."},
        ErrorCase{"a,s\n1,ab\xED\xA0\x80\n", "data.csv, line 2, variable s: the value is not valid UTF-8 (byte 3 is 0xED)."},
        // the row's length is the fault, not its misplaced text
        ErrorCase{"a,s\n\xFF\n", "data.csv, line 2: the row has 1 field but the header names 2 variables; s has no value."},
        // out of range or infinite in a column of numbers: the cell, not a string column
        ErrorCase{"x\n1\n1e400\n", "data.csv, line 3, variable x: the number 1e400 is out of range (no value can "
                                   "exceed about 1.8e308 in magnitude)."},
        ErrorCase{"x\n1\n -Inf \n", "data.csv, line 3, variable x: \"-Inf\" is an infinite value; a value must be a "
                                    "finite number (to read \"-Inf\" as missing, list it in --na-values)."},
        ErrorCase{"x\nnan\nNA\n", "data.csv, line 2, variable x: \"nan\" is not a number; a value must be a finite "
                                  "number (to read \"nan\" as missing, list it in --na-values)."},
        // the earliest of such cells, whichever its column
        ErrorCase{"a,b\n1,2\n3,inf\n-1e999,4\n", "data.csv, line 3, variable b: \"inf\" is an infinite value; a "
                                                "value must be a finite number (to read \"inf\" as missing, list "
                                                "it in --na-values)."},
        ErrorCase{"a,b\n1,2\n3,inf\n-1e999,4\n5,x\n", "data.csv, line 4, variable a: the number -1e999 is out of "
                                                      "range (no value can exceed about 1.8e308 in magnitude)."},
        // old Mac OS line ends (CR alone): said as such, not as a bad name
        ErrorCase{"low,age,lwt\r0,19,182\r1,33,155\r",
                  "data.csv: the lines of the file end with a carriage return alone (the line end of old Mac OS "
                  "files); lines must end with LF or CR LF. Convert the file first (for example: tr '\\r' '\\n' "
                  "< data.csv > converted.csv)."},
        // a NUL byte: located, whether the column would be a number or text
        ErrorCase{std::string("x,y\n1,2\n3,4\0\n", 13),
                  "data.csv, line 3, variable y: the value holds a NUL byte (byte 2 is 0x00); a CSV data file is "
                  "UTF-8 text without NUL bytes (is it a binary file, or text saved as UTF-16?)."},
        ErrorCase{std::string("s,n\nab,1\na\0b,2\n", 15),
                  "data.csv, line 3, variable s: the value holds a NUL byte (byte 2 is 0x00); a CSV data file is "
                  "UTF-8 text without NUL bytes (is it a binary file, or text saved as UTF-16?)."},
        ErrorCase{std::string("a,\0b\n1,2\n", 9),
                  "data.csv, line 1, column 2: the variable name holds a NUL byte (byte 1 is 0x00); a CSV data "
                  "file is UTF-8 text without NUL bytes (is it a binary file, or text saved as UTF-16?)."},
        ErrorCase{"s\n" + std::string(32768, 'x') + "\n",
                  "data.csv, line 2, variable s: the value is 32768 bytes long, more than a string variable can hold "
                  "(32767)."}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

// Declarations match columns by position. Declared string, zip keeps its leading zero and keeps
// "NA" as text; declared numeric, n turns blank and NA into missing; the empty third entry leaves
// x to inference.
TEST(CsvDeclared, TypesFromTheDictionaryDriveTheRead) {
  const std::vector<CsvColumnDeclaration> declared = {{VEXA_VarType::String, 0}, {VEXA_VarType::Numeric, 0}, {}};
  const auto ok = Read("zip,n,x\n01234,1,2\n10115,,3\nNA,NA,4\n", declared);
  ASSERT_TRUE(ok.Ok()) << ok.Error();
  ExpectColumns(*ok.Value(), {Str("zip", {"01234", "10115", "NA"}), Num("n", {1, M, M}), Num("x", {2, 3, 4})});

  struct Refused {
    std::string fText;
    std::vector<CsvColumnDeclaration> fDeclared;
    std::string fMessage;
  };
  const std::vector<Refused> refused = {
      {"x,y\n1,2\n3,abc\n", {{VEXA_VarType::Numeric, 0}, {VEXA_VarType::Numeric, 0}},
       "data.csv, line 3, variable y: \"abc\" is not a number, but the dictionary declares y numeric."},
      {"x\n" + std::string(50, 'z') + "\n", {{VEXA_VarType::Numeric, 0}},
       "data.csv, line 2, variable x: \"" + std::string(40, 'z') +
           "...\" is not a number, but the dictionary declares x numeric."},
      {"x\n\xC3(\n", {{VEXA_VarType::Numeric, 0}},
       "data.csv, line 2, variable x: the value is not valid UTF-8 (byte 1 is 0xC3)."},
      // declared numeric: the first infinite cell ends the read even with text further down
      {"x\n1\nInf\nabc\n", {{VEXA_VarType::Numeric, 0}},
       "data.csv, line 3, variable x: \"Inf\" is an infinite value; a value must be a finite number (to read "
       "\"Inf\" as missing, list it in --na-values)."},
      {"s\nabc\nabcd\n", {{VEXA_VarType::String, 3}},
       "data.csv, line 3, variable s: the value is 4 bytes long, more than the width 3 that the dictionary declares."},
      // an undeclared type with a declared width: the width binds once the column is text
      {"s\n12345\nabc\n", {{std::nullopt, 3}},
       "data.csv, line 2, variable s: the value is 5 bytes long, more than the width 3 that the dictionary declares."},
  };
  // The ASSERT prints the expected message, so a text that was wrongly read shows which case it
  // was.
  for (const Refused& r : refused) {
    const auto result = Read(r.fText, r.fDeclared);
    ASSERT_FALSE(result.Ok()) << r.fMessage;
    EXPECT_EQ(result.Error(), r.fMessage);
  }
}

// With every id an integer the format is F 8.0, and score's widest fraction, 10.125, gives 3
// decimals. City's width is the length in bytes of its longest value, "Ulan Bator", which is 10. A
// column with no value at all is numeric, and the blank city of the third case reads back as an
// empty string.
TEST(CsvInferred, WidthsFormatsAndLevels) {
  const auto result = Read("id,score,city,empty\n1,2.5,Rome,\n2,10.125,Ulan Bator,\n3,,,\n");
  ASSERT_TRUE(result.Ok()) << result.Error();
  const IndependentDataStore& data = *result.Value();
  const VEXA_Variable& id = *data.GetVariable(0);
  const VEXA_Variable& score = *data.GetVariable(1);
  const VEXA_Variable& city = *data.GetVariable(2);
  const VEXA_Variable& empty = *data.GetVariable(3);
  EXPECT_EQ(id.GetFormat(), (VEXA_Format{VEXA_FormatType::F, 8, 0}));
  EXPECT_EQ(score.GetFormat(), (VEXA_Format{VEXA_FormatType::F, 8, 3}));
  EXPECT_EQ(score.GetFormatEx().fWrite, score.GetFormat());
  EXPECT_EQ(id.GetMeasurementLevel(), VEXA_MeasurementLevel::Scale);
  EXPECT_EQ(city.GetType(), VEXA_VarType::String);
  EXPECT_EQ(city.GetStringWidth(), 10);
  EXPECT_EQ(city.GetMeasurementLevel(), VEXA_MeasurementLevel::Nominal);
  EXPECT_TRUE(empty.IsNumeric()); // no value at all: numeric, every case missing
  EXPECT_EQ(data.GetStringValue(2, 2), "");
}

// The given list replaces NA and NaN. Matching is on the trimmed, unquoted text and not on the
// value: " NULL " matches both NULL and "NULL", and "-99.0" is not "-99", so it reads as the
// number -99.
TEST(CsvOptionsTest, MissingValueWordsReplaceTheDefaults) {
  CsvOptions options;
  options.fvMissingTokens = {"-99", ".", " NULL "};
  const auto replaced = ReadCsvData("x,y,z\n-99,1,NULL\n.,2,3\n-99.0,3,\"NULL\"\n", "data.csv", options, {});
  ASSERT_TRUE(replaced.Ok()) << replaced.Error();
  ExpectColumns(*replaced.Value(), {Num("x", {M, M, -99}), Num("y", {1, 2, 3}), Num("z", {M, 3, M})});

  // With no words listed, NA and Inf are text, so x becomes a string column that keeps its empty
  // field as "".
  options.fvMissingTokens = {};
  const auto none = ReadCsvData("x,y\nNA,1\n,2\nInf,3\n", "data.csv", options, {});
  ASSERT_TRUE(none.Ok()) << none.Error();
  ExpectColumns(*none.Value(), {Str("x", {"NA", "", "Inf"}), Num("y", {1, 2, 3})});

  // Listed, an infinity is a missing value like any other word.
  options.fvMissingTokens = {"NA", "Inf", "-Inf"};
  const auto infinities = ReadCsvData("x\nInf\n2\n-Inf\n", "data.csv", options, {});
  ASSERT_TRUE(infinities.Ok()) << infinities.Error();
  ExpectColumns(*infinities.Value(), {Num("x", {M, 2, M})});
}

TEST(CsvOptionsTest, MissingValueListAsTheOptionGivesIt) {
  struct ListCase {
    std::string fText;
    std::vector<std::string> fWords;
  };
  // ParseList splits on commas, trims blanks, and drops empty words and repeats, so " NA ,
  // NULL,,NA, " gives NA and NULL, and "" or "," gives no words at all.
  for (const ListCase& c : std::vector<ListCase>{{"NA,NaN", {"NA", "NaN"}},
                                                 {" NA , NULL,,NA, ", {"NA", "NULL"}},
                                                 {"", {}},
                                                 {",", {}},
                                                 {"-99", {"-99"}}}) {
    const auto parsed = CsvMissingTokens::ParseList(c.fText);
    ASSERT_TRUE(parsed.Ok()) << c.fText;
    EXPECT_EQ(parsed.Value(), c.fWords) << c.fText;
  }
  // A quote in a word is refused, because quotes are stripped from every field before matching, so
  // no field could equal such a word.
  const auto quoted = CsvMissingTokens::ParseList("NA,\"NULL\"");
  ASSERT_FALSE(quoted.Ok());
  EXPECT_EQ(quoted.Error(), "The missing-value word \"\"NULL\"\" holds a quote or a line end; no field can match it.");
  EXPECT_EQ(CsvMissingTokens::Defaults(), (std::vector<std::string>{"NA", "NaN"}));
}

// With ';' as the delimiter the comma is ordinary text, so "1,5" is not a number and a becomes a
// string column.
TEST(CsvOptionsTest, OtherDelimitersAndRefusedOnes) {
  const auto semicolon = Read("a;b\n1,5;\"x;y\"\n", {}, ';');
  ASSERT_TRUE(semicolon.Ok()) << semicolon.Error();
  ExpectColumns(*semicolon.Value(), {Str("a", {"1,5"}), Str("b", {"x;y"})});
  const auto tab = Read("a\tb\n1\t2\n", {}, '\t');
  ASSERT_TRUE(tab.Ok()) << tab.Error();
  ExpectColumns(*tab.Value(), {Num("a", {1}), Num("b", {2})});
  for (const char bad : {'.', '-', '+', '"', '\n', '\r', 'x', '7', '\0'}) {
    const auto result = Read("a\n1\n", {}, bad);
    ASSERT_FALSE(result.Ok()) << static_cast<int>(bad);
    EXPECT_EQ(result.Error(), "The delimiter must be one ASCII character other than a letter, a digit, a quote, '.', "
                              "'+', '-' or a line end.");
  }
}

// Random texts over the bytes that matter to the scanner: every one is read
// or refused with a located message, never half-read (run it under the
// sanitizers to see that no byte outside the text is touched).
TEST(CsvRobustness, RandomTextsAreReadWholeOrRefused) {
  // The pieces mix quotes, every kind of line end, bytes that are not valid UTF-8, and number-like
  // words, so random joins reach quoting, row-length, inference and encoding faults.
  const std::string alphabet[] = {"a", "1", ".5", ",", "\"", "\n", "\r", "\r\n", " ", "\xFF", "\xC3\xBC", "e", "-",
                                  "NA", "inf", "9e999"};
  std::mt19937 random(99);
  int read = 0;
  for (int i = 0; i < 20000; ++i) {
    // Two texts in three start with a valid header so that most reach the data rows; the rest
    // exercise header parsing.
    std::string text = (i % 3 != 0) ? "a,b\n" : "";
    const int length = static_cast<int>(random() % 24);
    for (int k = 0; k < length; ++k) text += alphabet[random() % std::size(alphabet)];
    const auto result = Read(text);
    if (!result.Ok()) {
      // rfind from position 0 tests for a prefix: every refusal must begin with the file name,
      // that is, be located.
      ASSERT_EQ(result.Error().rfind("data.csv", 0), 0u) << result.Error();
      continue;
    }
    ++read;
    const IndependentDataStore& data = *result.Value();
    for (int c = 0; c < data.ColumnCount(); ++c) {
      // A text that is read must be whole: every column holds exactly one value per case.
      const std::size_t n = data.GetVariable(c)->IsNumeric() ? data.NumericColumn(c).size() : data.StringColumn(c).size();
      ASSERT_EQ(n, static_cast<std::size_t>(data.CaseCount()));
    }
  }
  EXPECT_GT(read, 1000);
}

// Each test gets its own directory, created by mkdtemp, which replaces the XXXXXX in place so that
// pattern then holds the path; it is removed after the test.
class CsvFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/korvel_csv_read_XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    fDir = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(fDir); }
  std::string Write(const std::string& name, const std::string& text) {
    const std::string path = fDir + "/" + name;
    // Binary mode writes the bytes unchanged, so CR LF and CR stay as the test gives them.
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  std::string fDir;
};

TEST_F(CsvFiles, ReadsMappedFilesAndNamesThemInMessages) {
  const std::string path = Write("d.csv", "x,s\n1.5,a\n,\"b,c\"\n");
  const auto ok = ReadDataSetFile(path, "");
  ASSERT_TRUE(ok.Ok()) << ok.Error();
  ExpectColumns(*ok.Value(), {Num("x", {1.5, M}), Str("s", {"a", "b,c"})});

  const std::string bad = Write("bad.csv", "x\n1\n2,3\n");
  const auto refused = ReadDataSetFile(bad, "");
  ASSERT_FALSE(refused.Ok());
  // A file read from disk is named by its full path in place of data.csv. With one variable the
  // message says "variable", not "variables".
  EXPECT_EQ(refused.Error(), bad + ", line 3: the row has 2 fields but the header names 1 variable.");

  const std::string empty = Write("empty.csv", "");
  const auto emptyResult = ReadDataSetFile(empty, "");
  ASSERT_FALSE(emptyResult.Ok());
  EXPECT_EQ(emptyResult.Error(), empty + ": the file is empty; its first line must name the variables.");

  // Open failures carry the system's error text after the path.
  const auto missing = ReadDataSetFile(fDir + "/nosuch.csv", "");
  ASSERT_FALSE(missing.Ok());
  EXPECT_EQ(missing.Error(), fDir + "/nosuch.csv: cannot open the file (No such file or directory).");
  const auto directory = ReadDataSetFile(fDir, "");
  ASSERT_FALSE(directory.Ok());
  EXPECT_EQ(directory.Error(), fDir + ": cannot read the file (it is a directory).");
}

// A scan hands back the bytes it has finished with, in order, so that a large
// mapped file never sits in memory whole; the dropped pages come back from
// the file when read again (the second scan of a column that turned out to
// hold text reads them), and the data are the same.
TEST_F(CsvFiles, AScanHandsBackTheBytesItHasFinishedWith) {
  constexpr int kRows = 1500000;
  std::string text = "x,g\n";
  text.reserve(static_cast<std::size_t>(kRows) * 16);
  double sum = 0.0;
  for (int i = 0; i < kRows; ++i) {
    // i * 7919 reaches about 1.19e10 for i = 1,499,999, past the int range, hence the long long
    // before the modulus.
    const int value = static_cast<int>((static_cast<long long>(i) * 7919) % 100000);
    sum += value;
    // The column g looks numeric up to its last row, which has text: the
    // reader then scans the file a second time for g's strings.
    text += std::to_string(value) + "," + (i + 1 < kRows ? std::to_string(i % 10) : std::string("z")) + "\n";
  }
  const std::string path = Write("large.csv", text);
  const auto mapped = FileBytes::Read(path);
  ASSERT_TRUE(mapped.Ok()) << mapped.Error();
  const FileBytes& file = mapped.Value();
  // Records each range the scan hands back, then returns those pages of the mapping.
  std::vector<std::pair<std::size_t, std::size_t>> released;
  const auto data = ReadCsvData(file.View(), path, CsvOptions{}, {}, [&](std::size_t begin, std::size_t end) {
    released.emplace_back(begin, end);
    file.Release(begin, end);
  });
  ASSERT_TRUE(data.Ok()) << data.Error();
  ASSERT_EQ(data.Value()->CaseCount(), kRows);
  const auto x = data.Value()->NumericColumn(0);
  double got = 0.0;
  for (const double v : x) got += v;
  EXPECT_EQ(got, sum);
  const auto g = data.Value()->StringColumn(1);
  EXPECT_EQ(g[12345], "5");
  EXPECT_EQ(g[kRows - 1], "z");

  // Three scans (line count, numbers, strings), each handing back contiguous
  // ranges from the end of the header onwards, and nearly the whole file.
  ASSERT_FALSE(released.empty());
  // The length of the header "x,g\n".
  const std::size_t dataStart = 4;
  int scans = 0;
  std::size_t covered = 0;
  for (std::size_t i = 0; i < released.size(); ++i) {
    const auto [begin, end] = released[i];
    EXPECT_LT(begin, end);
    EXPECT_LE(end, text.size());
    // A range that does not continue where the previous one ended starts a new scan, and every
    // scan must start right after the header.
    if (i == 0 || begin != released[i - 1].second) {
      EXPECT_EQ(begin, dataStart) << i;
      ++scans;
    }
    covered += end - begin;
  }
  EXPECT_EQ(scans, 3);
  // std::size_t{8} << 20 is 8 MiB. Each of the three scans must hand back all of the data but at
  // most 8 MiB of it, the bound being 3 × ((size − 8 MiB) − 4).
  EXPECT_GT(covered, 3 * (text.size() - (std::size_t{8} << 20)) - 3 * dataStart);
  // The mapping still reads as the file after its pages were given back.
  EXPECT_TRUE(file.View() == text);
}

TEST_F(CsvFiles, ReadsAPipe) {
  const std::string path = Write("p.csv", "a,b\n1,2\n");
  // Running cat makes the file reach FileBytes through a pipe rather than as a regular file.
  // /dev/fd/N names the pipe's descriptor, and pclose comes only after the read so that the pipe
  // stays open while it is read.
  FILE* pipe = ::popen(("cat " + path).c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  const auto bytes = FileBytes::Read("/dev/fd/" + std::to_string(::fileno(pipe)));
  ::pclose(pipe);
  ASSERT_TRUE(bytes.Ok()) << bytes.Error();
  EXPECT_EQ(bytes.Value().View(), "a,b\n1,2\n");
}

} // namespace
