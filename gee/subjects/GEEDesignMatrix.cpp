/*
 * Extends the ordinary design matrix with subject and within-subject keys. Validation reads each
 * record's codes into the mutable current-key vectors. The first pass feeds those keys to the
 * subject bookkeeping and the combination table. FinishSubjects then checks the subjects and
 * numbers the combinations as positions, and GetRow looks up the current record's position.
 * ProcessRecord, GetRow and Regroup all read the current keys, so each relies on ValidateRecord
 * having just run on the same record. When subjects return in the data, Regroup sorts the valid
 * records in memory and installs that iterator for later passes.
 */
#include "gee/subjects/GEEDesignMatrix.h"

#include <algorithm>
#include <numeric>

#include "engine/design/QVRFactorTables.h"
#include "engine/settings/QVRSettings.h"
#include "host/math/MCMemoryRecordIter.h"

using QVR::ErrorCode;
using QVR::QVRStatus;

namespace {
// The largest number of packed within-subject keys given a lookup table.
constexpr int64_t kMaxTable = int64_t{1} << 22;
} // namespace

GEEDesignMatrix::GEEDesignMatrix(const QVR::QVRSettings& settings)
    : QVRDesignMatrix(settings),
      fvSubjects(settings.GetSubjects()),
      fvSubjectSizes(settings.GetSubjectSizes()),
      fvWithinSubjects(settings.GetWithinSubjects()),
      fvWithinSizes(settings.GetWithinSubjectSizes()),
      fpNumSubject(CreateNumSubject(settings)) {
  // ReadKey and HasCodes index sizes[i] for every column, so the size lists are padded with 0 to
  // the column count.
  fvSubjectSizes.resize(fvSubjects.size(), 0);
  fvWithinSizes.resize(fvWithinSubjects.size(), 0);
  // The current keys are sized once here, so reading a record writes into them without allocating.
  fvCurSubject.assign(fvSubjects.size(), 0);
  fvCurWithin.assign(fvWithinSubjects.size(), 0);
}

GEEDesignMatrix::~GEEDesignMatrix() = default;

bool GEEDesignMatrix::ReadKey(const MCCommon::Record& record, const std::vector<int32_t>& columns,
                              const std::vector<int32_t>& sizes, std::vector<int32_t>& key) {
  for (size_t i = 0; i < columns.size(); ++i) {
    // A key column outside the record makes the record invalid.
    if (columns[i] < 0 || columns[i] >= record.Size()) return false;
    const int32_t code = QVRFactorTables::CategoryCode(record[columns[i]], sizes[i]);
    // A negative code means a missing value or an invalid category.
    if (code < 0) return false;
    key[i] = code;
  }
  return true;
}

bool GEEDesignMatrix::HasCodes(MCCommon::RecordView record, const std::vector<int32_t>& columns,
                               const std::vector<int32_t>& sizes) {
  for (size_t i = 0; i < columns.size(); ++i) {
    if (columns[i] < 0 || columns[i] >= record.Size()) return false;
    if (QVRFactorTables::CategoryCode(record[columns[i]], sizes[i]) < 0) return false;
  }
  return true;
}

// Checks only, without writing the current keys, so it can stay const on the sparse-row path.
bool GEEDesignMatrix::IsRecordAccepted(MCCommon::RecordView record) const {
  return HasCodes(record, fvSubjects, fvSubjectSizes) && HasCodes(record, fvWithinSubjects, fvWithinSizes);
}

QVRStatus& GEEDesignMatrix::ValidateRecord(QVRStatus& status, const MCCommon::Record& record,
                                           bool skipResponse) const {
  // Keys are read only for records that pass the base validation.
  if (QVRDesignMatrix::ValidateRecord(status, record, skipResponse).IsWarning()) return status;
  if (!ReadKey(record, fvSubjects, fvSubjectSizes, fvCurSubject) ||
      !ReadKey(record, fvWithinSubjects, fvWithinSizes, fvCurWithin)) {
    // An unreadable key makes the record invalid in the same way as a missing covariate.
    status = QVRStatus(ErrorCode::InvalidRecords, true);
  }
  return status;
}

QVRStatus& GEEDesignMatrix::ProcessRecord(QVRStatus& status, const MCCommon::Record& record) {
  // Only records that processed cleanly enter the subject bookkeeping.
  if (!QVRDesignMatrix::ProcessRecord(status, record).IsOK()) return status;
  // ValidateRecord (run by the ordinary processing) has read the keys.
  const int32_t weightColumn = fpNumSubject->GetFreqWeightIndex();
  // Without a frequency-weight column each record counts once.
  const double weight = weightColumn >= 0 ? record[weightColumn] : 1.0;
  // Duplicate keys and conflicting weights are collected here and reported only after Finalize.
  fpNumSubject->AddRecord(fvCurSubject, fvCurWithin, weight);
  // try_emplace records each combination once; its 0 is a placeholder until FinishSubjects assigns
  // positions.
  if (!fvWithinSubjects.empty()) fCombinationTable.try_emplace(fvCurWithin, 0);
  return status;
}

QVRStatus& GEEDesignMatrix::ReadSubjectRecords(QVRStatus& status, MCCommon::MultiPassRecordIter* iterator) {
  QVRStatus read;
  // An error from the read stops here; its warnings are kept and returned at the end.
  if (ReadRecords(read, iterator).IsError()) return status = read;
  if (FinishSubjects(status).IsError()) return status;
  // Sorted data whose subjects come back: the records are put in subject
  // order for the later passes.
  if (fpNumSubject->HasReturningSubject() && Regroup(status).IsError()) return status;
  // Returns the read status so that the first pass's warnings survive a successful finish.
  return status = read;
}

