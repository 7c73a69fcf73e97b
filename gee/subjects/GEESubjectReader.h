// One pass over the subjects of a GEE design matrix: the valid rows of each
// subject in turn, with their positions.
//
// A subject is a run of records with equal subject keys (the design matrix
// puts sorted data in subject order in its first pass). The reader keeps one
// row of look-ahead: the row that ends a subject is the first of the next.
// Rows live in a pool that grows to the largest cluster and is reused, so a
// pass allocates nothing once the pool has grown.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/design/QVRDesignMatrixRow.h"
#include "engine/settings/QVRStatus.h"

class GEEDesignMatrix;

struct GEESubject {
  std::vector<QVRDesignMatrixRow> fvRows;  // pool: the first fNRecords are the subject's
  std::vector<int32_t> fvPositions;        // 0-based position of each row
  int32_t fNRecords = 0;
  double fWeight = 1.0;                    // frequency weight of its first record
};

class GEESubjectReader {
 public:
  explicit GEESubjectReader(GEEDesignMatrix& design);

  // Starts a pass; false when the data cannot be read again.
  bool NewPass();
  // The next subject; false after the last one, with status CantReadFile
  // when the data could not be read.
  bool Next(QVR::QVRStatus& status, GEESubject& subject);

 private:
  // Reads the next valid row into `row`, with its key and position.
  bool ReadRow(QVR::QVRStatus& status, QVRDesignMatrixRow& row, std::vector<int32_t>& key, int32_t& position);

  GEEDesignMatrix& fDesign;
  QVRDesignMatrixRow fPending;
  std::vector<int32_t> fvPendingKey;
  std::vector<int32_t> fvKey;
  int32_t fPendingPosition = -1;
  bool fbPending = false;
  bool fbEnd = false;
};
