// The input adapter: reads the active data set for the variables registered
// in a UAVarValidSpecs and turns each case into the doubles of one record.
//
// Split files. Without split variables the whole data set is one split group;
// with them (SetSplitFile) a group is a run of cases with equal split values
// in data order, as a host that expects the file sorted by the split
// variables forms them. A missing split value is a value like any other.
//
// Category coding. Each categorical column has its own categories in each
// split group (UACatVarAdapter). The first complete pass over a group
// collects them, in data order, from the cases that are used; the procedure
// may then reorder them (ReorderRecordCats) before later passes encode the
// same values with the final codes.
//
// Encoding a case (EncodeCase) applies, in this order: the frequency weight
// (missing, or rounding to a whole number below 1: the case is dropped), the
// listwise missing-value rule of every column (UAVarValidSpecs), the category
// codes, and then the procedure's own validity test (IsValidCase, which a
// procedure overrides); only a case that passes all of them is used. It costs
// one read per column and one hash lookup per categorical column, and
// allocates nothing once the split's categories are known.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/procedure/data/OBS.h"
#include "host/procedure/adapter/UACatVarAdapter.h"
#include "host/procedure/adapter/UAVarValidSpecs.h"

class IndependentDataStore;

// What became of one case.
enum class UACaseStatus {
  Valid,            // used
  BadWeight,        // frequency weight missing, or rounding to 0 or less
  Missing,          // a missing value in some record variable
  Invalid,          // refused by the procedure's validity test
  NotInCategories,  // a categorical value that is no category of the split (later passes only)
  Unreadable        // a registered variable that the data set does not have
};

// The cases of one split group, counted by the split's first complete pass.
struct UASplitCounts {
  long long fNCases = 0;
  long long fNValid = 0;
  long long fNBadWeight = 0;
  long long fNMissing = 0;
  long long fNInvalid = 0;
  // Sum of the frequency weights of the used cases (their number without a weight).
  double fSumWeights = 0.0;
  // The same for the cases left out for a reason other than their weight
  // (missing values, the procedure's test): weighted, they are the excluded cases.
  double fSumWeightsExcluded = 0.0;
};

// Why the cases of one split group were left out, counted variable by
// variable (a case with several missing values counts for each): what a
// message says when no case of a group is left.
struct UAMissingTally {
  long long fNCases = 0;
  long long fNBadWeight = 0;  // frequency weight missing, or rounding to 0 or less
  // Per data-source variable read by the model (the weight apart), in the
  // order of registration: its name and the cases with a missing value of it.
  std::vector<std::pair<std::string, long long>> fvNMissing;
};

class UAInputAdapter {
 public:
  // Both must outlive the adapter. The data set's cases may change between
  // passes (for instance new variables appended); a pass reads them as they are.
  UAInputAdapter(const IndependentDataStore& data, const UAVarValidSpecs& specs);
  virtual ~UAInputAdapter();
  UAInputAdapter(const UAInputAdapter&) = delete;
  UAInputAdapter& operator=(const UAInputAdapter&) = delete;

  const IndependentDataStore& GetData() const { return fData; }
  const UAVarValidSpecs& GetVarSpecs() const { return fSpecs; }
  int GetRecordSize() const { return fSpecs.GetNRecordVars(); }
  // False when a registered variable is not in the data set.
  bool IsReadable() const { return fbReadable; }

  // ---- split files ----------------------------------------------------
  // Splits by these data-source variables (empty: no split files) and forms
  // the groups anew, forgetting every category collected. False (nothing
  // changed) for a variable that is not in the data set.
  bool SetSplitFile(std::vector<int> splitVars);
  bool GetSplitFile() const { return !fvSplitVars.empty(); }
  const std::vector<int>& GetSplitVars() const { return fvSplitVars; }
  int GetSplitCount() const { return static_cast<int>(fvSplitStarts.size()) - 1; }
  // The values of the split variables in a group (empty without split files
  // or for a group out of range).
  std::vector<OBS> GetSplitValues(int split) const;
  // The data-set rows [begin, end) of a group.
  long long GetSplitBegin(int split) const;
  long long GetSplitEnd(int split) const;

