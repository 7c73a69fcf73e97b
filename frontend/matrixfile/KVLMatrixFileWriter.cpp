/*
 * Gathers the statistics of each fitted split group through AddSplit and turns them into a matrix
 * data set in Build; Write builds that set and writes it. AddSplit copies the estimates and blanks
 * the matrix cells of redundant parameters. Build sizes the columns from the largest group, copies
 * the split variables from the active data set and labels the columns. It then emits each group's
 * matrix and summary rows. The constructor chooses correlations only when CORB is given without
 * COVB, so COVB wins when both are.
 */
#include "frontend/matrixfile/KVLMatrixFileWriter.h"

#include <algorithm>

#include "frontend/command/KVLValidSpecs.h"
#include "frontend/matrixfile/KVLMatrixLayout.h"
#include "host/procedure/data/DataSetFile.h"
#include "host/procedure/data/VEXA_Case.h"
#include "inference/QVROutputStats.h"

namespace {

// Fills the matrix cells of redundant parameters and any cell not written.
constexpr double kMissing = MCMV::gMissingValue;

// A string variable of the matrix data set, at least one byte wide.
int AddString(IndependentDataStore& store, const char* name, std::size_t width) {
  // The width is clamped to at least one byte, so categories that are all empty still give a
  // width-1 variable.
  return store.AddVariable(name, VEXA_VarType::String, static_cast<int>(std::max<std::size_t>(width, 1)));
}

void SetValue(VEXA_Case& values, int column, const OBS& value) {
  if (value.IsString()) {
    values.SetColumnValue(column, value.GetString());
  } else {
    values.SetColumnValue(column, value.GetNumber());
  }
}

} // namespace

KVLMatrixFileWriter::KVLMatrixFileWriter(const KVLValidSpecs& specs, const IndependentDataStore& data,
                                         std::vector<int> splitVars, const ITextCatalogue* catalogue)
    : fSpecs(specs),
      fData(data),
      fvSplitVars(std::move(splitVars)),
      fpCatalogue(catalogue),
      fbCorrelations(!specs.GetOutfileCovB().has_value() && specs.GetOutfileCorB().has_value()) {}

std::string KVLMatrixFileWriter::Translate(const std::string& key) const {
  // Without a catalogue, the English key is the label.
  return fpCatalogue != nullptr ? fpCatalogue->LookUp(key) : key;
}

void KVLMatrixFileWriter::AddSplit(std::vector<OBS> splitValues, const QVROutputStats& stats,
                                   std::vector<std::string> descriptions, std::vector<std::string> categories) {
  // p counts the regression parameters only; fParamStats may hold further entries (scale, k),
  // which go to the ancillary vectors.
  const int p = static_cast<int>(stats.fParameters.size());
  const MCSymMatrix& matrix = fbCorrelations ? stats.fCorrelation : stats.fCovariance;
  SplitRows rows;
  rows.fvSplitValues = std::move(splitValues);
  rows.fvDescriptions = std::move(descriptions);
  rows.fvCategories = std::move(categories);
  rows.fvMatrix.assign(static_cast<std::size_t>(p), std::vector<double>(static_cast<std::size_t>(p), kMissing));
  for (int i = 0; i < p; ++i) {
    // A parameter counts as non-redundant when fRedundancy contains it. If the matrix is not p ×
    // p, no parameter qualifies, so the group gets no matrix rows and every cell stays missing.
    const bool nonRedundant = stats.fRedundancy.IsIn(i) && matrix.GetNRows() == p;
    rows.fvNonRedundant.push_back(nonRedundant);
    const QVRRegrParameterStats& s = stats.fParamStats[static_cast<std::size_t>(i)];
    rows.fvEstimates.push_back(s.fEstimate);
    rows.fvStdErrors.push_back(s.fStdError);
    rows.fvDF.push_back(s.fDF);
    rows.fvSig.push_back(s.fSig);
  }
  // A cell is filled only when both its row and column parameters are non-redundant. With p = 3
  // and parameter 1 redundant, row 1 and column 1 stay missing.
  for (int i = 0; i < p; ++i) {
    for (int j = 0; j < p; ++j) {
      if (rows.fvNonRedundant[static_cast<std::size_t>(i)] && rows.fvNonRedundant[static_cast<std::size_t>(j)])
        rows.fvMatrix[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)] = matrix.GetElem(i, j);
    }
  }
  // The scale, then k: the statistics after the regression parameters.
  for (std::size_t a = static_cast<std::size_t>(p); a < stats.fParamStats.size(); ++a) {
    // Only the estimate and standard error of the ancillary statistics are kept; the DF and SIG
    // rows have no ancillary cells.
    rows.fvAncillaryEstimates.push_back(stats.fParamStats[a].fEstimate);
    rows.fvAncillaryStdErrors.push_back(stats.fParamStats[a].fStdError);
  }
  fvSplits.push_back(std::move(rows));
}

