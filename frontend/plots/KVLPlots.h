// The figures of a KORVEL run (--plots): made from what the fitted groups
// already computed and placed in the output document right after the table
// each belongs to.
//
//   history      the main fit's iteration history (the listener's rows), after
//                the "Iteration History" table, else after "Parameter Estimates"
//   correlation  a repeated-measures group's working correlation matrix, after
//                its table, else after "Goodness of Fit"
//   emmeans      each marginal-means request's means and intervals, after its
//                "Estimates" table
//   residuals,   the casewise scores of the run's scoring pass (the pass that
//   qq,          writes SAVE variables, which also runs for the figures alone):
//   influence    after "Goodness of Fit". A repeated-measures group draws its
//                Pearson residuals and no influence plot (its scores have no
//                hat matrix).
//   cumulative   an ordinal group's cumulative probabilities by predicted
//                category (in place of the residual figures), after "Goodness
//                of Fit"
//
// The driver hands each fitted group over after its tables (AddGroup), asks
// which statistics the scoring pass must compute for it (GetScoreType),
// feeds it the scores of each used case (AddCase) and ends with
// FinishScores, which places the casewise figures.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "frontend/plots/KVLPlotCases.h"
#include "frontend/plots/KVLPlotSpecs.h"
#include "host/procedure/output/BpSplitValue.h"
#include "host/procedure/output/OutputDocument.h"

class BpPivotTable;
class IQVRAlgorithm;
class KVLIterationData;
struct KVLTableContext;
struct QVRScoreOutput;

class KVLPlots {
 public:
  // The document must outlive the object.
  explicit KVLPlots(OutputDocument& document) : fDocument(document) {}

  // A fitted group, right after its tables were made: its history and
  // correlation figures are placed now. `history` (may be null) holds the
  // main fit's iterations.
  void AddGroup(int group, const std::vector<BpSplitValue>& split, const KVLTableContext& context,
                const IQVRAlgorithm& component, const KVLIterationData* history);
  // The statistics (QVRScoreType bits) the group's casewise figures need; 0: none.
  int32_t GetScoreType(int group) const;
  // The scores of a used case (`caseNumber` counts the data file's cases from 1).
  void AddCase(int group, long long caseNumber, const QVRScoreOutput& scores);
  // The group's statistics could not be scored: it gets no casewise figures.
  void DropScores(int group);
  // After the scoring pass: the casewise figures of every group.
  void FinishScores();

 private:
  struct Group {
    const BpPivotTable* fpAnchor = nullptr;  // the casewise figures follow it
    KVLPlotSpecs::Subject fSubject;
    int32_t fScoreType = 0;
    KVLPlotCases fCases;
    // An ordinal model: its categories (by code), the categories of its
    // thresholds, its dependent's name and its cases.
    bool fbOrdinal = false;
    std::vector<std::string> fvCategories;
    std::vector<std::string> fvThresholds;
    std::string fDependent;
    std::vector<KVLPlotSpecs::OrdinalCase> fvOrdinal;
  };
  // A figure per marginal-means request, after its "Estimates" table.
  void AddMeans(const KVLTableContext& context, const IQVRAlgorithm& component, const KVLPlotSpecs::Subject& subject);
  // The last table with `id` among the items added since the previous group,
  // or null.
  const BpPivotTable* FindTable(std::string_view id) const;
  // The first of the tables found, in order of preference, or null.
  const BpPivotTable* FindAnchor(std::initializer_list<std::string_view> ids) const;

  OutputDocument& fDocument;
  std::map<int, Group> fGroups;
  std::size_t fNItemsSeen = 0;
};
