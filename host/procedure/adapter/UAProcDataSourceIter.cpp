/*
 * Drives a procedure's passes over the active data set one split group at a time, encoding each
 * row through the input adapter into one reused record. NewSplit and NewPass both reach StartPass,
 * which takes fresh column views and decides whether the pass collects categories; HasMore pulls
 * cases through Advance, and Next hands them out.
 */
#include "host/procedure/adapter/UAProcDataSourceIter.h"

#include <algorithm>

#include "host/math/MCMV.h"
#include "host/procedure/data/IndependentDataStore.h"

UAProcDataSourceIter::UAProcDataSourceIter(UAInputAdapter& adapter)
    : fAdapter(adapter), fRecord(adapter.GetRecordSize(), MCMV::gMissingValue) {}

UAInitialState UAProcDataSourceIter::GetInitialState() const {
  if (!fAdapter.IsReadable()) return UAInitialState::ReadFailure;
  if (fAdapter.GetData().CaseCount() == 0) return UAInitialState::NoCases;
  return UAInitialState::Ok;
}

bool UAProcDataSourceIter::NewSplit() {
  // With fSplit at -1 after Rewind, the first call moves to group 0; past the last group the
  // iterator reports a finished pass and stays on the last group.
  if (fSplit + 1 >= fAdapter.GetSplitCount()) {
    fbReady = false;
    fbHasCurrent = false;
    fbPassDone = true;
    return false;
  }
  ++fSplit;
  fAdapter.SetCurrentSplit(fSplit);
  fAdapter.ResetValidFlags();
  StartPass();
  return true;
}

void UAProcDataSourceIter::Rewind() {
  fSplit = -1;
  fbReady = false;
  fbHasCurrent = false;
  fbPassDone = true;
  fCurrentRow = -1;
}

bool UAProcDataSourceIter::NewPass() {
  if (fSplit < 0 || fSplit >= fAdapter.GetSplitCount()) return false;
  fAdapter.SetCurrentSplit(fSplit);
  StartPass();
  return true;
}

void UAProcDataSourceIter::StartPass() {
  fAdapter.BeginPass();
  fRow = fAdapter.GetSplitBegin(fSplit);
  fEnd = fAdapter.GetSplitEnd(fSplit);
  fCounts = UASplitCounts{};
  fCurrentRow = -1;
  fFailReason = MCCommon::kFailNone;
  // Only a group whose first complete pass has not yet finished collects, so a pass cut short
  // leaves the next pass collecting again.
  fbCollect = !fAdapter.IsCollected(fSplit);
  fbReady = false;
  fbHasCurrent = false;
  fbCurrentValid = false;
  fbPassDone = false;
}

bool UAProcDataSourceIter::Advance() {
  const std::span<double> values = fRecord.Values();
  while (fRow < fEnd) {
    const long long row = fRow++;
    // Collection is off on a last pass, so writing values back never adds categories.
    const UACaseStatus status = fAdapter.EncodeCase(row, values, fbCollect && !fbLastPass);
    ++fCounts.fNCases;
    // The weight is the first value a case gets: it is known for every case
    // that was not dropped for its weight.
    const int weightColumn = fAdapter.GetVarSpecs().GetWeightRecIndex();
    const double weight = weightColumn >= 0 ? fRecord[weightColumn] : 1.0;
    switch (status) {
      case UACaseStatus::Valid:
        ++fCounts.fNValid;
        fCounts.fSumWeights += weight;
        break;
      case UACaseStatus::BadWeight:
        ++fCounts.fNBadWeight;
        break;
      case UACaseStatus::Missing:
      case UACaseStatus::NotInCategories:
        ++fCounts.fNMissing;
        fCounts.fSumWeightsExcluded += weight;
        break;
      case UACaseStatus::Invalid:
        ++fCounts.fNInvalid;
        fCounts.fSumWeightsExcluded += weight;
        break;
      case UACaseStatus::Unreadable:
        fFailReason = MCCommon::kFailCouldNotRead;
        fbPassDone = true;
        return false;
    }
    // Unused cases are skipped except on a last pass, which returns them with every value set to
    // system-missing.
    if (status == UACaseStatus::Valid || fbLastPass) {
      if (status != UACaseStatus::Valid) std::fill(values.begin(), values.end(), MCMV::gMissingValue);
      fCurrentRow = row;
      fbCurrentValid = status == UACaseStatus::Valid;
      fbReady = true;
      return true;
    }
  }
  // Reached once per pass, since fbPassDone is set right after; an Unreadable exit returns
  // earlier, so a broken pass stores no counts.
  if (!fbPassDone && fbCollect && !fbLastPass) fAdapter.FinishCollection(fCounts);
  fbPassDone = true;
  return false;
}

bool UAProcDataSourceIter::HasMore() {
  if (fbReady) return true;
  if (fbPassDone || fFailReason != MCCommon::kFailNone) return false;
  return Advance();
}

const MCCommon::Record* UAProcDataSourceIter::Next() {
  if (!HasMore()) return nullptr;
  // Clearing fbReady makes the next HasMore encode a fresh case into the same record, overwriting
  // the one just returned.
  fbReady = false;
  fbHasCurrent = true;
  return &fRecord;
}

long long UAProcDataSourceIter::DataPass() {
  if (!NewPass()) return 0;
  while (Next() != nullptr) {
  }
  return fCounts.fNValid;
}
