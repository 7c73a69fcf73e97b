// The procedure's notes: how the data were handled (made before the data
// are read) and which files the command named (added after the run). Each
// entry is a label and a text in the procedure's "Notes" table.
//
// Data handling, in order: "Initial Values File" (the file as written, when
// CRITERIA INITIAL names one), "Definition of Missing" (user-missing values
// of factors excluded or included, by MISSING CLASSMISSING), "Cases Used"
// (listwise), "Weight Handling" (frequency weights are rounded to whole
// numbers, or "not applicable" without WEIGHT).
//
// Files, in order, each only when named: "Parameter Covariance Matrix File"
// and "Parameter Correlation Matrix File" (OUTFILE COVB and CORB). The model
// files of OUTFILE MODEL and PARAMETER follow, one row per file written
// (KVLModelFile).
#pragma once

class BpProcedure;
class KVLValidSpecs;

namespace KVLTableNotes {

void AddDataHandling(BpProcedure& procedure, const KVLValidSpecs& specs);
void AddFiles(BpProcedure& procedure, const KVLValidSpecs& specs);

} // namespace KVLTableNotes
