// PRINT: the tables to show. A keyword that cannot produce anything for this
// model is reported and not set.
#include "frontend/command/KVLInterpreters.h"

namespace KVLInterpret {
namespace {

constexpr const char* kSubCom = "PRINT";

bool AnalysisHasTypeI(QVR::AnalysisType t) {
  return t == QVR::AnalysisType::TypeI || t == QVR::AnalysisType::Both;
}
bool AnalysisHasTypeIII(QVR::AnalysisType t) {
  return t == QVR::AnalysisType::TypeIII || t == QVR::AnalysisType::Both;
}

// The Lagrange multiplier test concerns a parameter held fixed: a fixed
// negative binomial k, or a scale not estimated by maximum likelihood for a
// family with a free scale. GEE models have no likelihood to test with.
bool LagrangeApplies(const KVLParseState& st) {
  if (st.fpRepeated != nullptr) return false;
  const KVLValidSpecs& specs = st.fSpecs;
  using D = QVR::DistributionType;
  const D dist = specs.GetDist();
  if (dist == D::NegativeBinomial) return specs.GetDistParamType() == QVR::DistParamType::Fixed;
  const bool freeScale = dist == D::Normal || dist == D::Gamma || dist == D::InverseGaussian || dist == D::Tweedie;
  return freeScale && specs.GetScaleType() != QVR::ScaleType::MLE;
}

// LMATRIX: the estimable functions of the effect tests. Without effects they
// are empty; one warning per requested type names it. True when the flag is set.
bool ReadLMatrix(KVLParseState& st) {
  const KVLValidSpecs& specs = st.fSpecs;
  if (!specs.GetModelEffects().empty()) return true;
  const char* key = nullptr;
  if (st.IsMultinomial()) {
    key = "Type ^1 Estimable Function is empty, no model effects ...";
  } else if (!specs.UseIntercept()) {
    key = "Type ^1 General Estimable Function is empty ...";
  } else {
    return true;
  }
  if (AnalysisHasTypeI(specs.GetAnalysisType())) st.fMessages.GenericWarning(key, "I");
  if (AnalysisHasTypeIII(specs.GetAnalysisType())) st.fMessages.GenericWarning(key, "III");
  return false;
}

} // namespace

bool Print(const SubComObj& sub, KVLParseState& st) {
  KVLValidSpecs& specs = st.fSpecs;
  const int nKeywords = sub.getParamListSize();
  if (sub.getParamObj("NONE") != nullptr) {
    if (nKeywords > 1) {
      st.fMessages.ParamExclAnyOther("NONE", kSubCom);
      return false;
    }
    specs.SetPrint(KVLPrintOption::None, true);
    if (st.fvEmmeans.empty()) st.fMessages.NoTableRequested();
    return true;
  }
  const bool repeated = st.fpRepeated != nullptr;
  for (int i = 0; i < nKeywords; ++i) {
    const ParamObj& p = *sub.getParamObj(i);
    const std::string& name = p.getParamName();
    if (name == "CORB" || name == "COVB") {
      if (specs.IsEmptyModel()) {
        st.fMessages.GenericWarning("Covariances or Correlations for Empty Model ...");
      } else {
        specs.SetPrint(name == "CORB" ? KVLPrintOption::CorB : KVLPrintOption::CovB, true);
      }
    } else if (name == "FIT") {
      if (repeated && st.IsMultinomial()) {
        // A multinomial GEE model has no goodness-of-fit statistics.
        if (nKeywords == 1) st.fMessages.GenericWarning("Ignore fit, multinomial GEE...");
      } else {
        specs.SetPrint(KVLPrintOption::Fit, true);
      }
    } else if (name == "GEF") {
      if (specs.IsEmptyModel() && !st.IsMultinomial()) {
        st.fMessages.GenericWarning("GEF has zero df");
      } else {
        specs.SetPrint(KVLPrintOption::GEF, true);
      }
    } else if (name == "HISTORY") {
      specs.SetPrint(KVLPrintOption::History, true);
      if (p.hasValue()) specs.SetHistoryFreq(p.getIntegerValue());
    } else if (name == "LAGRANGE") {
      if (LagrangeApplies(st)) {
        specs.SetPrint(KVLPrintOption::Lagrange, true);
      } else {
        st.fMessages.IgnoredParam("LAGRANGE", kSubCom);
      }
    } else if (name == "LMATRIX") {
      if (ReadLMatrix(st)) specs.SetPrint(KVLPrintOption::LMatrix, true);
    } else if (name == "SOLUTION") {
      specs.SetPrint(KVLPrintOption::Solution, true);
      if (p.hasValue()) specs.SetExponentiated(true);
    } else if (name == "WORKINGCORR") {
      if (repeated) specs.SetPrint(KVLPrintOption::WorkingCorr, true);
    } else if (name == "CPS") {
      specs.SetPrint(KVLPrintOption::CPS, true);
    } else if (name == "DESCRIPTIVES") {
      specs.SetPrint(KVLPrintOption::Descriptives, true);
    } else if (name == "MODELINFO") {
      specs.SetPrint(KVLPrintOption::ModelInfo, true);
    } else if (name == "SUMMARY") {
      specs.SetPrint(KVLPrintOption::Summary, true);
    }
  }
  return true;
}

} // namespace KVLInterpret
