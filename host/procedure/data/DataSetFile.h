// A data set as files: the data file (comma-separated values, CsvReader) and
// its optional dictionary (JSON, DictionaryFile) beside it.
//
// Reading: the dictionary, when given, is read first; its variables must all
// be in the data file's header, and its types drive the reading of the data;
// then it gives the variables their labels, value labels, missing values,
// formats and levels. Any fault ends the read with one message and no data;
// so does a data file that changed while it was read (FileBytes). A data set
// that cannot get the memory it needs throws MCMemoryShortage, which says how
// many cases and variables needed how much.
//
// Writing: the data file and its dictionary (every variable with its type,
// width, format, label, value labels, missing values and level, and the data
// set's label) are each written to a temporary name and renamed into place
// only once both are complete; on any failure neither appears (an existing
// file of the same name is replaced only by a complete one). A path that
// names no regular file (a device, a pipe) is written in place, and a link's
// target is replaced rather than the link (AtomicFileWriter).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "host/procedure/data/CsvReader.h"
#include "host/procedure/data/DataFileFormat.h"
#include "host/procedure/data/FileResult.h"
#include "host/procedure/data/IndependentDataStore.h"

// The dictionary path beside a data file: "data.csv" -> "data.json" (the
// extension .csv, in any letter case, is replaced; any other name gets
// ".json" appended: "data.txt" -> "data.txt.json").
std::string DictionaryPathBeside(std::string_view dataPath);

// Reads a data file, with the dictionary file `dictionaryPath` unless it is
// empty, in the format its name says (DataFileFormatOfPath) or the one given.
// A compressed CSV file is decompressed as it is read, never whole; a
// statistics package's file (StatDataFile) brings its own dictionary, which
// the dictionary file's entries override (the CSV options do not apply to it).
FileResult<std::unique_ptr<IndependentDataStore>> ReadDataSetFile(const std::string& dataPath,
                                                                  const std::string& dictionaryPath,
                                                                  const CsvOptions& options = {});
FileResult<std::unique_ptr<IndependentDataStore>> ReadDataSetFile(const std::string& dataPath, DataFileFormat format,
                                                                  const std::string& dictionaryPath,
                                                                  const CsvOptions& options = {});

// The same from texts in memory; the paths name them in messages (an empty
// dictionary path: no dictionary).
FileResult<std::unique_ptr<IndependentDataStore>> ReadDataSetText(std::string_view dataText,
                                                                  const std::string& dataPath,
                                                                  std::string_view dictionaryText,
                                                                  const std::string& dictionaryPath,
                                                                  const CsvOptions& options = {});

// Writes the data set to `dataPath` and its dictionary to DictionaryPathBeside(dataPath);
// to a path whose name ends in .dta, .sav, .zsav, .xpt or .sas7bdat, the
// data set in that format instead (StatDataFileWriter, no dictionary file).
// A compressed CSV name (.gz, .zst) is refused: the data are written plain.
// `stopRequested`, when given, is asked between pieces of the data and before
// the files are put in place; once it says yes the write ends as a failure
// and neither file appears.
FileStatus WriteDataSetFile(const IndependentDataStore& data, const std::string& dataPath,
                            const CsvOptions& options = {}, const std::function<bool()>& stopRequested = {});
