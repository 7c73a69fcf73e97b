// Reading a data file: comma-separated values (RFC 4180, see CsvTokenizer)
// in UTF-8, the first row naming the variables, one case per later row, into
// an IndependentDataStore.
//
// Variable names in the header are trimmed of blanks (and of byte-order
// marks, which some tools write twice) and must be valid
// (VexaVarName) and unique regardless of letter case. An empty name in the
// first of several columns is the row-name column that R's write.csv and
// pandas' to_csv write by default: it is named "rowname" (or "rowname_2", ...
// when that name is taken) and read like any other column. Every row must
// have one field per variable.
//
// A column is numeric or string as the caller declares (from the
// dictionary); an undeclared column is numeric when every field is a number
// or a missing value, else string. In a numeric column an empty (or blank)
// field and a missing-value word (CsvMissingTokens: "NA", "NaN" by default)
// are the system-missing value, a number beyond the double's range ("1e400")
// or an infinity or not-a-number spelling ("Inf", "-inf", "nan") is an error
// that names the cell, and any other field that is not a number is an
// error. (A number equal to the system-missing value, the lowest double, is
// read as missing: no data value can be that one.) A column whose only
// faults are out-of-range or infinite cells is numeric: those cells are
// errors, not text; a column with text is a string column, whatever else it
// holds. A string column keeps its fields exactly; its width is the declared
// one, or the longest value (at least 1 byte, at most 32767).
// Numeric variables are given the print format F w.d that shows their values
// (d the most decimals written, at most 16), level scale; strings level
// nominal.
//
// The first fault ends the read with a message naming the file, the line and
// the variable (or the header column): an empty file, a bad header name, a
// row of the wrong length, a malformed quoted field, invalid UTF-8, a non-
// number in a declared numeric column, a number out of range or infinite in
// a numeric column, a string longer than its width. (An out-of-range cell of
// an undeclared column is known to be a fault only once the whole column has
// been seen to be numeric; it is reported after the scan, the earliest
// first.)
//
// A text that comes in pieces (a compressed file, CsvTextSource) is read the
// same way, block by block of whole records (CsvRecordBlocks), with the same
// results and messages. It is never held whole: a column found to hold text
// keeps its strings from the row where the text showed, and only the rows
// before that are read a second time (none when its first value is text).
//
// Speed: the file is scanned in place; numbers are parsed by from_chars
// straight into the reserved column vectors. When an undeclared column turns
// out to hold text, a second scan collects its strings, so numeric data are
// scanned once.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "host/procedure/data/CsvMissingTokens.h"
#include "host/procedure/data/CsvRecordBlocks.h"
#include "host/procedure/data/FileResult.h"
#include "host/procedure/data/IndependentDataStore.h"

struct CsvOptions {
  // One ASCII character other than a letter, digit, quote, '.', '+', '-',
  // CR or LF (those would be confused with the values); ',' by default,
  // ';', tab or '|' for instance.
  char fDelimiter = ',';
  // The words that stand for a missing value in a numeric column, besides
  // the empty field (see CsvMissingTokens).
  std::vector<std::string> fvMissingTokens = CsvMissingTokens::Defaults();
};

// Success, or the message that says why the delimiter cannot be used.
FileStatus CheckCsvDelimiter(char delimiter);

// What the dictionary fixes about one column before the data are read.
struct CsvColumnDeclaration {
  std::optional<VEXA_VarType> fType; // none: inferred from the data
  int fStringWidth = 0;              // > 0: the width a string column's values must fit
};

// The variable names of the header row, in column order. `path` names the
// file in messages.
FileResult<std::vector<std::string>> ReadCsvHeader(std::string_view bytes, const std::string& path,
                                                   const CsvOptions& options);

// Called as a scan moves on with a range of bytes it has finished with (see
// FileBytes::Release): a large mapped file then never sits in memory whole.
using CsvByteRelease = std::function<void(std::size_t begin, std::size_t end)>;

// The whole file. `declarations` is empty (every type inferred) or has one
// entry per column of the header.
FileResult<std::unique_ptr<IndependentDataStore>> ReadCsvData(std::string_view bytes, const std::string& path,
                                                              const CsvOptions& options,
                                                              std::span<const CsvColumnDeclaration> declarations,
                                                              const CsvByteRelease& release = {});

// The same from a text read in pieces, from its start. ReadCsvHeader leaves
// the source at its start again; ReadCsvData reads it through (and again from
// the start, as far as needed, for the strings of a column that held numbers
// before it held text).
FileResult<std::vector<std::string>> ReadCsvHeader(CsvTextSource& source, const std::string& path,
                                                   const CsvOptions& options);
FileResult<std::unique_ptr<IndependentDataStore>> ReadCsvData(CsvTextSource& source, const std::string& path,
                                                              const CsvOptions& options,
                                                              std::span<const CsvColumnDeclaration> declarations,
                                                              std::size_t blockSize = CsvRecordBlocks::kDefaultBlockSize);
