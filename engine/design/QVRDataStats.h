// Summaries of the numeric columns gathered in the first data pass: one
// DataStat per covariate, one each for the offset, the omega (scale) weight
// and the dependent, and one for the dependent weighted by frequency weight ×
// omega weight. Every DataStat of a column the model does not use keeps the
// variable index −1 and its initial values.
#pragma once

#include "host/math/MCComponentDisplay.h"

#include <cfloat>
#include <cstdint>
#include <vector>

// Weighted count, extremes and moments of one column, updated record by
// record (weighted Welford recurrence, see Update).
struct DataStat {
  int32_t fVarIndex = -1;        // column index, −1 = none
  double fWeightedN = 0.0;       // W, the sum of weights
  double fUnweightedN = 0.0;     // n, the number of records
  double fMin = DBL_MAX;
  double fMax = -DBL_MAX;
  double fMean = 0.0;
  double fStdDev = 0.0;
  double fM2 = 0.0;              // second moment around the mean, Σ w (x − mean)²

  // Adds value x with weight w > 0:
  //   W' = W + w, n' = n + 1, extremes updated;
  //   d = (x − mean)·w/W', mean' = mean + d, and mean' = 0 when
  //   |mean'| < 2·|mean|·ε (cancellation noise of a mean that crosses zero);
  //   M2' = M2 + (W'/w)·d·W·d, which is w·W·(x − mean)²/W';
  //   when W' > 1 the standard deviation is √(M2'/(W' − 1)).
  void Update(double x, double w);
  // True when minimum, maximum, mean, standard deviation and M2 are finite.
  bool IsFinite() const;
};

struct QVRDataStats {
  std::vector<DataStat> fvCovariates;  // "Covariate data statistics"
  DataStat fOffset;                    // "Offset data statistics"
  DataStat fOmega;                     // "Omega (scale) weight data statistics"
  int32_t fFreqWeightIndex = -1;       // "Index of the frequency weight variable"
  DataStat fDependent;                 // "Dependent data statistics"
  DataStat fDependent2W;               // "Dependent data statistics computed with 2 weights"
  double fSumWeightDep = 0.0;          // Σ f·ω·y over complete records

  int32_t GetNCovariates() const { return static_cast<int32_t>(fvCovariates.size()); }
  // The covariate summary of column index, or null.
  const DataStat* FindCovariate(int32_t varIndex) const;
  void Display(const MCComponentDisplay::DisplayContext& display) const;
  // True when every statistic of every used column is finite.
  bool IsFinite() const;
};
