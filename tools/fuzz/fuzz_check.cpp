/*
 * Implements the fuzzers' checks, and each broken invariant goes through Require, which prints and
 * aborts. CheckDataSet adds a bound on cases per line to CheckConsistent. CheckRoundTrip writes
 * the store as delimited text plus dictionary JSON, reads both back from memory and hands the pair
 * to CheckSame. CheckSame compares the dictionaries, then the case counts, then every column.
 */
#include "tools/fuzz/fuzz_check.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>

#include "host/math/MCMV.h"
#include "host/procedure/data/CaseFileWriter.h"
#include "host/procedure/data/DataSetFile.h"
#include "host/procedure/data/DictionaryFile.h"
#include "host/procedure/parser/ParserStrings.h"
#include "host/procedure/data/Utf8Check.h"
#include "host/procedure/data/VexaVarName.h"

namespace fuzz_check {

void Require(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "fuzz invariant broken: %s\n", what);
  std::abort();
}

void CheckRefusal(const std::string& message, std::string_view path, std::string_view otherPath) {
  Require(!message.empty(), "a refusal without a message");
  Require(message.find('\n') == std::string::npos && message.find('\r') == std::string::npos,
          "a message of more than one line");
  Require(FindInvalidUtf8(message) == std::string_view::npos, "a message that is not valid UTF-8");
  // The message must be longer than the name, start with it, and have ',' or ':' right after. With
  // path "data.csv", "data.csv: bad header" passes while "data.csv" alone or "data.csvx: …" fails.
  // An empty name never matches, so the default otherPath leaves only path.
  auto namesFile = [&message](std::string_view file) {
    return !file.empty() && message.size() > file.size() && message.compare(0, file.size(), file) == 0 &&
           (message[file.size()] == ',' || message[file.size()] == ':');
  };
  Require(namesFile(path) || namesFile(otherPath), "a message that does not name its file");
}

void CheckDataSet(const IndependentDataStore& data, std::string_view bytes) {
  // Lines are newlines plus one, and the bound is strict: "a\nb" gives 2 lines and allows at most
  // 1 case, and empty text allows none.
  const long long lines = static_cast<long long>(std::count(bytes.begin(), bytes.end(), '\n')) + 1;
  Require(data.CaseCount() >= 0 && data.CaseCount() < lines, "more cases than lines");
  CheckConsistent(data);
}

void CheckConsistent(const IndependentDataStore& data) {
  Require(data.CaseCount() >= 0, "a negative case count");
  Require(data.ColumnCount() >= 1, "a data set without variables");
  std::set<std::string> names;
  for (int c = 0; c < data.ColumnCount(); ++c) {
    const VEXA_Variable& v = *data.GetVariable(c);
    const std::string& name = v.GetName().str();
    Require(VexaVarName::IsValidName(name), "an invalid variable name");
    // Names enter the set through GetUpperString, so uniqueness is judged on that form rather than
    // on the name as written.
    Require(names.insert(GetUpperString(name)).second, "a variable name twice");
    Require(v.GetFormat().IsValid() && v.GetFormatEx().fWrite.IsValid(), "an invalid format");
    if (v.IsNumeric()) {
      const auto column = data.NumericColumn(c);
      Require(static_cast<long long>(column.size()) == data.CaseCount(), "a numeric column of the wrong length");
      // Every stored number must be finite; NaN and infinities both fail.
      for (const double x : column) Require(std::isfinite(x), "a value that is not finite");
    } else {
      const auto column = data.StringColumn(c);
      Require(static_cast<long long>(column.size()) == data.CaseCount(), "a string column of the wrong length");
      Require(v.GetStringWidth() >= 1 && v.GetStringWidth() <= 32767, "a string width out of bounds");
      for (const std::string& s : column) {
        // The width is compared with the string's size in bytes, not in characters.
        Require(s.size() <= static_cast<std::size_t>(v.GetStringWidth()), "a string longer than its width");
        Require(FindInvalidUtf8(s) == std::string_view::npos, "a string that is not valid UTF-8");
      }
    }
  }
}

void CheckRoundTrip(const IndependentDataStore& data, char delimiter) {
  const std::string text = CaseFileText(data, delimiter);
  const std::string dictionary = DictionaryJson(data.Dictionary());
  CsvOptions options;
  options.fDelimiter = delimiter;
  // The same delimiter is used to read as to write, and the names only label any messages.
  auto back = ReadDataSetText(text, "saved.csv", dictionary, "saved.json", options);
  // The reader's error is printed before Require aborts, so the cause shows beside the broken
  // invariant.
  if (!back.Ok()) std::fprintf(stderr, "read back: %s\n", back.Error().c_str());
  Require(back.Ok(), "a data set that cannot be read back");
  CheckSame(data, *back.Value(), "when read back");
}

void CheckSame(const IndependentDataStore& data, const IndependentDataStore& again, const char* when) {
  // Prints the invariant followed by `when`, e.g. "a number that changes when read back", before
  // aborting.
  const auto require = [when](bool ok, const char* what) {
    if (!ok) std::fprintf(stderr, "%s %s\n", what, when);
    Require(ok, what);
  };
  // Comparing the JSON text covers everything the dictionary holds in a single comparison.
  require(DictionaryJson(again.Dictionary()) == DictionaryJson(data.Dictionary()), "a dictionary that changes");
  require(again.CaseCount() == data.CaseCount(), "a case count that changes");
  for (int c = 0; c < data.ColumnCount(); ++c) {
    // The column's type is taken from the first store; the four-iterator std::equal also fails
    // when the lengths differ.
    if (data.GetVariable(c)->IsNumeric()) {
      const auto a = data.NumericColumn(c);
      const auto b = again.NumericColumn(c);
      require(std::equal(a.begin(), a.end(), b.begin(), b.end(),
                         [](double x, double y) { return std::memcmp(&x, &y, sizeof x) == 0; }),
              "a number that changes");
    } else {
      const auto a = data.StringColumn(c);
      const auto b = again.StringColumn(c);
      require(std::equal(a.begin(), a.end(), b.begin(), b.end()), "a string that changes");
    }
  }
}

} // namespace fuzz_check
