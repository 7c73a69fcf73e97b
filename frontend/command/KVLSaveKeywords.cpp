/*
 * Holds the table of SAVE keywords as a function-local static array, built on the first call and
 * shared afterwards. Each row gives the enum value, the command keyword, the default variable
 * name, the default multinomial root name and three flags: binomial-or-multinomial only, not for
 * the multinomial, and not for REPEATED. Get looks a row up by the enum's integer value rather
 * than by searching.
 */
#include "frontend/command/KVLSaveKeywords.h"

namespace KVLSaveKeywords {

const std::array<Entry, kNKeywords>& Table() {
  using K = KVLSaveKeyword;
  // Rows must stay in KVLSaveKeyword order because Get indexes by the enum value; for example,
  // Get(PredVal) reads row 5, "PREDVAL". Only PREDVAL is limited to a binomial or multinomial
  // dependent. Every residual, leverage and Cook row is excluded for the multinomial. Of these,
  // all except RESID and PEARSONRESID are also excluded under REPEATED.
  static const std::array<Entry, kNKeywords> table = {{
      {K::XBPred, "XBPRED", "XBPredicted", "XBPredicted", false, false, false},
      {K::XBStdError, "XBSTDERROR", "XBStandardError", "XBStandardError", false, false, false},
      {K::MeanPred, "MEANPRED", "MeanPredicted", "CumMeanPredicted", false, false, false},
      {K::CIMeanPredL, "CIMEANPREDL", "CIMeanPredictedLower", "CICumMeanPredictedLower", false,
       false, false},
      {K::CIMeanPredU, "CIMEANPREDU", "CIMeanPredictedUpper", "CICumMeanPredictedUpper", false,
       false, false},
      {K::PredVal, "PREDVAL", "PredictedValue", "PredictedValue", true, false, false},
      {K::Leverage, "LEVERAGE", "Leverage", "Leverage", false, true, true},
      {K::Resid, "RESID", "Residual", "Residual", false, true, false},
      {K::PearsonResid, "PEARSONRESID", "PearsonResidual", "PearsonResidual", false, true, false},
      {K::DevianceResid, "DEVIANCERESID", "DevianceResidual", "DevianceResidual", false, true,
       true},
      {K::StdPearsonResid, "STDPEARSONRESID", "StdPearsonResidual", "StdPearsonResidual", false,
       true, true},
      {K::StdDevianceResid, "STDDEVIANCERESID", "StdDevianceResidual", "StdDevianceResidual",
       false, true, true},
      {K::LikelihoodResid, "LIKELIHOODRESID", "LikelihoodResidual", "LikelihoodResidual", false,
       true, true},
      {K::Cook, "COOK", "CooksDistance", "CooksDistance", false, true, true},
  }};
  return table;
}

// The only range check is the enum itself; a value cast from an integer outside 0..13 would read
// past the array.
const Entry& Get(KVLSaveKeyword keyword) { return Table()[static_cast<size_t>(keyword)]; }

} // namespace KVLSaveKeywords
