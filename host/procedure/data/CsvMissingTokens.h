// The words that stand for a missing value in a numeric column of a data
// file, besides the empty field: "NA" and "NaN" by default, the cells that R's
// write.csv and pandas' to_csv (with na_rep="NaN") write for a missing number.
// Other programs write other words ("NULL", ".", "-99"); the list is
// replaceable (the program's --na-values option).
//
// A field matches when its text, blanks and tabs around it ignored, equals a
// word of the list exactly (letter case counts, as in R and pandas; a quoted
// field matches like an unquoted one). Words are not numbers only: "-99" in
// the list makes the field "-99" missing (but not "-99.0"). The list says
// nothing about string columns, whose fields are kept as written.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "host/procedure/data/FileResult.h"

class CsvMissingTokens {
 public:
  // The default list: NA and NaN.
  static std::vector<std::string> Defaults();
  // The list as the program's option gives it: words separated by commas,
  // blanks around each ignored; "" (or only commas) is the empty list. A word
  // that holds a quote or a line end cannot match a field and is refused.
  static FileResult<std::vector<std::string>> ParseList(std::string_view text);

  explicit CsvMissingTokens(const std::vector<std::string>& words);

  // `text` is a field's text with the blanks around it removed, not empty.
  bool Matches(std::string_view text) const {
    return fbvFirstByte[static_cast<unsigned char>(text.front())] && MatchesWord(text);
  }

 private:
  bool MatchesWord(std::string_view text) const;

  std::vector<std::string> fvWords;
  std::array<bool, 256> fbvFirstByte{}; // the first bytes of the words: most fields fail here
};
