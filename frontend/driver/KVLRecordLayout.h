// Where each variable of the command sits in a record: the host's variable
// validity record (UAVarValidSpecs) built from the specification record, and
// the record column of every role.
//
// Variables are registered role by role: the dependent (categorical for the
// binomial and the ordinal multinomial, whose responses are category codes),
// or the events and trials variables; the factors (categorical; user-missing
// values are categories under CLASSMISSING = INCLUDE); the covariates; the
// offset and scale-weight variables; the WEIGHT variable as the frequency
// weight; the subject and within-subject variables (categorical). A subject
// variable that is also a factor or covariate gets a column of its own, since
// its categories are ordered by their own rule. With REPEATED and SORT = YES
// the records of a split are sorted by subject, then within-subject codes.
#pragma once

#include <vector>

#include "frontend/command/KVLSettingsConversion.h"
#include "frontend/command/KVLValidSpecs.h"
#include "host/procedure/adapter/UAVarValidSpecs.h"

class KVLRecordLayout {
 public:
  explicit KVLRecordLayout(const KVLValidSpecs& specs);

  const UAVarValidSpecs& GetVarSpecs() const { return fVarSpecs; }

  // Data-source index to record column for the roles the settings
  // conversion assigns (dependent, events, trials, weights, offset) and for
  // factors and covariates; -1 for a variable in none of them.
  int ToColumn(int vexaIndex) const;
  KVLSettingsConversion::ColumnMap ColumnMap() const;

  int GetDepColumn() const { return fDepColumn; }
  const std::vector<int>& GetFactorColumns() const { return fvFactorColumns; }
  const std::vector<int>& GetCovariateColumns() const { return fvCovariateColumns; }
  const std::vector<int>& GetSubjectColumns() const { return fvSubjectColumns; }
  const std::vector<int>& GetWithinSubjectColumns() const { return fvWithinColumns; }

  // Whether the single dependent holds category codes: the distribution the
  // settings conversion settles on is the binomial or the ordinal multinomial.
  static bool IsCategoricalDependent(const KVLValidSpecs& specs);

 private:
  void Map(int vexaIndex, int column);

  UAVarValidSpecs fVarSpecs;
  std::vector<int> fvVexaToColumn;  // by data-source index, -1 when unmapped
  int fDepColumn = -1;
  std::vector<int> fvFactorColumns;
  std::vector<int> fvCovariateColumns;
  std::vector<int> fvSubjectColumns;
  std::vector<int> fvWithinColumns;
};
