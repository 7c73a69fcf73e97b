/*
 * Writes a data store as a statistics-package file through ReadStat's writer. StatWriter first
 * declares the file label and each column, with its format, measure, value labels and user-missing
 * values where the target format holds them. It then begins the format's writer, validates each
 * declared variable and inserts the cases row by row. ReadStat hands the finished bytes to
 * WriteBytes, which appends them to an AtomicFileWriter, while NoteError keeps the library's first
 * message so Failure can add it to the error code's text. The stop callback is polled every
 * kStopStep cases and once more, and Commit is reached only after a clean end with no stop.
 */
#include "host/procedure/data/StatDataFileWriter.h"

#include <readstat.h>

#include <cmath>
#include <memory>
#include <vector>

#include <fmt/format.h>

#include "host/math/MCMV.h"
#include "host/procedure/data/AtomicFileWriter.h"

namespace {

// The data are checked for a stop every this many cases.
constexpr long long kStopStep = 4096;

// The context that ReadStat passes back to both callbacks: the staged output file and the first
// note from the error handler. It must live as long as the writer that points to it.
struct WriteTarget {
  AtomicFileWriter fFile;
  std::string fLibraryNote; // the writer's own words on a fault
};

// ReadStat's data writer. It appends the n bytes to the staged file and reports all n as written,
// or -1 when the file write fails, which the library takes as a failed write.
ssize_t WriteBytes(const void* bytes, size_t n, void* context) {
  auto& target = *static_cast<WriteTarget*>(context);
  if (!target.fFile.Write(std::string_view(static_cast<const char*>(bytes), n))) return -1;
  return static_cast<ssize_t>(n);
}

// Keeps only the first non-null message from ReadStat's error handler and drops later ones, so
// Failure reports the earliest.
void NoteError(const char* message, void* context) {
  auto& target = *static_cast<WriteTarget*>(context);
  if (message != nullptr && target.fLibraryNote.empty()) target.fLibraryNote = message;
}

// The numeric format in the package's own spelling.
std::string FormatText(const VEXA_Format& format, DataFileFormat to) {
  // For width 8 with 2 decimals this gives %8.2f for .dta, 8.2 for .xpt and .sas7bdat, and F8.2
  // for .sav, .zsav and any other format.
  switch (to) {
    case DataFileFormat::Dta:
      return fmt::format("%{}.{}f", format.fWidth, format.fDecimals);
    case DataFileFormat::Xpt:
    case DataFileFormat::Sas7bdat:
      return fmt::format("{}.{}", format.fWidth, format.fDecimals);
    default:
      return fmt::format("F{}.{}", format.fWidth, format.fDecimals);
  }
}

// Any level outside the three known ones maps to ReadStat's unknown measure.
readstat_measure_t MeasureOf(VEXA_MeasurementLevel level) {
  switch (level) {
    case VEXA_MeasurementLevel::Nominal:
      return READSTAT_MEASURE_NOMINAL;
    case VEXA_MeasurementLevel::Ordinal:
      return READSTAT_MEASURE_ORDINAL;
    case VEXA_MeasurementLevel::Scale:
      return READSTAT_MEASURE_SCALE;
    default:
      return READSTAT_MEASURE_UNKNOWN;
  }
}

// Starts the format's writer with the case count and the WriteTarget as its context. For .zsav,
// binary compression is set before the .sav writer begins. A format outside these five returns a
// write error.
readstat_error_t Begin(readstat_writer_t* writer, DataFileFormat format, void* context, long rows) {
  switch (format) {
    case DataFileFormat::Dta:
      return readstat_begin_writing_dta(writer, context, rows);
    case DataFileFormat::Sav:
      return readstat_begin_writing_sav(writer, context, rows);
    case DataFileFormat::Zsav:
      readstat_writer_set_compression(writer, READSTAT_COMPRESS_BINARY);
      return readstat_begin_writing_sav(writer, context, rows);
    case DataFileFormat::Xpt:
      return readstat_begin_writing_xport(writer, context, rows);
    case DataFileFormat::Sas7bdat:
      return readstat_begin_writing_sas7bdat(writer, context, rows);
    default:
      return READSTAT_ERROR_WRITE;
  }
}

// One write of one data store. It borrows the store and the path, owns the ReadStat writer
// (released by readstat_writer_free) and the output target, and keeps the declared variables so
// rows can reach them by column.
class StatWriter {
 public:
  StatWriter(const IndependentDataStore& data, const std::string& path, DataFileFormat format)
      : fData(data), fPath(path), fFormat(format), fpWriter(readstat_writer_init(), readstat_writer_free) {}
  FileStatus Write(const std::function<bool()>& stopRequested);

