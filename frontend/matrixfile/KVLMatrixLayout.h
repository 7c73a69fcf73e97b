// The matrix data set of the parameter estimates: the layout that OUTFILE
// COVB and CORB write and CRITERIA INITIAL reads.
//
// Variables, in order: the split variables (under split files, as in the
// active data set); "RowType_" (string, 8 bytes); for an ordinal model of
// more than two response categories "RowLogit_" and "ColumnLogit_" (the
// response category a threshold row belongs to; empty on the other rows);
// "VarName_" (string: the parameter column of a matrix row); one numeric
// column per parameter "P1", "P2", ... labelled with the parameter's
// description; then the scale parameter's column and, for the negative
// binomial, the column of k, numbered on from the parameters.
//
// Rows per split group: one "COV" (or "CORR") row per non-redundant
// parameter, then "EST", "SE", "DF" and "SIG".
#pragma once

#include <string>

namespace KVLMatrixLayout {

inline constexpr const char* kRowType = "RowType_";
inline constexpr const char* kVarName = "VarName_";
inline constexpr const char* kRowLogit = "RowLogit_";
inline constexpr const char* kColumnLogit = "ColumnLogit_";
inline constexpr int kRowTypeWidth = 8;

inline constexpr const char* kCovariance = "COV";
inline constexpr const char* kCorrelation = "CORR";
inline constexpr const char* kEstimate = "EST";
inline constexpr const char* kStdError = "SE";
inline constexpr const char* kDF = "DF";
inline constexpr const char* kSig = "SIG";

// "P1" for parameter 0.
inline std::string ParameterColumn(int parameter) { return "P" + std::to_string(parameter + 1); }

} // namespace KVLMatrixLayout
