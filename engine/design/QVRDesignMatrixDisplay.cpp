// Developer displays of the design matrix and its parts: every member with
// its label, between "<class> display start" and "<class> display end".
#include <string>

#include "engine/design/QVRDataStats.h"
#include "engine/design/QVRDesignMatrix.h"
#include "engine/design/QVRDesignMatrixEffect.h"
#include "engine/design/QVRDesignMatrixRow.h"
#include "engine/design/QVRDictionary.h"
#include "engine/design/QVRFactorCounts.h"
#include "engine/design/QVRRegrParameter.h"
#include "engine/design/qvrpackedint.h"

using MCComponentDisplay::DisplayContext;

namespace {

// Copies unsigned 64-bit counts into doubles so they can go through DisplayDV; values above 2^53
// are rounded in the display.
std::vector<double> ToDoubles(const std::vector<uint64_t>& v) { return {v.begin(), v.end()}; }

// Shows one DataStat without start and end markers of its own, so each block appears inside the
// caller's section under the heading text the caller printed just before it.
void DisplayDataStat(const DisplayContext& d, const DataStat& s) {
  d.DisplayI("Variable index", s.fVarIndex);
  d.DisplayD("Weighted number of cases", s.fWeightedN);
  d.DisplayD("Unweighted number of cases", s.fUnweightedN);
  d.DisplayD("Minimum", s.fMin);
  d.DisplayD("Maximum", s.fMax);
  d.DisplayD("Mean", s.fMean);
  d.DisplayD("Standard deviation", s.fStdDev);
  d.DisplayD("Second moment around the mean", s.fM2);
}

} // namespace

void qvrpackedint::Display(const DisplayContext& d) const {
  // Like every Display here, this returns before writing anything when the context is off, so
  // nested displays are skipped as well.
  if (!d.IsOn()) return;
  d.DisplayStart("qvrpackedint");
  d.DisplayI("The sequence size", fSize);
  d.DisplayI("The lower bound", fLowerBound);
  d.DisplayDV("The vector of numbers of different values", ToDoubles(fvNValues));
  d.DisplayI("The number of packed storage units", fNUnits);
  d.DisplayIV("The vector of packed storage unit indices", fvUnitIndices);
  d.DisplayDV("The vector of products", ToDoubles(fvProducts));
  d.DisplayEnd("qvrpackedint");
}

void QVRDictionary::Display(const DisplayContext& d) const {
  if (!d.IsOn()) return;
  d.DisplayStart("QVRDictionary");
  d.DisplayText("Contents of the dictionary:");
  // One line per entry, labelled by its index ("0", "1", …). It shows the entry's key of
  // fNKeyWords words read from GetKey(i) and copied into a temporary vector for the conversion.
  for (int32_t i = 0; i < fNEntries; ++i) {
    const uint64_t* key = GetKey(i);
    d.DisplayDV(std::to_string(i), ToDoubles(std::vector<uint64_t>(key, key + fNKeyWords)));
  }
  // The same count that sets the key length above is shown here as the number of sorting levels.
  d.DisplayI("Number of key sorting levels", fNKeyWords);
  d.DisplayIV("Sorting order", fvSortingOrder);
  d.DisplayIV("Original order", fvOriginalOrder);
  d.DisplayEnd("QVRDictionary");
}

void QVRDataStats::Display(const DisplayContext& d) const {
  if (!d.IsOn()) return;
  d.DisplayStart("QVRDataStats");
  // The count comes first, then one statistics block per covariate in the order of fvCovariates.
  d.DisplayI("Number of covariate variables", GetNCovariates());
  d.DisplayText("Covariate data statistics");
  for (const DataStat& s : fvCovariates) DisplayDataStat(d, s);
  d.DisplayText("Offset data statistics");
  // The offset, omega weight and two dependent blocks each use the same seven labels as a
  // covariate block, so only the preceding heading text tells them apart.
  DisplayDataStat(d, fOffset);
  d.DisplayText("Omega (scale) weight data statistics");
  DisplayDataStat(d, fOmega);
  d.DisplayI("Index of the frequency weight variable", fFreqWeightIndex);
  d.DisplayText("Dependent data statistics");
  DisplayDataStat(d, fDependent);
  d.DisplayText("Dependent data statistics computed with 2 weights");
  DisplayDataStat(d, fDependent2W);
  d.DisplayEnd("QVRDataStats");
}

