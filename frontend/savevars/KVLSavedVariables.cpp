/*
 * Creates the SAVE variables in the data store and writes each case's scores into them. Create
 * walks the keyword table twice, first the single-name entries through MakeSingle and then the
 * suffixed groups through MakeGroup. It records each column it makes as a Target holding its
 * keyword and threshold. MakeGroup makes only as many variables as AddThresholds has collected
 * texts, so the fitted groups must call AddThresholds before Create. GetScoreType combines the
 * score bits of the targets, and Write maps each target back to its field of QVRScoreOutput.
 */
#include "frontend/savevars/KVLSavedVariables.h"

#include <algorithm>
#include <array>

#include "frontend/command/KVLValidSpecs.h"
#include "host/procedure/output/TextFormat.h"
#include "inference/scores/QVRScoreOutput.h"
#include "inference/scores/QVRScoreType.h"

namespace {

using K = KVLSaveKeyword;

// One entry per keyword: the QVRScoreType bit the score needs and the catalogue keys of its
// labels; an empty group label belongs to a keyword that ThresholdValue gives no per-threshold
// vector.
struct KeywordScore {
  int32_t fBits;
  const char* fLabel;       // the label of a single variable
  const char* fGroupLabel;  // the label of an ordinal model's group ("^1": the category)
};

// By keyword, in the order of KVLSaveKeyword.
constexpr std::array<KeywordScore, KVLSaveKeywords::kNKeywords> kScores{{
    {QVRScoreType::kXBPred, "Predicted Value Linear...", "Predicted Value Linear ^1..."},
    {QVRScoreType::kXBStdError, "Predicted Value Error...", "Predicted Value Error ^1..."},
    {QVRScoreType::kMeanPred, "Predicted Value Mean...", "Cumulative Predicted Probability ^1..."},
    {QVRScoreType::kMeanInterval, "Predicted Value Lower...", "Cumulative Probability Lower ^1..."},
    {QVRScoreType::kMeanInterval, "Predicted Value Upper...", "Cumulative Probability Upper ^1..."},
    {QVRScoreType::kPredCategory, "Predicted Category Value...", ""},
    {QVRScoreType::kLeverage, "Leverage Value...", ""},
    {QVRScoreType::kResidual, "Raw Residual...", ""},
    {QVRScoreType::kPearson, "Pearson Residual...", ""},
    {QVRScoreType::kDeviance, "Deviance Residual...", ""},
    {QVRScoreType::kStdPearson, "Standard Pearson Residual...", ""},
    {QVRScoreType::kStdDeviance, "Standard Deviance Residual...", ""},
    {QVRScoreType::kLikelihood, "Likelihood Residual...", ""},
    {QVRScoreType::kCook, "Cook Distance...", ""},
}};

// Both interval keywords carry the same kMeanInterval bit, so GetScoreType asks for the interval
// once whether the lower bound, the upper bound or both are saved.
const KeywordScore& ScoreOf(KVLSaveKeyword keyword) { return kScores[static_cast<std::size_t>(keyword)]; }

// The value of a single variable.
double ScalarValue(const QVRScoreOutput& s, KVLSaveKeyword keyword) {
  // Each keyword reads one scalar field of the scores; a value outside these cases falls through
  // to the system-missing value below.
  switch (keyword) {
    case K::XBPred: return s.fXBPred;
    case K::XBStdError: return s.fXBStdError;
    case K::MeanPred: return s.fMeanPred;
    case K::CIMeanPredL: return s.fMeanLower;
    case K::CIMeanPredU: return s.fMeanUpper;
    case K::PredVal: return s.fPredictedCategory;
    case K::Leverage: return s.fLeverage;
    case K::Resid: return s.fResidual;
    case K::PearsonResid: return s.fPearsonResidual;
    case K::DevianceResid: return s.fDevianceResidual;
    case K::StdPearsonResid: return s.fStdPearsonResidual;
    case K::StdDevianceResid: return s.fStdDevianceResidual;
    case K::LikelihoodResid: return s.fLikelihoodResidual;
    case K::Cook: return s.fCookDistance;
  }
  return MCMV::gMissingValue;
}

// The value of a group's variable for threshold j.
double ThresholdValue(const QVRScoreOutput& s, KVLSaveKeyword keyword, int j) {
  const std::vector<double>* values = nullptr;
  // Only the five keywords with group forms have per-threshold vectors; any other keyword writes
  // system-missing.
  switch (keyword) {
    case K::XBPred: values = &s.fvXBPred; break;
    case K::XBStdError: values = &s.fvXBStdError; break;
    case K::MeanPred: values = &s.fvMeanPred; break;
    case K::CIMeanPredL: values = &s.fvMeanLower; break;
    case K::CIMeanPredU: values = &s.fvMeanUpper; break;
    default: return MCMV::gMissingValue;
  }
  // An index past the vector writes system-missing instead of reading out of range; with three
  // scored thresholds (indices 0 to 2), j = 3 gives missing.
  return j >= 0 && static_cast<std::size_t>(j) < values->size() ? (*values)[static_cast<std::size_t>(j)]
                                                                 : MCMV::gMissingValue;
}

// Width 12 with 6 decimals, used as both print and write format of every numeric score variable.
constexpr VEXA_Format kScoreFormat{VEXA_FormatType::F, 12, 6};

} // namespace

KVLSavedVariables::KVLSavedVariables(const KVLValidSpecs& specs, IndependentDataStore& data,
                                     const ITextCatalogue* catalogue)
    : fSpecs(specs), fData(data), fpCatalogue(catalogue) {}

