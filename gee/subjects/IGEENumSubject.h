// Subject bookkeeping of the first data pass: how many subjects the records
// form, how many records each has, and the two faults a repeated-measures
// data set can have: a subject that repeats a within-subject value
// combination (the duplicate flag) and a subject whose cases carry different
// frequency weights (the weight-conflict flag; a NaN weight counts as
// different from anything).
//
// Keys are category codes: the record value plus 0.5, truncated. The design
// matrix hands every valid record's subject key, within-subject key and
// frequency weight to AddRecord; Finalize then counts the subjects and the
// smallest and largest cluster, once (later calls return at once).
//
// Two strategies (made by CreateNumSubject from fbSorted):
//   GEENumSubjSorted    a subject is every record with its key, wherever it
//                       stands in the data (the host has sorted the cases);
//                       duplicates are looked up among all the subject's
//                       within-subject keys (a run of records of one subject
//                       is checked against a set of the run's keys, filled
//                       first with the subject's earlier keys when it comes
//                       back, so that sorted data cost one small set per
//                       subject);
//   GEENumSubjUnSorted  a subject is a run of consecutive records with equal
//                       keys: a subject whose cases come back after another
//                       subject's counts as a new subject; duplicates are
//                       looked up within the current run only.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "gee/subjects/GEEKeyHash.h"

namespace QVR {
class QVRSettings;
}

class IGEENumSubject {
 public:
  explicit IGEENumSubject(const QVR::QVRSettings& settings);
  virtual ~IGEENumSubject() = default;
  // One valid record: its subject and within-subject keys and its frequency
  // weight (1 when the model has no weight variable).
  virtual void AddRecord(const std::vector<int32_t>& subjectKey, const std::vector<int32_t>& withinKey,
                         double weight) = 0;
  // Counts the subjects and the cluster sizes (once).
  void Finalize();

  int32_t GetNSubjects() const { return fNSubjects; }
  int32_t GetMinClusterSize() const { return fMinClusterSize; }
  int32_t GetMaxClusterSize() const { return fMaxClusterSize; }
  bool HasDuplicate() const { return fbDuplicate; }
  bool HasWeightConflict() const { return fbWeightConflict; }
  // A subject whose records come back after another subject's (sorted
  // strategy only; the unsorted one counts them as a new subject).
  bool HasReturningSubject() const { return fbReturning; }
  int32_t GetFreqWeightIndex() const { return fFreqWeightIndex; }

 protected:
  // The cluster sizes in subject order, for Finalize.
  virtual std::vector<int32_t> ClusterSizes() const = 0;
  // Two weights differ (a NaN on either side always does).
  static bool Differ(double a, double b) { return !(a == b); }

  int32_t fFreqWeightIndex = -1;
  std::unordered_set<std::vector<int32_t>, GEEKeyHash> fDuplicateKeys;
  bool fbDuplicate = false;
  bool fbWeightConflict = false;
  bool fbReturning = false;

 private:
  bool fbFinalized = false;
  int32_t fNSubjects = 0;
  int32_t fMinClusterSize = 0;
  int32_t fMaxClusterSize = 0;
};

class GEENumSubjSorted final : public IGEENumSubject {
 public:
  using IGEENumSubject::IGEENumSubject;
  void AddRecord(const std::vector<int32_t>& subjectKey, const std::vector<int32_t>& withinKey,
                 double weight) override;

 private:
  std::vector<int32_t> ClusterSizes() const override;

  struct Entry {
    int32_t fCount = 0;
    double fWeight = 1.0;
    int32_t fOrder = 0;             // order of first appearance
    std::vector<int32_t> fvWithin;  // the within-subject keys seen, one after the other
  };
  std::unordered_map<std::vector<int32_t>, Entry, GEEKeyHash> fSubjects;
  // The subject of the current run of records (null before the first).
  Entry* fpRun = nullptr;
  std::vector<int32_t> fvRunKey;
  std::vector<int32_t> fvKeyScratch;
};

class GEENumSubjUnSorted final : public IGEENumSubject {
 public:
  using IGEENumSubject::IGEENumSubject;
  void AddRecord(const std::vector<int32_t>& subjectKey, const std::vector<int32_t>& withinKey,
                 double weight) override;

 private:
  std::vector<int32_t> ClusterSizes() const override { return fvCounts; }

  std::vector<int32_t> fvCounts;
  std::vector<int32_t> fvPreviousKey;
  double fPreviousWeight = 1.0;
};

// GEENumSubjSorted when the settings say the data are sorted (fbSorted),
// GEENumSubjUnSorted otherwise.
std::unique_ptr<IGEENumSubject> CreateNumSubject(const QVR::QVRSettings& settings);
