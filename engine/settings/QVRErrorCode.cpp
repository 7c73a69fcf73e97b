/*
 * Gives each error code a name and a message. One constant table pairs error codes with their
 * enumerator names and texts. A compile-time check keeps the table sorted by code, so Find can
 * bisect it in logarithmic time. ErrorCodeText, ErrorCodeName and IsAssignedErrorCode all go
 * through Find, and they differ only in what they return and in how they treat a code without an
 * entry.
 */
#include "engine/settings/QVRErrorCode.h"

#include <algorithm>
#include <array>

namespace QVR {
namespace {

// Each table row holds the code, its enumerator name as written in the source and its message.
struct CodeEntry {
  // The table is ordered by this field, and Find compares against it.
  ErrorCode code;
  // This field holds the enumerator spelled as text and is what ErrorCodeName returns.
  std::string_view name;
  // This field holds the message that ErrorCodeText returns.
  std::string_view text;
};

// #name turns the macro argument into a string literal, so the name field spells the enumerator
// exactly and follows it when it is renamed.
#define QVR_CODE(name, text) CodeEntry{ErrorCode::name, #name, text}

// Sorted by code.
constexpr std::array kCodes = {
    QVR_CODE(NoError, "No error"),
    QVR_CODE(TemporaryFile, "A temporary file could not be created or written"),
    QVR_CODE(NoValidTrainRecords, "There are no valid training records"),
    QVR_CODE(NoValidTestRecords, "There are no valid test records"),
    QVR_CODE(CantReadFile, "The data file cannot be read"),
    QVR_CODE(FailedRestoreFromBinary, "The model could not be restored from its binary form"),
    QVR_CODE(FailedRestoreFromXML, "The model could not be restored from XML"),
    QVR_CODE(NotPositiveNTrainRecs, "The number of training records is not positive"),
    QVR_CODE(ZeroNTestRecs, "The number of test records is zero"),
    QVR_CODE(InvalidSettings, "The component settings are invalid"),
    QVR_CODE(InvalidCatValue, "A categorical value is invalid"),
    QVR_CODE(NoValidRecords, "There are no valid records"),
    QVR_CODE(InvalidRecordSize, "A record has an invalid size"),
    QVR_CODE(TooSmallNDesiredPredictors, "The desired number of predictors is too small"),
    QVR_CODE(TooBigNDesiredPredictors, "The desired number of predictors is too large"),
    QVR_CODE(ConstOrMissingPredictor, "A predictor is constant or missing"),
    QVR_CODE(AllPredsMissing, "All predictors are missing"),
    QVR_CODE(TargetMissing, "The target is missing"),
    QVR_CODE(CantBuildModel, "The model cannot be built"),
    QVR_CODE(CantMergeModels, "The models cannot be merged"),
    QVR_CODE(VarIsNotInVarList, "A variable is not in the variable list"),
    QVR_CODE(PMMLFileIsNotValid, "The PMML file is not valid"),
    QVR_CODE(UnusedVariables, "Some variables are not used"),
    QVR_CODE(StepHalvingProblem, "Step-halving could not improve the log likelihood"),
    QVR_CODE(InitialValueFailed, "The initial values could not be computed"),
    QVR_CODE(UpdateLSHValueFailed, "The LSH value could not be updated"),
    QVR_CODE(ModelNotBuilt, "The model has not been built"),
    QVR_CODE(DivideByZero, "A division by zero occurred"),
    QVR_CODE(InvalidEffectIndex, "The effect index is invalid"),
    QVR_CODE(GEFMatrixEmpty, "The general estimable function matrix is empty"),
    QVR_CODE(UserError, "A user error occurred"),
    QVR_CODE(LMatrixEmpty, "The L matrix is empty"),
    QVR_CODE(LMatrixNCols, "The L matrix has a wrong number of columns"),
    QVR_CODE(TooManyCategories, "There are too many categories"),
    QVR_CODE(OneCategCompareFactor, "The compared factor has only one category"),
    QVR_CODE(PolynShortMetric, "The metric of the polynomial contrast is too short"),
    QVR_CODE(PolynLongMetric, "The metric of the polynomial contrast is too long"),
    QVR_CODE(InvalidContrastCateg, "The reference category of the contrast is invalid"),
    QVR_CODE(InvalidEmmeansIndex, "The marginal means request index is invalid"),
    QVR_CODE(InvalidEmmeansTestIndex, "The marginal means test index is invalid"),
    QVR_CODE(OneCategCompareCombination, "The compared combination has only one category"),
    QVR_CODE(HiRefCatDifferent, "The reference category differs from the highest category"),
    QVR_CODE(IncompleteCompareFactor, "The compared factor is incomplete"),
    QVR_CODE(CompleteSeparation, "There is complete separation in the data"),
    QVR_CODE(QuasiCompleteSeparation, "There is quasi-complete separation in the data"),
    QVR_CODE(NoScoreSettings, "There are no scoring settings"),
    QVR_CODE(InvalidScoreType, "The score type is invalid"),
    QVR_CODE(ScoringFailed, "Scoring failed"),
    QVR_CODE(ComputeCovarianceFailed, "The covariance matrix could not be computed"),
    QVR_CODE(LoopIterLargeMaxIter, "The maximum number of iterations was reached"),
    QVR_CODE(InvalidRecords, "There are invalid records"),
    QVR_CODE(CasesWithSameSubjWS, "Cases have the same subject and within-subject values"),
    QVR_CODE(NotEqualSpacedWSEffect, "The within-subject effect is not equally spaced"),
    QVR_CODE(DegreeFreedomIsZero, "The number of degrees of freedom is zero"),
    QVR_CODE(DevianceChiSquareIsZero, "The deviance chi-square is zero"),
    QVR_CODE(PearsonChiSquareIsZero, "The Pearson chi-square is zero"),
    QVR_CODE(CorrFixedNumberMismatch,
             "The number of values of the fixed working correlation matrix does not match"),
    QVR_CODE(CorrFixedNumberOutRange,
             "A value of the fixed working correlation matrix is out of range"),
    QVR_CODE(InvalidCovarianceMatrix, "The covariance matrix is invalid"),
    QVR_CODE(NoMetadataForVar, "There is no metadata for a variable"),
    QVR_CODE(NoFactorCategs, "A factor has no categories"),
    QVR_CODE(DeviancePearsonConstLikelihoodMissing,
             "The deviance, the Pearson chi-square or the log-likelihood constant is missing"),
    QVR_CODE(LogLikelihoodCovarianceNotSucceed,
             "The log likelihood or the covariance matrix could not be computed"),
    QVR_CODE(InitialParameterNumberInvalid, "The number of initial parameter values is invalid"),
    QVR_CODE(PMMLNoDataField, "A data field is missing from the PMML document"),
    QVR_CODE(PMMLNoCategory, "A category is missing from the PMML document"),
    QVR_CODE(SingularHessian, "The Hessian matrix is singular"),
    QVR_CODE(HessianNotPositiveDefinite, "The Hessian matrix is not positive definite"),
    QVR_CODE(MeanForLinkOutOfRange, "The mean is out of range for the link function"),
    QVR_CODE(InvalidRecordsForLinkFunction, "Some records are invalid for the link function"),
    QVR_CODE(AllInvalidRecordsForLinkFunction, "All records are invalid for the link function"),
    QVR_CODE(ScaleIsZero, "The scale parameter is zero"),
    QVR_CODE(PerfectFit, "The model fits the data perfectly"),
    QVR_CODE(OmnibusStatNegative, "The omnibus test statistic is negative"),
    QVR_CODE(CasesWithDiffFW, "Cases of one subject have different frequency weights"),
    QVR_CODE(CaseWithUnusedCategory, "A case has a category that the model does not use"),
    QVR_CODE(InvalidRecordsOverflow, "The statistics of the records overflowed"),
    QVR_CODE(ComputeInitialStepSize, "The initial step size could not be computed"),
    QVR_CODE(ScaleAndKBothMle,
             "The scale parameter and the negative binomial k cannot both be estimated"),
    QVR_CODE(KIsZero, "The negative binomial k is zero"),
    QVR_CODE(LMatrixNotExist, "The L matrix does not exist"),
    QVR_CODE(LRStatisticProblem, "The likelihood ratio statistic could not be computed"),
    QVR_CODE(NoValidLRTests, "No likelihood ratio test is valid"),
    QVR_CODE(NoValidPLCIStats, "No profile likelihood confidence interval is valid"),
    QVR_CODE(HessianConvergenceNotMet, ""),
    QVR_CODE(NewPass, "Another pass over the data is needed"),
    QVR_CODE(PostEstimation, "The pass over the data was a post-estimation pass"),
    QVR_CODE(BinomialNDepNotTwo, "The binomial dependent variable does not have two values"),
    QVR_CODE(MultinomialNDepOne, "The multinomial dependent variable has only one value"),
    QVR_CODE(OutputFileError, "An output file could not be written"),
    QVR_CODE(InternalError, "An internal error occurred"),
    QVR_CODE(PLCINoDataTransNumericalProblem,
             "Profile likelihood intervals without data transformation met a numerical problem"),
};

#undef QVR_CODE

// std::is_sorted is constexpr, so an entry inserted out of code order stops the build instead of
// making Find miss it. The check is not strict: two entries with the same code pass it, and Find
// then returns the first of them.
static_assert(std::is_sorted(kCodes.begin(), kCodes.end(),
                             [](const CodeEntry& a, const CodeEntry& b) { return a.code < b.code; }),
              "the code table is searched by bisection");

// Bisects the table for an exact code. lower_bound yields the first entry whose code is not less
// than the value. In a table holding codes 3 and 7, asking for 5 lands on 7, and the equality test
// turns that into null. A value past the last code reaches end(), which also gives null.
const CodeEntry* Find(uint32_t code) {
  const auto it = std::lower_bound(
      kCodes.begin(), kCodes.end(), code,
      [](const CodeEntry& entry, uint32_t value) { return static_cast<uint32_t>(entry.code) < value; });
  if (it == kCodes.end() || static_cast<uint32_t>(it->code) != code) return nullptr;
  // The pointer refers into the static table, so it stays valid for the life of the program.
  return &*it;
}

} // namespace

std::string_view ErrorCodeText(uint32_t code) {
  const CodeEntry* entry = Find(code);
  // An unknown code still gets a readable message, so callers can print the result without
  // checking first.
  return entry ? entry->text : std::string_view("Unrecognized error code");
}

std::string_view ErrorCodeName(uint32_t code) {
  const CodeEntry* entry = Find(code);
  // Unlike the text, the name of an unknown code is the empty view. IsAssignedErrorCode tells
  // known codes from unknown ones directly.
  return entry ? entry->name : std::string_view();
}

// True exactly when the table holds an entry with this code, whatever its message.
bool IsAssignedErrorCode(uint32_t code) { return Find(code) != nullptr; }

} // namespace QVR
