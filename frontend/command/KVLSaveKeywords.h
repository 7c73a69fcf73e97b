// The case-level variables that SAVE can create: one entry per keyword, in the
// order of the keyword table, with its default variable names and the models
// for which it is defined.
#pragma once

#include <array>
#include <string>

enum class KVLSaveKeyword : int {
  XBPred = 0,        // linear predictor
  XBStdError,        // its standard error
  MeanPred,          // predicted mean (cumulative probabilities for the multinomial)
  CIMeanPredL,       // lower confidence limit of the mean
  CIMeanPredU,       // upper confidence limit of the mean
  PredVal,           // predicted category
  Leverage,
  Resid,
  PearsonResid,
  DevianceResid,
  StdPearsonResid,
  StdDevianceResid,
  LikelihoodResid,
  Cook
};

namespace KVLSaveKeywords {

inline constexpr int kNKeywords = 14;
// The first five keywords take a root name and a group size for the
// multinomial (one variable per response category).
inline constexpr int kNGrouped = 5;
inline constexpr int kDefaultGroupSize = 25;

struct Entry {
  KVLSaveKeyword fKeyword;
  const char* fName;             // command keyword
  const char* fDefaultName;      // default variable name
  const char* fMultinomialName;  // default root name for the multinomial
  bool fbBinomialOrMultinomialOnly;  // defined only for a single binomial or multinomial dependent
  bool fbNotMultinomial;
  bool fbNotRepeated;            // needs the hat matrix of an independent-case fit
};

const std::array<Entry, kNKeywords>& Table();
const Entry& Get(KVLSaveKeyword keyword);

inline bool IsGrouped(KVLSaveKeyword keyword) { return static_cast<int>(keyword) < kNGrouped; }

} // namespace KVLSaveKeywords