QVRStatus& GEEDesignMatrix::FinishSubjects(QVRStatus& status) {
  status = QVRStatus();
  // Finalize must run before the duplicate and weight-conflict queries.
  fpNumSubject->Finalize();
  // A duplicate is reported in preference to a weight conflict.
  if (fpNumSubject->HasDuplicate()) return status = QVRStatus(ErrorCode::CasesWithSameSubjWS, false);
  if (fpNumSubject->HasWeightConflict()) return status = QVRStatus(ErrorCode::CasesWithDiffFW, false);
  if (fvWithinSubjects.empty()) {
    // Without within-subject variables there are as many positions as cases in the largest
    // cluster.
    fNPositions = fpNumSubject->GetMaxClusterSize();
    return status;
  }
  fvCombinations.clear();
  for (const auto& entry : fCombinationTable) fvCombinations.push_back(entry.first);
  // Sorting makes positions independent of the order in which keys first appear; for example,
  // {1,0}, {0,2}, {0,1} get positions 2, 1 and 0.
  std::sort(fvCombinations.begin(), fvCombinations.end());
  fNPositions = static_cast<int32_t>(fvCombinations.size());
  // The placeholder values become the positions.
  for (int32_t k = 0; k < fNPositions; ++k) fCombinationTable[fvCombinations[static_cast<size_t>(k)]] = k;
  int64_t product = 1;
  for (const int32_t size : fvWithinSizes) {
    // A zero size counts as 1, and the loop breaks once the limit is passed so the product cannot
    // overflow.
    product *= std::max<int32_t>(size, 1);
    if (product > kMaxTable) break;
  }
  // Small key spaces get a direct table; larger ones fall back to the hash map in FindPosition.
  if (product <= kMaxTable) {
    fvPositionTable.assign(static_cast<size_t>(product), -1);
    for (int32_t k = 0; k < fNPositions; ++k) {
      int64_t packed = 0;
      for (size_t i = 0; i < fvWithinSizes.size(); ++i)
        packed = packed * fvWithinSizes[i] + fvCombinations[static_cast<size_t>(k)][i];
      fvPositionTable[static_cast<size_t>(packed)] = k;
    }
  }
  return status;
}

int32_t GEEDesignMatrix::FindPosition(const std::vector<int32_t>& key) const {
  // Packs the key the same way FinishSubjects did; slots never filled hold −1.
  if (!fvPositionTable.empty()) {
    int64_t packed = 0;
    for (size_t i = 0; i < fvWithinSizes.size(); ++i) packed = packed * fvWithinSizes[i] + key[i];
    return fvPositionTable[static_cast<size_t>(packed)];
  }
  const auto it = fCombinationTable.find(key);
  // An unseen combination gets −1.
  return it == fCombinationTable.end() ? -1 : it->second;
}

QVRStatus& GEEDesignMatrix::GetRow(QVRStatus& status, const MCCommon::Record& record, QVRDesignMatrixRow& row,
                                   bool skipResponse) const {
  // The ordinary row; its validation reads the subject keys.
  if (QVRDesignMatrix::GetRow(status, record, row, skipResponse).IsWarning()) return status;
  // −1 without within-subject variables or before any position was numbered.
  fCurPosition = fvWithinSubjects.empty() || fNPositions == 0 ? -1 : FindPosition(fvCurWithin);
  return status;
}

QVRStatus& GEEDesignMatrix::Regroup(QVRStatus& status) {
  // Every valid record with its keys, stably sorted by subject key and then
  // within-subject key: the order a sorting host would have given them.
  struct Entry {
    std::vector<int32_t> fKey;
    MCCommon::Record fRecord;
  };
  std::vector<Entry> entries;
  MCCommon::MultiPassRecordIter* iterator = GetIterator();
  // A new pass is required to reread the records from the start.
  if (iterator == nullptr || !iterator->NewPass()) return status = QVRStatus(ErrorCode::NewPass, false);
  QVRStatus valid;
  while (iterator->HasMore()) {
    const MCCommon::Record* record = iterator->Next();
    if (record == nullptr) {
      // Only a read failure is an error; any other null record ends the pass.
      if (iterator->GetFailReason() == MCCommon::kFailCouldNotRead) return status = QVRStatus(ErrorCode::CantReadFile, false);
      break;
    }
    // Invalid records are dropped; ValidateRecord fills the current keys for the rest.
    if (!ValidateRecord(valid, *record, false).IsOK()) continue;
    // The key is the subject codes followed by the within-subject codes, so vector comparison
    // orders by subject first.
    Entry entry{fvCurSubject, *record};
    entry.fKey.insert(entry.fKey.end(), fvCurWithin.begin(), fvCurWithin.end());
    entries.push_back(std::move(entry));
  }
  // The stable sort keeps the original order of records whose keys are equal.
  std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.fKey < b.fKey; });
  std::vector<MCCommon::Record> records;
  records.reserve(entries.size());
  for (Entry& entry : entries) records.push_back(std::move(entry.fRecord));
  // The regrouped records are owned here and replace the iterator for every later pass.
  fpRegrouped = std::make_unique<MCCommon::MemoryRecordIter>(std::move(records));
  SetIterator(fpRegrouped.get());
  return status;
}
