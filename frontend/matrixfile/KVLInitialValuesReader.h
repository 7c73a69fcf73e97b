// CRITERIA INITIAL = 'file': starting values from a matrix data set of the
// layout OUTFILE COVB and CORB write (KVLMatrixLayout.h). The data file is
// read with its dictionary when one lies beside it (FILE.json), with the
// types inferred otherwise.
//
// The structure is checked once, when the file is opened:
//  - under split files the leading variables are the split variables, with
//    the same names, types and formats as in the active data set (strings
//    compare their width, numbers their display format);
//  - then the string variable "RowType_" (optionally followed by the string
//    variables "RowLogit_" and "ColumnLogit_"), the string variable
//    "VarName_" (a column without any value may have been read as numeric),
//    and at least one numeric column, every later column numeric.
// Each split group then takes the numeric values of its first "EST" row
// (RowType_ compared without regard to case and trailing blanks), the row
// whose split values are the group's.
//
// The values of a row are read as the layout places them: the group's p
// regression parameters in the first p numeric columns; the scale in the
// last numeric column (the one before it for the negative binomial, whose
// k is the last), when that column lies after the parameters.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "host/procedure/data/IndependentDataStore.h"
#include "host/procedure/data/OBS.h"
#include "host/procedure/data/SysFileSpec.h"

class KVLInitialValuesReader {
 public:
  enum class Result {
    OK,
    Unreadable,     // the file (or its dictionary) cannot be read: GetReadError says why
    SplitMismatch,  // "The initial values file contains split variables that do not match..."
    Structure       // "Initial values file has incorrect structure with ^1, ^2, ^3..."
  };

  // Reads and checks the file; `splitVars` are the data-set indices of the
  // split variables of the active data set `active`.
  Result Open(const std::string& path, const IndependentDataStore& active, const std::vector<int>& splitVars);
  const std::string& GetReadError() const { return fReadError; }

  // Whether a group (its split values; empty without split files) has an EST row.
  bool HasEST(const std::vector<OBS>& splitValues) const { return FindRow(splitValues) >= 0; }
  // The starting values of a group for a model of p parameters: the p
  // parameter values, then the scale when `withScale`. `k` receives the
  // negative binomial k of the row when `negativeBinomial` (missing when the
  // row has none). False when the group has no EST row or the row lacks a
  // value asked for.
  bool GetValues(const std::vector<OBS>& splitValues, int p, bool withScale, bool negativeBinomial,
                 std::vector<double>& values, double& k) const;

 private:
  // The first EST row of the group, or −1.
  long long FindRow(const std::vector<OBS>& splitValues) const;

  std::unique_ptr<IndependentDataStore> fpData;
  std::string fReadError;
  int fNSplitVars = 0;
  int fRowType = -1;
  int fFirstNumeric = -1;
};
