/*
 * Maps data file formats to and from their --data-format words and the file-name endings that
 * imply them, all from the one table kFormats. Each function walks that table from the top, so the
 * first matching row decides, and a name or word that matches no row falls back to Csv or to no
 * format.
 */
#include "host/procedure/data/DataFileFormat.h"

#include <array>
#include <utility>

#include "host/procedure/parser/ParserStrings.h"

namespace {

struct FormatName {
  DataFileFormat fFormat;
  std::string_view fWord;      // the --data-format word
  std::string_view fExtension; // the name's ending that says the format
};

constexpr std::array<FormatName, 9> kFormats{{
    {DataFileFormat::Csv, "csv", ""},
    {DataFileFormat::CsvGzip, "csv.gz", ".gz"},
    {DataFileFormat::CsvZstd, "csv.zst", ".zst"},
    {DataFileFormat::Dta, "dta", ".dta"},
    {DataFileFormat::Sas7bdat, "sas7bdat", ".sas7bdat"},
    {DataFileFormat::Xpt, "xpt", ".xpt"},
    {DataFileFormat::Sav, "sav", ".sav"},
    {DataFileFormat::Zsav, "zsav", ".zsav"},
    {DataFileFormat::Por, "por", ".por"},
}};

} // namespace

DataFileFormat DataFileFormatOfPath(std::string_view path) {
  for (const FormatName& f : kFormats) {
    // Csv's empty ending never matches here, so Csv is only the fallback. A path no longer than
    // the ending is skipped: "a.gz" is CsvGzip, but ".gz" alone reads as Csv.
    if (f.fExtension.empty() || path.size() <= f.fExtension.size()) continue;
    if (AreStringsEqualCase(path.substr(path.size() - f.fExtension.size()), f.fExtension)) return f.fFormat;
  }
  return DataFileFormat::Csv;
}

std::optional<DataFileFormat> ParseDataFileFormat(std::string_view word) {
  for (const FormatName& f : kFormats) {
    if (AreStringsEqualCase(word, f.fWord)) return f.fFormat;
  }
  return std::nullopt;
}

std::string_view DataFileFormatWord(DataFileFormat format) {
  for (const FormatName& f : kFormats) {
    if (f.fFormat == format) return f.fWord;
  }
  return "csv";
}

std::string DataFileFormatWords() {
  std::string words;
  for (const FormatName& f : kFormats) {
    // With rows in table order this yields "csv, csv.gz, csv.zst, dta, sas7bdat, xpt, sav, zsav,
    // por".
    if (!words.empty()) words += ", ";
    words += f.fWord;
  }
  return words;
}
