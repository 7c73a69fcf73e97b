// The design matrix of a repeated-measures model: the ordinary design matrix
// (every record is validated and encoded as for a generalized linear model)
// plus the subjects.
//
// First pass (ReadSubjectRecords): every valid record's subject key (the
// codes of the subject variables, in settings order) and within-subject key
// go to the subject bookkeeping (IGEENumSubject), and each within-subject key
// combination to the combination table. After the last record: a repeated
// combination within a subject is the error CasesWithSameSubjWS; otherwise
// frequency weights that differ within a subject are the error
// CasesWithDiffFW. The combinations are then sorted lexicographically and
// numbered: these are the positions 0 … t − 1. Without within-subject
// variables the position of a case is its order within its subject and t is
// the largest cluster.
//
// A record whose subject or within-subject value is missing or not a valid
// category code is invalid for the model, like a record with a missing
// covariate.
//
// Later passes read the records a subject at a time (GEESubjectReader). A
// subject is a run of records with equal subject keys. With sorted data
// (fbSorted) a subject is every record with its key; when the records of a
// subject are not adjacent (a host that did not sort them), the first pass
// finds it and the records are put in order once, in memory, for every later
// pass (stably by subject key, then within-subject key).
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/design/QVRDesignMatrix.h"
#include "gee/subjects/GEEKeyHash.h"
#include "gee/subjects/IGEENumSubject.h"

namespace MCCommon {
class MemoryRecordIter;
}

class GEEDesignMatrix final : public QVRDesignMatrix {
 public:
  explicit GEEDesignMatrix(const QVR::QVRSettings& settings);
  ~GEEDesignMatrix() override;

  // Also fills the subject and within-subject codes of the record (see
  // GetCurrentSubject / GetCurrentWithin).
  QVR::QVRStatus& GetRow(QVR::QVRStatus& status, const MCCommon::Record& record, QVRDesignMatrixRow& row,
                         bool skipResponse) const override;
  QVR::QVRStatus& ProcessRecord(QVR::QVRStatus& status, const MCCommon::Record& record) override;
  QVR::QVRStatus& ValidateRecord(QVR::QVRStatus& status, const MCCommon::Record& record,
                                 bool skipResponse) const override;

  // The first pass with the subject bookkeeping and its checks (see above).
  QVR::QVRStatus& ReadSubjectRecords(QVR::QVRStatus& status, MCCommon::MultiPassRecordIter* iterator);

  const IGEENumSubject& GetNumSubject() const { return *fpNumSubject; }
  // t, the number of positions (the order of the working correlation of a
  // univariate response).
  int32_t GetNPositions() const { return fNPositions; }
  bool HasWithinSubjects() const { return !fvWithinSubjects.empty(); }
  // The within-subject key combinations in position order.
  const std::vector<std::vector<int32_t>>& GetCombinations() const { return fvCombinations; }
  // The codes of the subject and within-subject variables of the record of
  // the last GetRow, and the position of its within-subject combination
  // (−1 without within-subject variables).
  const std::vector<int32_t>& GetCurrentSubject() const { return fvCurSubject; }
  const std::vector<int32_t>& GetCurrentWithin() const { return fvCurWithin; }
  int32_t GetCurrentPosition() const { return fCurPosition; }
  // True when the records were put in subject order after the first pass.
  bool IsRegrouped() const { return fpRegrouped != nullptr; }

 protected:
  // The subject and within-subject codes on the sparse-row path: a record
  // whose code is missing or out of range is not part of the model.
  bool IsRecordAccepted(MCCommon::RecordView record) const override;

 private:
  // True when every column of `columns` holds a valid code of its size.
  static bool HasCodes(MCCommon::RecordView record, const std::vector<int32_t>& columns,
                       const std::vector<int32_t>& sizes);
  // Codes of `columns` into `key`; false when one is not a valid code.
  static bool ReadKey(const MCCommon::Record& record, const std::vector<int32_t>& columns,
                      const std::vector<int32_t>& sizes, std::vector<int32_t>& key);
  // Position of a within-subject key after the first pass, or −1.
  int32_t FindPosition(const std::vector<int32_t>& key) const;
  QVR::QVRStatus& FinishSubjects(QVR::QVRStatus& status);
  QVR::QVRStatus& Regroup(QVR::QVRStatus& status);

  std::vector<int32_t> fvSubjects;
  std::vector<int32_t> fvSubjectSizes;
  std::vector<int32_t> fvWithinSubjects;
  std::vector<int32_t> fvWithinSizes;
  std::unique_ptr<IGEENumSubject> fpNumSubject;
  // The combinations seen, then (after the first pass) their positions.
  std::unordered_map<std::vector<int32_t>, int32_t, GEEKeyHash> fCombinationTable;
  std::vector<std::vector<int32_t>> fvCombinations;
  // Positions by packed within-subject key (mixed radix of the sizes), when
  // their product is small enough for a table; empty otherwise.
  std::vector<int32_t> fvPositionTable;
  int32_t fNPositions = 0;
  std::unique_ptr<MCCommon::MemoryRecordIter> fpRegrouped;

  mutable std::vector<int32_t> fvCurSubject;
  mutable std::vector<int32_t> fvCurWithin;
  mutable int32_t fCurPosition = -1;
};
