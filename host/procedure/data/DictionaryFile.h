// The data dictionary file: a JSON document beside a data file that says what
// the data file's variables are. It is optional when a data file is read (the
// types are then inferred from the data) and always written beside a data
// file that korvel writes.
//
// Schema. The document is one object:
//
//   {
//     "label": "Survey 2020",                     optional: the data set's label
//     "variables": [                              required: one object per variable
//       {
//         "name": "income",                       required: a variable of the data file
//                                                 (letter case ignored); each at most once
//         "type": "numeric",                      optional: "numeric" or "string";
//                                                 without it the type is inferred
//         "width": 10,                            optional: numeric: display width, 1 to 40;
//                                                 string: width in bytes, 1 to 32767,
//                                                 no value may be longer
//         "decimals": 2,                          optional, numeric only: decimals shown,
//                                                 0 to 16 and less than the width
//         "label": "Yearly income",               optional: the variable label
//         "value_labels": {"1": "Low", "2": "High"},
//                                                 optional: value -> label; the keys are
//                                                 the values as written in the data file
//                                                 (for a numeric variable each key must
//                                                 be a number)
//         "missing": {                            optional: user-missing values
//           "values": [-9, -8],                   discrete values: JSON numbers for a numeric
//                                                 variable, JSON strings for a string one
//           "range": {"low": 90, "high": 99}      numeric only: a closed range; leave out
//                                                 "low" or "high" for an open end
//         },
//         "measure": "ordinal"                    optional: "nominal", "ordinal" or "scale"
//                                                 ("scale" only for a numeric variable);
//                                                 default: scale for numeric, nominal for string
//       }
//     ]
//   }
//
// Variables of the data file that the dictionary does not list keep the
// inferred type and the defaults. Keys other than these are refused, so that
// a misspelt key is not silently ignored. Every fault (bad JSON, a variable
// the data file lacks, a value that does not fit the variable's type) is a
// message naming the dictionary file and the variable.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/procedure/data/CsvReader.h"
#include "host/procedure/data/FileResult.h"
#include "host/procedure/data/IndependentDataStore.h"
#include "host/procedure/data/OBS.h"
#include "host/procedure/data/VEXA_Variable.h"

// One variable's entry, as written (checked for form, not yet against the data).
struct DictionaryVariableSpec {
  std::string fName;
  std::optional<VEXA_VarType> fType;
  std::optional<int> fWidth;
  std::optional<int> fDecimals;
  std::optional<std::string> fLabel;
  std::vector<std::pair<std::string, std::string>> fvValueLabels; // value text -> label
  std::vector<OBS> fvMissingValues;                               // numbers or strings, as written
  bool fbMissingRange = false;
  double fMissingLow = 0.0;  // -inf for an open lower end
  double fMissingHigh = 0.0; // +inf for an open upper end
  std::optional<VEXA_MeasurementLevel> fMeasure;
};

struct DataDictionaryFile {
  std::string fPath; // names the file in messages
  std::optional<std::string> fLabel;
  std::vector<DictionaryVariableSpec> fvVariables;
};

FileResult<DataDictionaryFile> ReadDictionaryFile(const std::string& path);
FileResult<DataDictionaryFile> ParseDictionaryText(std::string_view text, const std::string& path);

// The column declarations for reading the data file whose header is
// `header`: refuses a dictionary variable that the header lacks.
FileResult<std::vector<CsvColumnDeclaration>> DeclareColumns(const DataDictionaryFile& dictionary,
                                                             std::span<const std::string> header,
                                                             const std::string& dataPath);

// Gives the variables of a data set read with those declarations their
// formats, labels, value labels, missing values and levels, and the data set
// its label; refuses what does not fit a variable's type.
FileStatus ApplyDictionary(const DataDictionaryFile& dictionary, IndependentDataStore& data);

// The dictionary of a data set as a JSON document of the schema above (every
// variable with its type and width; the other keys when they hold something).
std::string DictionaryJson(const VEXA_DataSource& dictionary);
