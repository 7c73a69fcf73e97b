// The listener that collects an iteration history. The component reports the
// iterations of a fit (the main fit, the likelihood-ratio test fits or the
// profile-likelihood searches, one listener each) as progress reports; this
// listener keeps one row per report, in the order received, and tells the
// host's iteration counter (ODOMTRN) its counter and the new number of rows.
//
// Which iterations arrive is the component's choice (every n-th one for
// PRINT HISTORY(n), and always the last); rows are never removed. The driver
// reads the rows after the fit to decide whether the last iteration had
// invalid cases, and the iteration-history tables show them.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/ProgressListener.h"
#include "host/math/MCMV.h"

namespace MCComponentDisplay {
class DisplayContext;
}

// One reported iteration, fields in report order.
struct KVLIterationRow {
  int32_t iterNum = -1;        // 0 for the initial values
  int32_t stepHalving = 0;     // step-halvings in this iteration
  int32_t badCases = 0;        // cases invalid for the link in this iteration
  int32_t goodCase = 1;        // 0 when no case was valid
  double loglike = MCMV::gMissingValue;
  std::vector<double> paramEstim;
  double scale = MCMV::gMissingValue;
  double distParameter = MCMV::gMissingValue;  // negative binomial k
  int32_t upperBoundary = 1;   // interval searches: 1 upper bound, 0 lower bound
  // The parameter of an interval search, or the model (Type I) or effect
  // (Type III) of a likelihood-ratio test fit; -1 for the main fit.
  int32_t paramIndex = -1;
};

class KVLIterationData final : public QVR::ProgressListener {
 public:
  // The host's iteration counter: given the listener's counter and the
  // number of rows collected so far.
  using IterationCounter = std::function<void(int32_t& counter, int32_t nRows)>;

  KVLIterationData() = default;
  explicit KVLIterationData(IterationCounter counter) : fCounterService(std::move(counter)) {}

  // Appends one row read from the report by key and advances the counter.
  void OnProgress(const QVR::ProgressReport& report) override;

  int32_t GetNRows() const { return static_cast<int32_t>(fvRows.size()); }
  const std::vector<KVLIterationRow>& GetRows() const { return fvRows; }
  // The last row, or null before the first report.
  const KVLIterationRow* GetLastRow() const { return fvRows.empty() ? nullptr : &fvRows.back(); }

  // Developer display of every row with its field labels.
  void Display(const MCComponentDisplay::DisplayContext& display) const;

 private:
  std::vector<KVLIterationRow> fvRows;
  int32_t fCounter = 0;               // handed to the host's counter
  IterationCounter fCounterService;   // empty: no host counter
};