void QVRFactorCounts::Display(const DisplayContext& d) const {
  if (!d.IsOn()) return;
  d.DisplayStart("QVRFactorCounts");
  // fvFactorIndices, fvvWeighted and fvvUnweighted are read in parallel by the same index i,
  // giving one factor index and its two count vectors per step.
  for (size_t i = 0; i < fvFactorIndices.size(); ++i) {
    d.DisplayI("Factor index", fvFactorIndices[i]);
    d.DisplayDV("Vector of weighted case counts for categories of this factor", fvvWeighted[i]);
    d.DisplayDV("Vector of unweighted case counts for categories of this factor", fvvUnweighted[i]);
  }
  // The dependent's category counts follow after all factors, outside the loop.
  d.DisplayDV("Vector of weighted case counts for categories of the dependent variable", fvDepWeighted);
  d.DisplayDV("Vector of unweighted case counts for categories of the dependent variable", fvDepUnweighted);
  d.DisplayEnd("QVRFactorCounts");
}

void QVRDesignMatrixEffect::Display(const DisplayContext& d) const {
  if (!d.IsOn()) return;
  d.DisplayStart("QVRDesignMatrixEffect");
  d.DisplayIV("Factors", fvFactors);
  d.DisplayIV("Covariates", fvCovariates);
  d.DisplayIV("Multiplicities", fvMultiplicities);
  d.DisplayI("Start", fStart);
  d.DisplayI("Size", fSize);
  // The dictionary's own start and end markers appear nested inside this effect's section, between
  // Size and Centers.
  fDictionary.Display(d);
  d.DisplayDV("Centers", fvCenters);
  d.DisplayDV("Scales", fvScales);
  d.DisplayEnd("QVRDesignMatrixEffect");
}

void QVRRegrParameter::Display(const DisplayContext& d) const {
  if (!d.IsOn()) return;
  d.DisplayStart("QVRRegrParameter");
  d.DisplayI("Index of the effect", fEffectIndex);
  d.DisplayIV("The factors", fvFactors);
  d.DisplayIV("Categories", fvCategories);
  d.DisplayIV("Factor nesting levels", fvNestingLevels);
  d.DisplayIV("Covariates", fvCovariates);
  d.DisplayIV("Covariate multiplicities", fvCovariateMultiplicities);
  d.DisplayI("Target category", fTargetCategory);
  d.DisplayEnd("QVRRegrParameter");
}

void QVRDesignMatrixRow::Display(const DisplayContext& d) const {
  if (!d.IsOn()) return;
  d.DisplayStart("QVRDesignMatrixRow");
  d.DisplayDV("Effect values", fvEffectValues);
  d.DisplayD("Dependent", fDependent);
  d.DisplayD("Events", fEvents);
  d.DisplayD("Trials", fTrials);
  d.DisplayD("Frequency weight", fFreqWeight);
  d.DisplayD("Omega weight", fOmegaWeight);
  d.DisplayD("Offset", fOffset);
  d.DisplayEnd("QVRDesignMatrixRow");
}

// Nested sections follow the scalar members in a fixed order: all-factor counts, effect-factor
// counts, data statistics, each effect in fvEffects order, then the scratch row.
void QVRDesignMatrix::Display(const DisplayContext& d) const {
  if (!d.IsOn()) return;
  d.DisplayStart("QVRDesignMatrix");
  d.DisplayIV("Factors", fvFactors);
  d.DisplayIV("Factor sizes", fvFactorSizes);
  d.DisplayIV("Covariates", fvCovariates);
  d.DisplayI("Number of records", fNRecords);
  d.DisplayI("Number of complete records", fNComplete);
  d.DisplayD("Sum of frequency weights", fSumWeights);
  d.DisplayI("Parameter size", fParamSize);
  d.DisplayD("Total trials", fTotalTrials);
  d.DisplayD("Current frequency weight", fCurrentWeight);
  d.DisplayB("Transform", fbTransform);
  d.DisplayB("Center response", fbCenterResponse);
  d.DisplayB("Intercept", fbIntercept);
  d.DisplayDV("Centers", fvCenters);
  d.DisplayDV("Scales", fvScales);
  d.DisplayRM("Transformation to the original scale", fR);
  d.DisplayRM("Transformation to the transformed scale", fT);
  // The first QVRFactorCounts block covers all factors and the response categories. The second
  // covers only the factors that occur in effects, so the two blocks share one label set.
  fFactorCounts.Display(d);
  fEffectFactorCounts.Display(d);
  fDataStats.Display(d);
  for (const auto& effect : fvEffects) effect->Display(d);
  // Shows the scratch row as it stands at the time of the call.
  fScratchRow.Display(d);
  d.DisplayEnd("QVRDesignMatrix");
}
