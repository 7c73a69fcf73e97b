// Test support: small data files of statistics packages written with
// ReadStat's own writer, so that the reader is checked against files it did
// not make (and the tests need nothing installed beyond the library).
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace stattest {

enum class StatFormat { Dta, Sav, Zsav, Xpt, Sas7bdat };

struct StatColumn {
  std::string fName;
  bool fbString = false;
  int fWidth = 0;                  // strings: bytes
  std::string fLabel;
  std::string fFormat;             // the display format as the package writes it, or empty
  std::string fLabelSet;           // the label set's name, or empty
  std::vector<double> fvMissingValues;
  std::optional<std::pair<double, double>> fMissingRange;
  std::vector<std::string> fvMissingStrings;
  int fMeasure = 0;                // ReadStat's readstat_measure_t
  std::vector<double> fvNumbers;   // NaN: system-missing
  std::vector<std::string> fvStrings;
};

struct StatLabelSet {
  std::string fName;
  bool fbString = false;
  std::vector<std::pair<double, std::string>> fvNumeric;
  std::vector<std::pair<std::string, std::string>> fvText;
};

struct StatFile {
  std::string fLabel;
  std::vector<StatLabelSet> fvLabelSets;
  std::vector<StatColumn> fvColumns;
};

// Writes the file; an empty string on success, else ReadStat's message.
std::string WriteStatFile(const std::string& path, StatFormat format, const StatFile& file);

} // namespace stattest
