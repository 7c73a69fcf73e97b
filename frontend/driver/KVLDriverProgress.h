// The host's two progress counters as the procedure drives them: the case
// counter, advanced by the record listener while a split's records are read,
// and the iteration counter, called once per reported iteration by the
// iteration-history listeners. The korvel program shows them on one line of
// standard error; without a display the host passes none.
#pragma once

class IKVLDriverProgress {
 public:
  virtual ~IKVLDriverProgress() = default;
  // The number of records read so far in the current pass; -1 resets the counter.
  virtual void CaseCounter(long long nRecords) = 0;
  // One more iteration was reported: `counter` identifies the listener (main
  // fit, profile intervals, Type I, Type III), `nRows` is its row count.
  virtual void IterationCounter(int counter, int nRows) = 0;
};
