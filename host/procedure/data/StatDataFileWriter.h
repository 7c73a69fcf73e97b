// Writing a data set as a statistics package's file through ReadStat's
// writer: .dta, .sav, .zsav, .xpt or .sas7bdat (not .por: the library's
// writer of that format fails on the first case). Each variable keeps
// what the format can hold of its dictionary entry:
//
//   all formats  name, type, string width, the variable label, the numeric
//                format (F w.d as %w.df in .dta, Fw.d in .sav/.zsav,
//                w.d in .xpt/.sas7bdat), the data set's label
//   .dta         value labels of whole numbers on numeric variables
//   .sav, .zsav  value labels, user-missing values, measurement levels
//
// What a format cannot hold (value labels in .xpt, a missing-value range in
// .dta) is not written: the CSV file with its dictionary keeps everything.
// A name, width or value the format refuses (a name too long for .xpt, a
// value label of 2.5 in .dta) is a failure that names the variable, and
// nothing is written. The file appears complete or not at all
// (AtomicFileWriter).
#pragma once

#include <functional>
#include <string>

#include "host/procedure/data/DataFileFormat.h"
#include "host/procedure/data/FileResult.h"
#include "host/procedure/data/IndependentDataStore.h"

// Whether ReadStat writes the format.
bool IsWritableStatFormat(DataFileFormat format);

// Writes `data` to `path` in `format`; `stopRequested`, when given, is asked
// between pieces of the data, and once it says yes the write ends as a
// failure and no file appears.
FileStatus WriteStatDataFile(const IndependentDataStore& data, const std::string& path, DataFileFormat format,
                             const std::function<bool()>& stopRequested = {});
