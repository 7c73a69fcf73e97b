// What every iteration-history table shares: the model description (its
// "Redundant parameters..." form when parameters are left out), and, after a
// table's own leading columns, "Log Likelihood" (footnoted "The full log
// likelihood function is displayed." or "The kernel of the log likelihood
// function is displayed." by LIKELIHOOD), one column per non-redundant
// parameter under "Threshold" and "Parameter", "(Scale)" and "(Negative
// binomial)" when estimated by maximum likelihood, and "Number of Invalid
// Cases" (footnoted "Cases invalid for ^1 link function ..." with the link's
// name) when any row met invalid cases. A GEE model has neither the
// log-likelihood nor the negative binomial column (its k is held fixed).
#pragma once

#include <vector>

class BpCategory;
class BpGroup;
class BpPivotTable;
class BpProcedure;
class MCBitSet;
struct KVLIterationRow;
struct KVLTableContext;

class KVLHistoryColumns {
 public:
  // Notes `table` with the model description; `nonRedundant` is the fit's
  // final set of non-redundant parameters (empty: every parameter shown).
  // The columns are made by AddColumns, after the table's own.
  KVLHistoryColumns(const KVLTableContext& context, BpPivotTable& table, const std::vector<KVLIterationRow>& rows,
                    const MCBitSet& nonRedundant);

  void AddColumns(BpProcedure& procedure, BpGroup& columns);
  // The cells of one collected iteration in `row`.
  void Fill(BpCategory& row, const KVLIterationRow& iteration) const;

 private:
  const KVLTableContext& fContext;
  const MCBitSet& fNonRedundant;
  bool fbAnyInvalid = false;
  BpCategory* fpLogLikelihood = nullptr;
  std::vector<BpCategory*> fvParameters;
  BpCategory* fpScale = nullptr;
  BpCategory* fpK = nullptr;
  BpCategory* fpInvalid = nullptr;
};
