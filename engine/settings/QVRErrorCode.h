// The component's status codes. 0 is success; the others run from 130001 to
// 130095 (130021, 130049, 130052 and 130084 are not assigned). The front end
// turns each code into a message of its own; the texts here name a code in
// developer displays and logs.
#pragma once

#include <cstdint>
#include <string_view>

namespace QVR {

enum class ErrorCode : uint32_t {
  NoError = 0,
  TemporaryFile = 130001,
  NoValidTrainRecords = 130002,
  NoValidTestRecords = 130003,
  CantReadFile = 130004,
  FailedRestoreFromBinary = 130005,
  FailedRestoreFromXML = 130006,
  NotPositiveNTrainRecs = 130007,
  ZeroNTestRecs = 130008,
  InvalidSettings = 130009,
  InvalidCatValue = 130010,
  NoValidRecords = 130011,
  InvalidRecordSize = 130012,
  TooSmallNDesiredPredictors = 130013,
  TooBigNDesiredPredictors = 130014,
  ConstOrMissingPredictor = 130015,
  AllPredsMissing = 130016,
  TargetMissing = 130017,
  CantBuildModel = 130018,
  CantMergeModels = 130019,
  VarIsNotInVarList = 130020,
  PMMLFileIsNotValid = 130022,
  UnusedVariables = 130023,
  StepHalvingProblem = 130024,
  InitialValueFailed = 130025,
  UpdateLSHValueFailed = 130026,
  ModelNotBuilt = 130027,
  DivideByZero = 130028,
  InvalidEffectIndex = 130029,
  GEFMatrixEmpty = 130030,
  UserError = 130031,
  LMatrixEmpty = 130032,
  LMatrixNCols = 130033,
  TooManyCategories = 130034,
  OneCategCompareFactor = 130035,
  PolynShortMetric = 130036,
  PolynLongMetric = 130037,
  InvalidContrastCateg = 130038,
  InvalidEmmeansIndex = 130039,
  InvalidEmmeansTestIndex = 130040,
  OneCategCompareCombination = 130041,
  HiRefCatDifferent = 130042,
  IncompleteCompareFactor = 130043,
  CompleteSeparation = 130044,
  QuasiCompleteSeparation = 130045,
  NoScoreSettings = 130046,
  InvalidScoreType = 130047,
  ScoringFailed = 130048,
  ComputeCovarianceFailed = 130050,
  LoopIterLargeMaxIter = 130051,
  InvalidRecords = 130053,
  CasesWithSameSubjWS = 130054,
  NotEqualSpacedWSEffect = 130055,
  DegreeFreedomIsZero = 130056,
  DevianceChiSquareIsZero = 130057,
  PearsonChiSquareIsZero = 130058,
  CorrFixedNumberMismatch = 130059,
  CorrFixedNumberOutRange = 130060,
  InvalidCovarianceMatrix = 130061,
  NoMetadataForVar = 130062,
  NoFactorCategs = 130063,
  DeviancePearsonConstLikelihoodMissing = 130064,
  LogLikelihoodCovarianceNotSucceed = 130065,
  InitialParameterNumberInvalid = 130066,
  PMMLNoDataField = 130067,
  PMMLNoCategory = 130068,
  SingularHessian = 130069,
  HessianNotPositiveDefinite = 130070,
  MeanForLinkOutOfRange = 130071,
  InvalidRecordsForLinkFunction = 130072,
  AllInvalidRecordsForLinkFunction = 130073,
  ScaleIsZero = 130074,
  PerfectFit = 130075,
  OmnibusStatNegative = 130076,
  CasesWithDiffFW = 130077,
  CaseWithUnusedCategory = 130078,
  InvalidRecordsOverflow = 130079,
  ComputeInitialStepSize = 130080,
  ScaleAndKBothMle = 130081,
  KIsZero = 130082,
  LMatrixNotExist = 130083,
  LRStatisticProblem = 130085,
  NoValidLRTests = 130086,
  NoValidPLCIStats = 130087,
  // Convergence was reached without the Hessian criterion (a warning).
  HessianConvergenceNotMet = 130088,
  // Signal of a likelihood pass: another data pass is needed.
  NewPass = 130089,
  // Signal of a likelihood pass: the pass was a post-estimation pass.
  PostEstimation = 130090,
  BinomialNDepNotTwo = 130091,
  MultinomialNDepOne = 130092,
  OutputFileError = 130093,
  InternalError = 130094,
  PLCINoDataTransNumericalProblem = 130095,
};

// Display text of a code: "No error" for 0, a sentence for every assigned code
// (empty for HessianConvergenceNotMet, which has none), and "Unrecognized
// error code" for any other value.
std::string_view ErrorCodeText(uint32_t code);
inline std::string_view ErrorCodeText(ErrorCode code) {
  return ErrorCodeText(static_cast<uint32_t>(code));
}

// The enumerator's name of an assigned code ("NoError" for 0); empty for an
// unassigned value.
std::string_view ErrorCodeName(uint32_t code);

// True for 0 and for every assigned code.
bool IsAssignedErrorCode(uint32_t code);

} // namespace QVR