 private:
  // Returns the library's text for the code, with the handler's note appended after "; " when
  // there is a note that differs from that text.
  std::string Failure(readstat_error_t rc) const {
    std::string reason = readstat_error_message(rc);
    if (!fTarget.fLibraryNote.empty() && fTarget.fLibraryNote != reason) reason += "; " + fTarget.fLibraryNote;
    return reason;
  }
  bool Declare(std::string& error);
  bool AddLabels(const VEXA_Variable& v, readstat_variable_t* made, std::string& error);
  bool AddMissing(const VEXA_Variable& v, readstat_variable_t* made, std::string& error);

  const IndependentDataStore& fData;
  const std::string& fPath;
  DataFileFormat fFormat;
  std::unique_ptr<readstat_writer_t, void (*)(readstat_writer_t*)> fpWriter;
  WriteTarget fTarget;
  // The variable at index c is column c. Declare fills it, and Write's validation and row loop
  // read it.
  std::vector<readstat_variable_t*> fvVariables;
};

bool StatWriter::AddLabels(const VEXA_Variable& v, readstat_variable_t* made, std::string& error) {
  const auto& pairs = v.GetValueLabels().Pairs();
  const bool holds = fFormat == DataFileFormat::Sav || fFormat == DataFileFormat::Zsav ||
                     (fFormat == DataFileFormat::Dta && v.IsNumeric());
  if (pairs.empty() || !holds) return true;
  const readstat_type_t type = !v.IsNumeric()                   ? READSTAT_TYPE_STRING
                               : fFormat == DataFileFormat::Dta ? READSTAT_TYPE_INT32
                                                                : READSTAT_TYPE_DOUBLE;
  readstat_label_set_t* set = readstat_add_label_set(fpWriter.get(), type, v.GetName().str().c_str());
  // A null set is raised as bad_alloc, as the other null results from ReadStat are in this writer.
  if (set == nullptr) throw std::bad_alloc();
  for (const auto& [value, label] : pairs) {
    if (value.IsString()) {
      readstat_label_string_value(set, value.GetString().c_str(), label.c_str());
    } else if (type == READSTAT_TYPE_INT32) {
      const double x = value.GetNumber();
      if (x != std::trunc(x) || std::fabs(x) > 2147483647.0) {
        error = fmt::format("{}, variable {}: the value label of {} cannot be written to a .dta file (its value "
                            "labels are for whole numbers); save as CSV to keep it.",
                            fPath, v.GetName().str(), value.ToString());
        return false;
      }
      readstat_label_int32_value(set, static_cast<int32_t>(x), label.c_str());
    } else {
      readstat_label_double_value(set, value.GetNumber(), label.c_str());
    }
  }
  // The set is linked only after every value is accepted. If a value is refused, Declare fails and
  // the write ends before any case is written.
  readstat_variable_set_label_set(made, set);
  return true;
}

// Only .sav and .zsav take user-missing values; other formats drop them without error. The range
// is added first, with its ends passed as -HUGE_VAL or HUGE_VAL when not finite, and then the
// discrete values. The first non-OK code stops the rest and is reported with the variable's name.
bool StatWriter::AddMissing(const VEXA_Variable& v, readstat_variable_t* made, std::string& error) {
  const VEXA_MissingValues& missing = v.GetMissingValues();
  const bool holds = fFormat == DataFileFormat::Sav || fFormat == DataFileFormat::Zsav;
  if (missing.IsEmpty() || !holds) return true;
  readstat_error_t rc = READSTAT_OK;
  if (const auto& range = missing.GetRange()) {
    const double low = std::isfinite(range->first) ? range->first : -HUGE_VAL;
    const double high = std::isfinite(range->second) ? range->second : HUGE_VAL;
    rc = readstat_variable_add_missing_double_range(made, low, high);
  }
  for (const OBS& value : missing.GetDiscrete()) {
    if (rc != READSTAT_OK) break;
    rc = value.IsString() ? readstat_variable_add_missing_string_value(made, value.GetString().c_str())
                          : readstat_variable_add_missing_double_value(made, value.GetNumber());
  }
  if (rc == READSTAT_OK) return true;
  error = fmt::format("{}, variable {}: its missing values cannot be written ({}).", fPath, v.GetName().str(),
                      Failure(rc));
  return false;
}

// Declares the file label and then every column in column order, as a double or as a string of the
// column's width. It returns false with `error` set at the first label set or missing value that
// is refused.
bool StatWriter::Declare(std::string& error) {
  readstat_writer_t* writer = fpWriter.get();
  if (!fData.GetLabel().empty()) readstat_writer_set_file_label(writer, fData.GetLabel().c_str());
  for (int c = 0; c < fData.ColumnCount(); ++c) {
    const VEXA_Variable& v = *fData.GetVariable(c);
    readstat_variable_t* made =
        readstat_add_variable(writer, v.GetName().str().c_str(), v.IsNumeric() ? READSTAT_TYPE_DOUBLE : READSTAT_TYPE_STRING,
                              v.IsNumeric() ? 0 : static_cast<size_t>(v.GetStringWidth()));
    if (made == nullptr) throw std::bad_alloc();
    if (!v.GetLabel().empty()) readstat_variable_set_label(made, v.GetLabel().c_str());
    if (v.IsNumeric()) readstat_variable_set_format(made, FormatText(v.GetFormat(), fFormat).c_str());
    readstat_variable_set_measure(made, MeasureOf(v.GetMeasurementLevel()));
    if (!AddLabels(v, made, error) || !AddMissing(v, made, error)) return false;
    // Pushed only after the variable succeeds, so fvVariables[c] matches column c whenever Declare
    // returns true.
    fvVariables.push_back(made);
  }
  return true;
}

// The steps run in a fixed order: the callbacks are installed, the file is opened, every variable
// is declared, the writer begins, the variables are validated, the rows are inserted and the
// writer ends. Declarations must precede Begin.
FileStatus StatWriter::Write(const std::function<bool()>& stopRequested) {
  // A null writer here means readstat_writer_init returned nothing.
  if (!fpWriter) throw std::bad_alloc();
  readstat_writer_t* writer = fpWriter.get();
  readstat_set_data_writer(writer, WriteBytes);
  readstat_writer_set_error_handler(writer, NoteError);
  if (const FileStatus opened = fTarget.fFile.Open(fPath); !opened.Ok()) return opened;
  std::string error;
  if (!Declare(error)) return FileStatus::Failure(error);
  const long long rows = fData.CaseCount();
  readstat_error_t rc = Begin(writer, fFormat, &fTarget, static_cast<long>(rows));
  if (rc == READSTAT_OK) {
    // Every variable against the format's rules, for a message that names it.
    for (int c = 0; c < fData.ColumnCount(); ++c) {
      const readstat_error_t valid = readstat_validate_variable(writer, fvVariables[static_cast<std::size_t>(c)]);
      if (valid != READSTAT_OK)
        return FileStatus::Failure(fmt::format("{}, variable {}: the variable cannot be written in this format ({}).",
                                               fPath, fData.GetVariable(c)->GetName().str(), Failure(valid)));
    }
  }
  // Each row is begun, filled column by column and then ended. A non-OK rc stops both loops. The
  // stop check runs at rows 0, 4096, 8192 and so on.
  for (long long r = 0; r < rows && rc == READSTAT_OK; ++r) {
    if (stopRequested && r % kStopStep == 0 && stopRequested())
      return FileStatus::Failure(fPath + ": the write was stopped.");
    rc = readstat_begin_row(writer);
    for (int c = 0; c < fData.ColumnCount() && rc == READSTAT_OK; ++c) {
      readstat_variable_t* variable = fvVariables[static_cast<std::size_t>(c)];
      if (fData.GetVariable(c)->IsNumeric()) {
        const double x = fData.GetNumericValue(r, c);
        // The store's system-missing value is written as the format's missing value. Every other
        // double, a user-missing one included, is written as a value.
        rc = x == MCMV::gMissingValue ? readstat_insert_missing_value(writer, variable)
                                      : readstat_insert_double_value(writer, variable, x);
      } else {
        // The view is copied into a std::string to get the null-terminated text that ReadStat
        // takes.
        rc = readstat_insert_string_value(writer, variable, std::string(fData.GetStringValue(r, c)).c_str());
      }
    }
    if (rc == READSTAT_OK) rc = readstat_end_row(writer);
  }
  if (rc == READSTAT_OK) rc = readstat_end_writing(writer);
  // Running out of memory leaves as bad_alloc, not as a file message.
  if (rc == READSTAT_ERROR_MALLOC) throw std::bad_alloc();
  if (rc != READSTAT_OK) {
    // A failed write of the bytes is the file's own failure, with the system's reason.
    if (const FileStatus finished = fTarget.fFile.Finish(); !finished.Ok()) return finished;
    // Otherwise the library's reason is reported. Commit is never reached on this path.
    return FileStatus::Failure(fmt::format("{}: the data set cannot be written in this format ({}).", fPath,
                                           Failure(rc)));
  }
  // A last check after the end of writing, so a stop requested during the final rows still
  // prevents the commit.
  if (stopRequested && stopRequested()) return FileStatus::Failure(fPath + ": the write was stopped.");
  return fTarget.fFile.Commit();
}

} // namespace

// WriteStatDataFile refuses every other format, .por among them.
bool IsWritableStatFormat(DataFileFormat format) {
  return format == DataFileFormat::Dta || format == DataFileFormat::Sav || format == DataFileFormat::Zsav ||
         format == DataFileFormat::Xpt || format == DataFileFormat::Sas7bdat;
}

// Other formats are refused before any file is opened; a writable format gets one StatWriter,
// which runs once.
FileStatus WriteStatDataFile(const IndependentDataStore& data, const std::string& path, DataFileFormat format,
                             const std::function<bool()>& stopRequested) {
  if (!IsWritableStatFormat(format))
    return FileStatus::Failure(fmt::format("{}: korvel writes no file of this format.", path));
  StatWriter writer(data, path, format);
  return writer.Write(stopRequested);
}
