/*
 * Makes one pass over the records a fit used and gathers each distinct combination of the
 * settings' factor codes among the records the design accepts. The combinations go into a
 * std::set, whose ordering gives the output its ascending, duplicate-free order.
 */
#include "inference/emmeans/QVRObservedCells.h"

#include <set>

#include "engine/design/QVRDesignMatrix.h"
#include "engine/design/QVRFactorTables.h"
#include "engine/settings/QVRSettings.h"

using QVR::ErrorCode;
using QVR::QVRStatus;

QVRStatus& CollectObservedCells(QVRStatus& status, const QVRDesignMatrix& design,
                                MCCommon::MultiPassRecordIter& iterator, QVR::QVRCancelChecker* cancel,
                                std::vector<std::vector<int32_t>>& cells) {
  status = QVRStatus();
  cells.clear();
  const QVR::QVRSettings& settings = design.GetSettings();
  const std::vector<int32_t>& factors = settings.GetFactors();
  const std::vector<int32_t>& sizes = settings.GetFactorSizes();
  if (!iterator.NewPass()) return status = QVRStatus(ErrorCode::CantReadFile, false);
  std::set<std::vector<int32_t>> observed;
  std::vector<int32_t> codes(factors.size());
  QVRStatus check;
  int64_t n = 0;
  while (iterator.HasMore()) {
    const MCCommon::Record* record = iterator.Next();
    if (record == nullptr) break;
    // The cancel checker is asked only once every 1024 records, when the counter's low ten bits
    // are zero, which keeps it off most of the per-record path.
    if (cancel != nullptr && (++n & 1023) == 0 && cancel->IsCancelled()) return status = QVRStatus::Cancelled();
    // A record the design flags with a warning adds no cell.
    if (design.ValidateRecord(check, *record, false).IsWarning()) continue;
    bool valid = true;
    for (size_t f = 0; f < factors.size() && valid; ++f) {
      codes[f] = QVRFactorTables::CategoryCode((*record)[factors[f]], sizes[f]);
      // A negative code, meaning a value outside the factor's categories, ends this loop and drops
      // the whole record.
      valid = codes[f] >= 0;
    }
    if (valid) observed.insert(codes);
  }
  if (iterator.GetFailReason() == MCCommon::kFailCouldNotRead) return status = QVRStatus(ErrorCode::CantReadFile, false);
  cells.assign(observed.begin(), observed.end());
  return status;
}
