// The data files of statistics packages, read through ReadStat: .dta,
// .sas7bdat, .xpt (transport), .sav, .zsav and .por. Each variable becomes a
// column of the data store with the dictionary entry its file gives:
//
//   type     numeric, or string of the file's width (at least the longest
//            value in UTF-8, at most 32767 bytes)
//   format   F w.d from a fixed format in the file (Stata %w.df, F w.d,
//            COMMAw.d, w.d); otherwise the width and decimals that show the
//            values, as for a CSV column
//   label    the variable label; value labels from the variable's label set
//   missing  the file's user-defined missing values: discrete values and a
//            range (a range from x to x is the discrete value x)
//   level    nominal, ordinal or scale where the file says (scale on a string
//            variable is nominal); else scale for numbers, nominal for strings
//
// and the data set gets the file's label. A system-missing value, and any of
// the extended missing values (.a to .z), is the system-missing value; a
// label of an extended missing value has nothing to attach to and is left
// out.
//
// A dictionary file given with the data (DataDictionaryFile) overrides this
// entry by entry, as it does for a CSV file: each attribute it gives replaces
// the file's. Its type must be the file's; a string width must hold every
// value.
//
// Faults end the read with one message naming the file and, where known, the
// variable: a file that is not of the format or is cut short or corrupt (with
// the library's reason), a format version the library does not read, a
// variable name korvel cannot use, a label set whose values are of the other
// type than its variable's, a string longer than 32767 bytes or not valid
// UTF-8, a file changed while it was read.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "host/procedure/data/DataFileFormat.h"
#include "host/procedure/data/DictionaryFile.h"
#include "host/procedure/data/FileResult.h"
#include "host/procedure/data/IndependentDataStore.h"

// Reads the file in `format` (not a CSV format), with the dictionary's
// entries over the file's when `dictionary` is given.
FileResult<std::unique_ptr<IndependentDataStore>> ReadStatDataFile(const std::string& path, DataFileFormat format,
                                                                   const DataDictionaryFile* dictionary);

// The same from the bytes of such a file in memory; `path` names them in messages.
FileResult<std::unique_ptr<IndependentDataStore>> ReadStatDataBytes(std::string_view bytes, const std::string& path,
                                                                    DataFileFormat format,
                                                                    const DataDictionaryFile* dictionary);
