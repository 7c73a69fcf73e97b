// Writing a data set as comma-separated values, the form CsvReader reads: a
// header row of the variable names, then one row per case, fields separated
// by the delimiter, rows ended by LF.
//
// A number is written as the shortest decimal text that reads back as the
// same double (FastNumber), so every value survives a write and a read bit
// for bit; the system-missing value, and a non-finite value (which is no data
// value), are written as an empty field. A string is written as it is, quoted
// (its quotes doubled) when it holds the delimiter, a quote, CR or LF. In a
// data set of one variable an empty field is written as "" so that the row is
// not a blank line.
#pragma once

#include <functional>
#include <string>

#include "host/procedure/data/AtomicFileWriter.h"
#include "host/procedure/data/IndependentDataStore.h"

// Writes the whole data set to `out`; false when a write failed (the writer
// keeps the reason) or when `stopRequested`, asked before each piece of
// about a megabyte, said to stop.
bool WriteCaseFile(const IndependentDataStore& data, char delimiter, AtomicFileWriter& out,
                   const std::function<bool()>& stopRequested = {});

// The same text in memory (for checks of a write and a read, on small data).
std::string CaseFileText(const IndependentDataStore& data, char delimiter);
