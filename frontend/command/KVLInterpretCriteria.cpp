// CRITERIA: the estimation criteria. Keywords are applied in a fixed order,
// whatever the order written (METHOD = FISHER needs MAXITERATIONS). For the
// normal distribution with the identity link (closed form) the iteration
// keywords do not apply and are passed over.
#include "frontend/command/KVLInterpreters.h"

namespace KVLInterpret {
namespace {

constexpr const char* kSubCom = "CRITERIA";

// The (ABSOLUTE) / (RELATIVE) qualifier of a convergence criterion; without
// one the criterion keeps the absolute kind.
QVR::ConvergenceType ConvergenceKind(const ParamObj& p) {
  // The qualifier word is compared exactly with "RELATIVE", so any other qualifier word also
  // yields Absolute.
  const ParamObj* q = p.getQualifier();
  return (q != nullptr && q->getStringOrLiteral() == "RELATIVE") ? QVR::ConvergenceType::Relative
                                                                 : QVR::ConvergenceType::Absolute;
}

// A keyword value selects both analysis types. The integers 1 and 3 select one type each, and any
// other integer (2, for example) is reported using the value's written text.
bool ReadAnalysisType(const ParamObj& p, KVLParseState& st) {
  if (p.isStringValueCase()) {
    st.fSpecs.SetAnalysisType(QVR::AnalysisType::Both);
  } else if (p.getIntegerValue() == 1) {
    st.fSpecs.SetAnalysisType(QVR::AnalysisType::TypeI);
  } else if (p.getIntegerValue() == 3) {
    st.fSpecs.SetAnalysisType(QVR::AnalysisType::TypeIII);
  } else {
    std::string value;
    std::string qual;
    p.getStringAndQual(value, qual);
    st.fMessages.InvalidParamValue("ANALYSISTYPE", kSubCom, value, p.Where());
    return false;
  }
  // Without a qualifier the chi-square type is left as it was. A qualifier of LR selects the
  // likelihood ratio, and any other word selects Wald.
  if (const ParamObj* q = p.getQualifier()) {
    st.fSpecs.SetChiSquareType(q->getStringOrLiteral() == "LR" ? QVR::ChiSquareType::LikelihoodRatio
                                                               : QVR::ChiSquareType::Wald);
  }
  return true;
}

// A number sets only the scale value and returns before SetScaleGiven. Only the keyword forms mark
// the scale as given.
bool ReadScale(const ParamObj& p, KVLParseState& st) {
  if (!p.isStringValueCase()) {
    st.fSpecs.SetScaleValue(p.getNumberValue());
    return true;
  }
  const std::string& word = p.getStringOrLiteral();
  if (word == "MLE") {
    // The check uses the distribution already stored in the specs when CRITERIA is read.
    const QVR::DistributionType dist = st.fSpecs.GetDist();
    // These families have no dispersion parameter to estimate.
    if (dist == QVR::DistributionType::Binomial || dist == QVR::DistributionType::NegativeBinomial ||
        dist == QVR::DistributionType::Poisson || dist == QVR::DistributionType::OrdinalMultinomial) {
      st.fMessages.GenericError("Invalid value ^1 for parameter ^2, current distribution, subcommand ^3...",
                                "MLE", "SCALE", kSubCom);
      return false;
    }
    st.fSpecs.SetScaleType(QVR::ScaleType::MLE);
  } else {
    // Any word other than MLE or DEVIANCE is taken as Pearson.
    st.fSpecs.SetScaleType(word == "DEVIANCE" ? QVR::ScaleType::Deviance : QVR::ScaleType::Pearson);
  }
  st.fSpecs.SetScaleGiven(true);
  return true;
}

// Called only for models that are not closed form. Keywords are set only when they are present, so
// defaults already in the specs stay otherwise.
void ReadIterationCriteria(const SubComObj& sub, KVLParseState& st) {
  KVLValidSpecs& specs = st.fSpecs;
  if (const ParamObj* p = sub.getParamObj("CHECKSEP")) specs.SetCheckSepIter(p->getIntegerValue());
  if (const ParamObj* p = sub.getParamObj("HCONVERGE")) {
    specs.SetHConv(p->getNumberValue());
    specs.SetHConvType(ConvergenceKind(*p));
  }
  // LCONVERGE also sets the test convergence value. Unlike HCONVERGE and PCONVERGE, its kind
  // changes only when a qualifier is written; otherwise the earlier kind is kept.
  if (const ParamObj* p = sub.getParamObj("LCONVERGE")) {
    specs.SetLConv(p->getNumberValue());
    specs.SetTestConv(p->getNumberValue());
    if (p->getQualifier() != nullptr) {
      specs.SetLConvType(ConvergenceKind(*p));
      specs.SetTestConvType(ConvergenceKind(*p));
    }
  }
  if (const ParamObj* p = sub.getParamObj("PCONVERGE")) {
    specs.SetPConv(p->getNumberValue());
    specs.SetPConvType(ConvergenceKind(*p));
  }
  if (const ParamObj* p = sub.getParamObj("MAXSTEPHALVING")) specs.SetMaxStepHalving(p->getIntegerValue());
  // NEWTON selects Newton-Raphson. FISHER(n) selects the hybrid method with n Fisher iterations,
  // and a plain FISHER selects Fisher scoring.
  if (const ParamObj* p = sub.getParamObj("METHOD")) {
    if (p->getStringOrLiteral() == "NEWTON") {
      specs.SetOptimMethod(QVR::OptimizationMethod::NewtonRaphson);
    } else if (const ParamObj* steps = p->getQualifier()) {
      specs.SetOptimMethod(QVR::OptimizationMethod::Hybrid);
      specs.SetFisherIters(steps->getIntegerValue());
    } else {
      // Fisher scoring throughout: never switch to Newton-Raphson.
      specs.SetOptimMethod(QVR::OptimizationMethod::Fisher);
      // The count is sized from MAXITERATIONS, which Criteria has already applied. For example,
      // MAXITERATIONS = 100 gives 101 Fisher iterations, more than can run.
      specs.SetFisherIters(specs.GetMaxIter() + 1);
    }
  }
}

} // namespace

// Each keyword is read only when written, and the first failure returns false with the earlier
// settings already stored. MAXITERATIONS is handled before ReadIterationCriteria so that a plain
// METHOD = FISHER can size its Fisher count from it. The convergence check runs last, after every
// keyword has had its chance to change the criteria.
bool Criteria(const SubComObj& sub, KVLParseState& st) {
  KVLValidSpecs& specs = st.fSpecs;
  // Both flags are taken once, before any keyword is read. IsClosedForm relies on the distribution
  // and link already stored in the specs.
  const bool closed = specs.IsClosedForm();
  const bool repeated = st.fpRepeated != nullptr;

  if (const ParamObj* p = sub.getParamObj("ANALYSISTYPE"); p != nullptr && !ReadAnalysisType(*p, st)) {
    return false;
  }
  if (const ParamObj* p = sub.getParamObj("CILEVEL")) specs.SetCILevel(p->getNumberValue());
  if (const ParamObj* p = sub.getParamObj("SINGULAR")) specs.SetSingularTol(p->getNumberValue());
  if (const ParamObj* p = sub.getParamObj("LIKELIHOOD")) {
    specs.SetLLFuncType(p->getStringOrLiteral() == "KERNEL" ? QVR::LogLikeType::Kernel : QVR::LogLikeType::Full);
  }
  if (const ParamObj* p = sub.getParamObj("CITYPE")) {
    if (p->getStringOrLiteral() == "WALD") {
      specs.SetCIType(QVR::CIType::Wald);
    } else {
      specs.SetCIType(QVR::CIType::Profile);
      if (const ParamObj* tol = p->getQualifier()) specs.SetProfileTol(tol->getNumberValue());
    }
  }
  // Under REPEATED, COVB is passed over silently.
  if (const ParamObj* p = sub.getParamObj("COVB"); p != nullptr && !repeated) {
    specs.SetCovEstimator(p->getStringOrLiteral() == "ROBUST" ? QVR::CovEstimatorType::Robust
                                                              : QVR::CovEstimatorType::Model);
  }
  if (const ParamObj* p = sub.getParamObj("MAXITERATIONS")) {
    // The closed form needs no iterations; only a GEE model can use 0 to keep
    // its initial (independence) estimates.
    if (!closed || (repeated && p->getIntegerValue() == 0)) specs.SetMaxIter(p->getIntegerValue());
  }
  if (!closed) ReadIterationCriteria(sub, st);
  // INITIAL is not read under REPEATED.
  if (const ParamObj* p = sub.getParamObj("INITIAL"); p != nullptr && !repeated && !Initial(*p, st)) {
    return false;
  }
  if (const ParamObj* p = sub.getParamObj("SCALE"); p != nullptr && !ReadScale(*p, st)) return false;

  // The test covers defaults too, because closed-form models skip the convergence keywords. If all
  // three values are 0, or are negative, CRITERIA fails.
  if (!(specs.GetHConv() > 0.0 || specs.GetLConv() > 0.0 || specs.GetPConv() > 0.0)) {
    st.fMessages.GenericError("Either ^2, ^3 or ^4 convergence should be non-zero, subcommand ^1...", kSubCom,
                              "HCONVERGE", "LCONVERGE", "PCONVERGE");
    return false;
  }
  return true;
}

} // namespace KVLInterpret
