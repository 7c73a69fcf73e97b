/*
 * Turns the design's row stream into subjects. Each call to Next returns the run of consecutive
 * rows sharing one subject key. Finding the end of a run means reading one row too many, which is
 * kept as pending for the next call. NewPass clears the pending row and the end flag, so it must
 * start every pass. Rows move between the pending buffer and the subject's reusable slots by
 * swapping.
 */
#include "gee/subjects/GEESubjectReader.h"

#include <utility>

#include "gee/subjects/GEEDesignMatrix.h"

GEESubjectReader::GEESubjectReader(GEEDesignMatrix& design) : fDesign(design) {}

bool GEESubjectReader::NewPass() {
  // Clearing the pending row keeps a leftover row of the previous pass from starting this one.
  fbPending = false;
  fbEnd = false;
  return fDesign.NewPass();
}

bool GEESubjectReader::ReadRow(QVR::QVRStatus& status, QVRDesignMatrixRow& row, std::vector<int32_t>& key,
                               int32_t& position) {
  // Once the stream has ended, later calls return false without reading.
  if (fbEnd) return false;
  if (!fDesign.NextRow(status, row)) {
    fbEnd = true;
    return false;
  }
  key = fDesign.GetCurrentSubject();
  position = fDesign.GetCurrentPosition();
  return true;
}

bool GEESubjectReader::Next(QVR::QVRStatus& status, GEESubject& subject) {
  subject.fNRecords = 0;
  // The first row is the pending one if there is one, otherwise a fresh read; with neither, the
  // call returns false with 0 records.
  if (!fbPending && !ReadRow(status, fPending, fvPendingKey, fPendingPosition)) return false;
  fbPending = false;
  const bool withinVariables = fDesign.HasWithinSubjects();
  // Grows the rows and positions together and never shrinks them, so both may be longer than
  // fNRecords.
  auto slot = [&subject](int32_t n) -> QVRDesignMatrixRow& {
    if (static_cast<int32_t>(subject.fvRows.size()) <= n) {
      subject.fvRows.resize(static_cast<size_t>(n) + 1);
      subject.fvPositions.resize(static_cast<size_t>(n) + 1);
    }
    return subject.fvRows[static_cast<size_t>(n)];
  };
  // Swapping puts the pending row in slot 0 and leaves the slot's old buffer in fPending for
  // reuse.
  std::swap(slot(0), fPending);
  subject.fvPositions[0] = withinVariables ? fPendingPosition : 0;
  // The first row's frequency weight serves for the subject; the first pass rejects weights that
  // differ within a subject.
  subject.fWeight = subject.fvRows[0].fFreqWeight;
  int32_t n = 1;
  // fvPendingKey holds the subject's key while its rows are read.
  int32_t position = -1;
  while (ReadRow(status, slot(n), fvKey, position)) {
    if (fvKey != fvPendingKey) {
      // The next subject's row, key and position become pending, and slot n gets back a spare
      // buffer.
      std::swap(fPending, subject.fvRows[static_cast<size_t>(n)]);
      std::swap(fvPendingKey, fvKey);
      fPendingPosition = position;
      fbPending = true;
      break;
    }
    // Without within-subject variables a row's position is its order within the subject.
    subject.fvPositions[static_cast<size_t>(n)] = withinVariables ? position : n;
    ++n;
  }
  subject.fNRecords = n;
  // A read error returns false even when rows were gathered.
  return !status.IsError();
}
