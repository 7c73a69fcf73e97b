// The formats of a data file korvel reads: comma-separated values, plain or
// compressed (gzip, zstd), and the data files of statistics packages that
// ReadStat reads (StatDataFile). A file's name says its format by its
// extension; --data-format names one for a file whose name does not.
#pragma once

#include <optional>
#include <string>
#include <string_view>

enum class DataFileFormat {
  Csv,      // any name without one of the extensions below
  CsvGzip,  // .gz (data.csv.gz)
  CsvZstd,  // .zst (data.csv.zst)
  Dta,      // .dta
  Sas7bdat, // .sas7bdat
  Xpt,      // .xpt (transport file)
  Sav,      // .sav
  Zsav,     // .zsav (.sav with compressed data)
  Por,      // .por (portable file)
};

// The format the file's name says (letter case ignored); Csv for a name
// without one of the extensions.
DataFileFormat DataFileFormatOfPath(std::string_view path);

// The format a --data-format word names ("csv", "csv.gz", "csv.zst", "dta",
// "sas7bdat", "xpt", "sav", "zsav", "por"; letter case ignored), or none.
std::optional<DataFileFormat> ParseDataFileFormat(std::string_view word);

// The --data-format word of a format ("csv.gz").
std::string_view DataFileFormatWord(DataFileFormat format);

// The words, for messages and the help text: "csv, csv.gz, ..., por".
std::string DataFileFormatWords();

// Whether the format is one of comma-separated values (plain or compressed).
inline bool IsCsvFormat(DataFileFormat format) {
  return format == DataFileFormat::Csv || format == DataFileFormat::CsvGzip || format == DataFileFormat::CsvZstd;
}
