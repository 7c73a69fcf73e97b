/*
 * Builds the host's variable validity record role by role, alongside a table from data-source
 * index to record column that Map fills. The constructor calls IsCategoricalDependent, which runs
 * the settings conversion on scratch settings, before it registers the dependent. ColumnMap then
 * hands ToColumn to the settings conversion as its column map.
 */
#include "frontend/driver/KVLRecordLayout.h"

#include "engine/settings/QVRSettings.h"

bool KVLRecordLayout::IsCategoricalDependent(const KVLValidSpecs& specs) {
  if (specs.GetDepForm() != QVR::DependentType::Single) return false;
  // The distribution after the conversion's completion and fall-backs: run
  // the conversion on a scratch record with data-source indices as columns.
  QVR::QVRSettings scratch;
  // No layout exists yet, so the identity lambda makes each data-source index its own column; only
  // the distribution of the scratch settings is read afterwards.
  KVLSettingsConversion::FillSettings(specs, [](int v) { return v; }, nullptr, scratch);
  const QVR::DistributionType dist = scratch.GetDistType();
  return dist == QVR::DistributionType::Binomial || dist == QVR::DistributionType::OrdinalMultinomial;
}

KVLRecordLayout::KVLRecordLayout(const KVLValidSpecs& specs) {
  if (specs.GetDepForm() == QVR::DependentType::Single) {
    fDepColumn = fVarSpecs.AddVariable(
        specs.GetDepIndex(), IsCategoricalDependent(specs) ? UAVarKind::Categorical : UAVarKind::Scale);
    Map(specs.GetDepIndex(), fDepColumn);
  } else {
    Map(specs.GetEventsIndex(), fVarSpecs.AddVariable(specs.GetEventsIndex()));
    if (specs.GetDepForm() == QVR::DependentType::EventsTrials) {
      Map(specs.GetTrialsIndex(), fVarSpecs.AddVariable(specs.GetTrialsIndex()));
    }
  }
  for (const int f : specs.GetFactors()) {
    // Factors carry the CLASSMISSING switch, so user-missing codes are registered as categories
    // when it is set.
    fvFactorColumns.push_back(fVarSpecs.AddVariable(f, UAVarKind::Categorical, specs.IsIncludeUserMissing()));
    Map(f, fvFactorColumns.back());
  }
  for (const int c : specs.GetCovariates()) {
    fvCovariateColumns.push_back(fVarSpecs.AddVariable(c));
    Map(c, fvCovariateColumns.back());
  }
  if (specs.GetOffsetType() == QVR::OffsetType::Variable) {
    Map(specs.GetOffsetIndex(), fVarSpecs.AddVariable(specs.GetOffsetIndex()));
  }
  if (specs.GetScaleWeightIndex() >= 0) {
    Map(specs.GetScaleWeightIndex(), fVarSpecs.AddVariable(specs.GetScaleWeightIndex()));
  }
  if (specs.GetFreqWeightIndex() >= 0) {
    Map(specs.GetFreqWeightIndex(), fVarSpecs.SetWeightVar(specs.GetFreqWeightIndex()));
  }
  // Subject and within-subject variables get no Map call, so ToColumn returns -1 for them unless
  // another role mapped the same variable; their columns live only in their own lists.
  for (const int s : specs.GetSubjects()) {
    fvSubjectColumns.push_back(fVarSpecs.AddVariable(s, UAVarKind::Categorical));
  }
  for (const int w : specs.GetWithinSubjects()) {
    fvWithinColumns.push_back(fVarSpecs.AddVariable(w, UAVarKind::Categorical));
  }
  if (specs.IsRepeated() && specs.IsSortCases()) {
    // The sort keys are the subject columns followed by the within-subject columns, each in
    // specification order.
    std::vector<int> keys = fvSubjectColumns;
    keys.insert(keys.end(), fvWithinColumns.begin(), fvWithinColumns.end());
    fVarSpecs.SetMultRecode(std::move(keys));
  }
}

void KVLRecordLayout::Map(int vexaIndex, int column) {
  // A negative index or column is ignored, so an unset role such as a weight index of -1 adds
  // nothing to the table.
  if (vexaIndex < 0 || column < 0) return;
  if (static_cast<int>(fvVexaToColumn.size()) <= vexaIndex) {
    // The table grows on demand with -1 fill: mapping index 5 into a table of size 2 resizes it to
    // 6, leaving slots 2 to 4 at -1.
    fvVexaToColumn.resize(static_cast<std::size_t>(vexaIndex) + 1, -1);
  }
  int& slot = fvVexaToColumn[static_cast<std::size_t>(vexaIndex)];
  // The first role registered wins: a variable that is both dependent and factor keeps the
  // dependent's column, since the dependent is mapped first.
  if (slot < 0) slot = column;
}

int KVLRecordLayout::ToColumn(int vexaIndex) const {
  // Indices past the end of the table read as unmapped, the same as a -1 slot.
  if (vexaIndex < 0 || vexaIndex >= static_cast<int>(fvVexaToColumn.size())) return -1;
  return fvVexaToColumn[static_cast<std::size_t>(vexaIndex)];
}

KVLSettingsConversion::ColumnMap KVLRecordLayout::ColumnMap() const {
  // The function captures this, so the layout must outlive every copy of the returned map.
  return [this](int vexaIndex) { return ToColumn(vexaIndex); };
}
