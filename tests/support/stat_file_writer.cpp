/*
 * Writes a StatFile through ReadStat's writer in one of five formats. Label sets are registered
 * first and kept by name, then variables are added and tied to their sets, and only then does
 * writing begin, with a row count taken from the first column; rows are then inserted value by
 * value. The opened FILE is the writer's data context, which WriteBytes receives. The first
 * ReadStat error stops all further inserts, and once the file is open the writer is freed and the
 * file closed on every path.
 */
#include "tests/support/stat_file_writer.h"

#include <readstat.h>

#include <cmath>
#include <cstdio>
#include <map>

namespace stattest {

namespace {

// ReadStat's data callback: the context is the FILE that WriteStatFile opened, and the result is
// the byte count fwrite actually wrote.
ssize_t WriteBytes(const void* data, size_t n, void* context) {
  return static_cast<ssize_t>(std::fwrite(data, 1, n, static_cast<std::FILE*>(context)));
}

// Zsav uses the sav writer with binary compression set before writing begins; a format value
// outside the enum falls past the switch and yields a write error.
readstat_error_t Begin(readstat_writer_t* writer, StatFormat format, std::FILE* out, long rows) {
  switch (format) {
    case StatFormat::Dta:
      return readstat_begin_writing_dta(writer, out, rows);
    case StatFormat::Sav:
      return readstat_begin_writing_sav(writer, out, rows);
    case StatFormat::Zsav:
      readstat_writer_set_compression(writer, READSTAT_COMPRESS_BINARY);
      return readstat_begin_writing_sav(writer, out, rows);
    case StatFormat::Xpt:
      return readstat_begin_writing_xport(writer, out, rows);
    case StatFormat::Sas7bdat:
      return readstat_begin_writing_sas7bdat(writer, out, rows);
  }
  return READSTAT_ERROR_WRITE;
}

} // namespace

std::string WriteStatFile(const std::string& path, StatFormat format, const StatFile& file) {
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (out == nullptr) return "cannot open " + path;
  readstat_writer_t* writer = readstat_writer_init();
  readstat_set_data_writer(writer, WriteBytes);
  if (!file.fLabel.empty()) readstat_writer_set_file_label(writer, file.fLabel.c_str());
  // Sets by name, so a column can find its set; sets.at throws when a column names a set that
  // fvLabelSets lacks.
  std::map<std::string, readstat_label_set_t*> sets;
  for (const StatLabelSet& set : file.fvLabelSets) {
    // Stata's label sets hold whole numbers.
    const readstat_type_t type = set.fbString ? READSTAT_TYPE_STRING
                                 : format == StatFormat::Dta ? READSTAT_TYPE_INT32
                                                             : READSTAT_TYPE_DOUBLE;
    readstat_label_set_t* made = readstat_add_label_set(writer, type, set.fName.c_str());
    for (const auto& [value, label] : set.fvNumeric) {
      if (type == READSTAT_TYPE_INT32) {
        // The value is truncated toward zero for Stata's int32 sets, e.g. 2.7 is labelled as 2.
        readstat_label_int32_value(made, static_cast<int32_t>(value), label.c_str());
      } else {
        readstat_label_double_value(made, value, label.c_str());
      }
    }
    for (const auto& [value, label] : set.fvText) readstat_label_string_value(made, value.c_str(), label.c_str());
    sets[set.fName] = made;
  }
  std::vector<readstat_variable_t*> variables;
  for (const StatColumn& c : file.fvColumns) {
    // Only string variables get a width; numeric ones pass 0.
    readstat_variable_t* v = readstat_add_variable(writer, c.fName.c_str(),
                                                   c.fbString ? READSTAT_TYPE_STRING : READSTAT_TYPE_DOUBLE,
                                                   c.fbString ? static_cast<size_t>(c.fWidth) : 0);
    if (!c.fLabel.empty()) readstat_variable_set_label(v, c.fLabel.c_str());
    if (!c.fFormat.empty()) readstat_variable_set_format(v, c.fFormat.c_str());
    if (!c.fLabelSet.empty()) readstat_variable_set_label_set(v, sets.at(c.fLabelSet));
    for (const double x : c.fvMissingValues) readstat_variable_add_missing_double_value(v, x);
    if (c.fMissingRange) readstat_variable_add_missing_double_range(v, c.fMissingRange->first, c.fMissingRange->second);
    for (const std::string& s : c.fvMissingStrings) readstat_variable_add_missing_string_value(v, s.c_str());
    // An fMeasure of 0 sets no measure.
    if (c.fMeasure != 0) readstat_variable_set_measure(v, static_cast<readstat_measure_t>(c.fMeasure));
    variables.push_back(v);
  }
  // The first column's length is the row count for every column, so each column must hold at least
  // that many values; no columns gives 0 rows.
  const long rows = file.fvColumns.empty() ? 0
                    : file.fvColumns[0].fbString ? static_cast<long>(file.fvColumns[0].fvStrings.size())
                                                 : static_cast<long>(file.fvColumns[0].fvNumbers.size());
  readstat_error_t rc = Begin(writer, format, out, rows);
  for (long r = 0; r < rows && rc == READSTAT_OK; ++r) {
    rc = readstat_begin_row(writer);
    for (std::size_t i = 0; i < variables.size() && rc == READSTAT_OK; ++i) {
      const StatColumn& c = file.fvColumns[i];
      const auto row = static_cast<std::size_t>(r);
      if (c.fbString) {
        rc = readstat_insert_string_value(writer, variables[i], c.fvStrings[row].c_str());
      } else if (std::isnan(c.fvNumbers[row])) {
        rc = readstat_insert_missing_value(writer, variables[i]);
      } else {
        rc = readstat_insert_double_value(writer, variables[i], c.fvNumbers[row]);
      }
    }
    if (rc == READSTAT_OK) rc = readstat_end_row(writer);
  }
  // The file is finished only when every row went in without error.
  if (rc == READSTAT_OK) rc = readstat_end_writing(writer);
  readstat_writer_free(writer);
  std::fclose(out);
  return rc == READSTAT_OK ? std::string() : std::string(readstat_error_message(rc));
}

} // namespace stattest