  // ---- categories of the current split group ---------------------------
  void SetCurrentSplit(int split);
  int GetCurrentSplit() const { return fCurrentSplit; }
  // The categories of a data-source variable's first record column, or of a
  // record column; nullptr when it is not categorical.
  const UACatVarAdapter* GetCatAdapter(int vexaIndex) const;
  const UACatVarAdapter* GetCatRecAdapter(int recIndex) const;
  // The data value of a category code (system-missing when there is none).
  const OBS& DecodeCatValue(int recIndex, int code) const;
  // The code of a data value, -1 when the value is no category of the group.
  int EncodeRecordCatValue(int recIndex, const OBS& value) const;
  // Renumbers the categories; false for a column that is not categorical.
  bool ReorderRecordCats(int recIndex, UACatOrder order);
  // Every category value of a column in code order (empty when not categorical).
  const std::vector<OBS>& GetRecordCatObs(int recIndex) const;
  int GetRecordCatVarSize(int recIndex) const;

  // ---- passes (used by the pass iterator) -------------------------------
  // Takes fresh views of the data-set columns; call before every pass (a row
  // is encoded only through views taken after the data set last changed).
  void BeginPass();
  // Encodes data-set row `row` into `values` (GetRecordSize() doubles). With
  // `collect`, the new categorical values of a used case become categories
  // of the current group.
  UACaseStatus EncodeCase(long long row, std::span<double> values, bool collect);
  // Marks the current group's categories as collected and keeps its counts.
  void FinishCollection(const UASplitCounts& counts);
  bool IsCollected(int split) const;
  // The counts of a group's first complete pass (zero before it).
  const UASplitCounts& GetSplitCounts(int split) const;

  // Counts, for the cases of a group that its weight does not drop, the
  // missing values of each variable by the rules EncodeCase applies. A pass
  // of its own, made only to explain a group left without cases.
  UAMissingTally TallyMissing(int split) const;

  // The first two cases of a group, as data rows in data order, that
  // EncodeCase uses and that agree on every record column of `key` and of
  // `within`; with `runsOnly`, only two cases of one run of consecutive
  // cases with equal `key` values count. None when no two cases agree. A
  // pass of its own (it raises the procedure's validity flags as any pass
  // does), made only to name the cases in a message.
  std::optional<std::pair<long long, long long>> FindRepeatedCases(int split, const std::vector<int>& key,
                                                                   const std::vector<int>& within, bool runsOnly);

  // Resets the validity flags of a procedure's test; the pass iterator calls
  // it at the start of every split group.
  virtual void ResetValidFlags() {}

 protected:
  // The procedure's test of a complete case (values indexed by record
  // column); the base accepts every case.
  virtual bool IsValidCase(std::span<const double> values) { return true; }

 private:
  struct ColumnReader;

  UACatVarAdapter* CatOf(int recIndex);
  const UACatVarAdapter* CatOf(int recIndex) const;
  bool SameSplitValues(long long a, long long b) const;
  void ResetCategories();

  const IndependentDataStore& fData;
  const UAVarValidSpecs& fSpecs;
  std::vector<ColumnReader> fvColumns;
  bool fbReadable = true;
  std::vector<int> fvSplitVars;
  std::vector<long long> fvSplitStarts;          // group g holds rows [starts[g], starts[g + 1])
  std::vector<std::vector<UACatVarAdapter>> fvSplitCats;  // [group][categorical position]
  std::vector<char> fvCollected;
  std::vector<UASplitCounts> fvCounts;
  long long fNViewRows = 0;  // rows the current column views hold (0 before BeginPass)
  std::vector<int> fvPending;  // columns whose value is new in the case being encoded
  int fCurrentSplit = 0;
};