std::string KVLMatrixFileWriter::DataSetLabel() const {
  const VEXA_DataSource& dictionary = fData.Dictionary();
  // A missing dictionary variable contributes an empty name instead of failing.
  const auto name = [&dictionary](int index) {
    const VEXA_Variable* v = dictionary.GetVariable(index);
    return v != nullptr ? v->GetName().str() : std::string();
  };
  std::string dependent;
  switch (fSpecs.GetDepForm()) {
    case QVR::DependentType::EventsTrials:
      // For events/trials the dependent reads like "y/n"; with fixed trials it reads like "y/10".
      dependent = name(fSpecs.GetEventsIndex()) + "/" + name(fSpecs.GetTrialsIndex());
      break;
    case QVR::DependentType::EventsConstTrials:
      dependent = name(fSpecs.GetEventsIndex()) + "/" + std::to_string(fSpecs.GetFixedTrials());
      break;
    default:
      dependent = name(fSpecs.GetDepIndex());
      break;
  }
  const std::string title = fbCorrelations ? "Correlations of Parameter Estimates" : "Covariances of Parameter Estimates";
  return Translate(title) + " (" + Translate("Dependent Variable") + " = " + dependent + ")";
}

std::unique_ptr<IndependentDataStore> KVLMatrixFileWriter::Build() const {
  namespace L = KVLMatrixLayout;
  auto store = std::make_unique<IndependentDataStore>();
  // The first pass sizes the data set from all groups: the most parameters, the most ancillary
  // values, and the longest response category. Logit columns appear if any group has categories.
  std::size_t maxP = 0;
  std::size_t nAncillary = 0;
  std::size_t logitWidth = 0;
  bool logits = false;
  for (const SplitRows& rows : fvSplits) {
    maxP = std::max(maxP, rows.fvEstimates.size());
    nAncillary = std::max(nAncillary, rows.fvAncillaryEstimates.size());
    logits = logits || !rows.fvCategories.empty();
    for (const std::string& c : rows.fvCategories) logitWidth = std::max(logitWidth, c.size());
  }

  // The variables.
  std::vector<int> splitColumns;
  for (const int v : fvSplitVars) {
    const VEXA_Variable& source = *fData.GetVariable(v);
    // Name, type, width and format are copied, so the initial-values reader's comparison of split
    // variables accepts this file against the same active data set.
    const int column = store->AddVariable(source.GetName().str(), source.GetType(), source.GetStringWidth());
    VEXA_Variable& target = *store->GetVariable(column);
    target.SetFormat(source.GetFormat());
    target.SetWriteFormat(source.GetFormatEx().fWrite);
    target.SetLabel(source.GetLabel());
    target.SetValueLabels(source.GetValueLabels());
    target.SetMeasurementLevel(source.GetMeasurementLevel());
    splitColumns.push_back(column);
  }
  const int rowType = AddString(*store, L::kRowType, L::kRowTypeWidth);
  VEXA_ValueLabelMap rowLabels;
  for (const auto& [value, label] : {std::pair{L::kCovariance, "Covariances"}, std::pair{L::kCorrelation, "Correlations"},
                                     std::pair{L::kEstimate, "Parameter estimates"},
                                     std::pair{L::kStdError, "Standard errors"},
                                     std::pair{L::kSig, "Significance levels"},
                                     std::pair{L::kDF, "Sampling design degrees of freedom"}}) {
    rowLabels.AddPair(OBS::String(value), Translate(label));
  }
  // Every row type gets a translated value label on RowType_.
  store->GetVariable(rowType)->SetValueLabels(rowLabels);
  int rowLogit = -1;
  if (logits) {
    // Only RowLogit_'s index is kept; ColumnLogit_ is added but never written.
    rowLogit = AddString(*store, L::kRowLogit, logitWidth);
    // Every parameter column spans all response categories: ColumnLogit_ stays empty.
    AddString(*store, L::kColumnLogit, logitWidth);
  }
  // Sized from the name one past the largest parameter, but never narrower than 8. With maxP = 12
  // that name is "P13", so the width is 8.
  const int varName = AddString(*store, L::kVarName, std::max<std::size_t>(8, L::ParameterColumn(static_cast<int>(maxP)).size()));
  // Columns are appended in order, so the count before the loop is the index of P1.
  const int firstParameter = store->ColumnCount();
  for (std::size_t j = 0; j < maxP + nAncillary; ++j) {
    const int column = store->AddVariable(L::ParameterColumn(static_cast<int>(j)), VEXA_VarType::Numeric);
    std::string label;
    // The first column after the parameters is the scale, and any later one is k. With maxP = 4
    // and nAncillary = 2, P5 is the scale and P6 is k.
    if (j >= maxP) {
      label = Translate(j == maxP ? "Scale Parameter" : "Negative Binomial Parameter");
    } else {
      // The label comes from the first group with a description at j, skipping groups with fewer
      // parameters.
      for (const SplitRows& rows : fvSplits) {
        if (j < rows.fvDescriptions.size()) {
          label = rows.fvDescriptions[j];
          break;
        }
      }
    }
    store->GetVariable(column)->SetLabel(label);
  }
  store->SetLabel(DataSetLabel());

  // The rows of each group.
  VEXA_Case values;
  const auto start = [&](const SplitRows& rows, const char* type) {
    values.InitCase(store->Dictionary());
    // Bounded by both counts, so a group with fewer split values leaves the remaining split
    // columns as InitCase set them.
    for (std::size_t s = 0; s < splitColumns.size() && s < rows.fvSplitValues.size(); ++s)
      SetValue(values, splitColumns[s], rows.fvSplitValues[s]);
    values.SetColumnValue(rowType, type);
  };
  // Ancillary values sit at maxP + a, not p + a, so the scale lines up across groups. A group with
  // p = 2 under maxP = 4 fills P1, P2 and then P5.
  const auto addSummary = [&](const SplitRows& rows, const char* type, const std::vector<double>& parameters,
                              const std::vector<double>* ancillary) {
    start(rows, type);
    for (std::size_t j = 0; j < parameters.size(); ++j)
      values.SetColumnValue(firstParameter + static_cast<int>(j), parameters[j]);
    if (ancillary != nullptr) {
      for (std::size_t a = 0; a < ancillary->size(); ++a)
        values.SetColumnValue(firstParameter + static_cast<int>(maxP + a), (*ancillary)[a]);
    }
    store->AddCase(values);
  };
  for (const SplitRows& rows : fvSplits) {
    const std::size_t p = rows.fvEstimates.size();
    for (std::size_t i = 0; i < p; ++i) {
      // Redundant parameters get no matrix row, so a group has at most p of them.
      if (!rows.fvNonRedundant[i]) continue;
      start(rows, fbCorrelations ? L::kCorrelation : L::kCovariance);
      values.SetColumnValue(varName, L::ParameterColumn(static_cast<int>(i)));
      // A parameter beyond the category list leaves RowLogit_ as InitCase set it.
      if (logits && i < rows.fvCategories.size()) values.SetColumnValue(rowLogit, rows.fvCategories[i]);
      for (std::size_t j = 0; j < p; ++j) values.SetColumnValue(firstParameter + static_cast<int>(j), rows.fvMatrix[i][j]);
      store->AddCase(values);
    }
    // The summary rows follow the matrix rows; only EST and SE carry ancillary values, so
    // GetValues can find the scale and k on the EST row.
    addSummary(rows, L::kEstimate, rows.fvEstimates, &rows.fvAncillaryEstimates);
    addSummary(rows, L::kStdError, rows.fvStdErrors, &rows.fvAncillaryStdErrors);
    addSummary(rows, L::kDF, rows.fvDF, nullptr);
    addSummary(rows, L::kSig, rows.fvSig, nullptr);
  }
  return store;
}

FileStatus KVLMatrixFileWriter::Write(const std::string& path) const {
  // Each call rebuilds the data set from the groups added so far.
  const std::unique_ptr<IndependentDataStore> store = Build();
  return WriteDataSetFile(*store, path);
}