std::string KVLSavedVariables::Translate(const std::string& key, const std::string& argument) const {
  // Without a catalogue the key text itself is formatted; FormatText fills ^1 with the argument,
  // the category text for group labels and an empty argument for single labels.
  const std::string text = fpCatalogue != nullptr ? fpCatalogue->LookUp(key) : key;
  return FormatText(text, {TextArgument(argument)});
}

void KVLSavedVariables::AddThresholds(const std::vector<std::string>& categoryTexts) {
  // Starts at the number of texts already held, so a later group only adds texts for thresholds
  // beyond those seen; texts {a,b} then {x,y,z} give {a,b,z}.
  for (std::size_t j = fvThresholdTexts.size(); j < categoryTexts.size(); ++j)
    fvThresholdTexts.push_back(categoryTexts[j]);
}

void KVLSavedVariables::MakeSingle(KVLSaveKeyword keyword, const std::string& name,
                                   std::vector<std::string>& notMade) {
  int column = -1;
  // When the dependent is not in the store, PREDVAL is made as a plain numeric score variable by
  // the else branch.
  const VEXA_Variable* dependent = fData.GetVariable(fSpecs.GetDepIndex());
  if (keyword == K::PredVal && dependent != nullptr) {
    // The predicted category is a value of the dependent.
    column = fData.AddVariable(name, dependent->GetType(), dependent->GetStringWidth());
    if (column >= 0) {
      VEXA_Variable& v = *fData.GetVariable(column);
      v.SetFormat(dependent->GetFormat());
      v.SetWriteFormat(dependent->GetFormatEx().fWrite);
      v.SetValueLabels(dependent->GetValueLabels());
      v.SetMeasurementLevel(dependent->GetMeasurementLevel());
    }
  } else {
    column = fData.AddVariable(name, VEXA_VarType::Numeric);
    if (column >= 0) {
      fData.GetVariable(column)->SetFormat(kScoreFormat);
      fData.GetVariable(column)->SetWriteFormat(kScoreFormat);
    }
  }
  // A negative column means AddVariable failed (such as a name already taken); the name goes back
  // to the caller and no target is recorded, so Write never touches it.
  if (column < 0) {
    notMade.push_back(name);
    return;
  }
  fData.GetVariable(column)->SetLabel(Translate(ScoreOf(keyword).fLabel));
  // Threshold -1 marks a single variable for Write.
  fvTargets.push_back({column, keyword, -1});
}

void KVLSavedVariables::MakeGroup(KVLSaveKeyword keyword, const std::string& root, int size,
                                  std::vector<std::string>& notMade) {
  // Capped by both the group size and the collected thresholds; size 5 with 3 texts makes root_1
  // to root_3, and with no AddThresholds call nothing is made.
  const int n = std::min<int>(size, static_cast<int>(fvThresholdTexts.size()));
  for (int j = 0; j < n; ++j) {
    // Suffixes count from 1 while the threshold index counts from 0.
    const std::string name = root + "_" + std::to_string(j + 1);
    const int column = fData.AddVariable(name, VEXA_VarType::Numeric);
    // A failed name skips only that threshold; the rest of the group is still made.
    if (column < 0) {
      notMade.push_back(name);
      continue;
    }
    VEXA_Variable& v = *fData.GetVariable(column);
    v.SetFormat(kScoreFormat);
    v.SetWriteFormat(kScoreFormat);
    v.SetLabel(Translate(ScoreOf(keyword).fGroupLabel, fvThresholdTexts[static_cast<std::size_t>(j)]));
    fvTargets.push_back({column, keyword, j});
  }
}

std::vector<std::string> KVLSavedVariables::Create() {
  std::vector<std::string> notMade;
  // Two passes put every single variable ahead of every group in column order, each pass following
  // the keyword table's order.
  for (const bool grouped : {false, true}) {
    for (const KVLSaveKeywords::Entry& entry : KVLSaveKeywords::Table()) {
      const KVLSaveEntry& saved = fSpecs.GetSaveEntry(entry.fKeyword);
      // An empty name means the keyword was not requested; fbSuffixAllowed decides which pass
      // handles the entry.
      if (saved.fName.empty() || saved.fbSuffixAllowed != grouped) continue;
      if (grouped) {
        MakeGroup(entry.fKeyword, saved.fName, saved.fGroupSize, notMade);
      } else {
        MakeSingle(entry.fKeyword, saved.fName, notMade);
      }
    }
  }
  return notMade;
}

int32_t KVLSavedVariables::GetScoreType() const {
  int32_t type = 0;
  // Combines the bits of only the variables actually made, so a variable that failed in Create
  // asks for no statistic.
  for (const Target& t : fvTargets) type |= ScoreOf(t.fKeyword).fBits;
  return type;
}

void KVLSavedVariables::Write(long long row, const QVRScoreOutput& scores, const std::function<OBS(int)>& decode) {
  for (const Target& t : fvTargets) {
    // A group variable reads its threshold's entry from the vector scores.
    if (t.fThreshold >= 0) {
      fData.SetColumnValue(row, t.fColumn, ThresholdValue(scores, t.fKeyword, t.fThreshold));
      continue;
    }
    const double value = ScalarValue(scores, t.fKeyword);
    if (t.fKeyword != K::PredVal) {
      fData.SetColumnValue(row, t.fColumn, value);
      continue;
    }
    // A missing predicted category leaves the cell unwritten.
    if (MCMV::IsMissing(value)) continue;
    // The score holds a category code; decode turns it into the dependent's own value, which is
    // written as a string or a number according to what decode returns.
    const OBS category = decode(static_cast<int>(value));
    if (category.IsString()) {
      fData.SetColumnValue(row, t.fColumn, category.GetString());
    } else {
      fData.SetColumnValue(row, t.fColumn, category.GetNumber());
    }
  }
}
