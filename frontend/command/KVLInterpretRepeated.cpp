// REPEATED: the subjects and the working correlation of a GEE model, and its
// own iteration criteria.
#include "frontend/command/KVLInterpreters.h"

namespace KVLInterpret {
namespace {

constexpr const char* kSubCom = "REPEATED";

// Subject-type variables: anything but the WEIGHT variable and the response.
bool CheckNotResponse(const VarSpecObj& role, KVLParseState& st) {
  // The subject-type role is checked against the WEIGHT variable and each response role in turn;
  // the loop returns at the first check that fails.
  for (const VarSpecObj* other : {&st.fWeightVar, &st.fDependent, &st.fEvents, &st.fTrials}) {
    if (!role.CheckCommonVars(*other)) return false;
  }
  return true;
}

// Maps the CORRTYPE keyword to a working correlation type. The keyword's qualifier carries the AR
// order, the FIXED matrix entries or the MDEPENDENT order.
bool ReadCorrType(const ParamObj& p, KVLParseState& st) {
  const std::string& word = p.getStringOrLiteral();
  const ParamObj* value = p.getQualifier();
  if (word == "INDEPENDENT") {
    st.fSpecs.SetWorkCorrType(QVR::WorkCorrType::Independent);
  } else if (word == "AR") {
    // Only order 1 is accepted, and a bare AR with no qualifier is also taken as AR(1); for
    // example, AR(2) is reported and rejected.
    if (value != nullptr && value->getIntegerValue() != 1) {
      st.fMessages.InvalidParamValue("CORRTYPE AR", kSubCom, value->getTokenList().front().Describe(),
                                     value->Where());
      return false;
    }
    st.fSpecs.SetWorkCorrType(QVR::WorkCorrType::AR1);
  } else if (word == "EXCHANGEABLE") {
    st.fSpecs.SetWorkCorrType(QVR::WorkCorrType::Exchangeable);
  } else if (word == "FIXED") {
    // FIXED is refused for the multinomial, so the distribution must already be settled when
    // REPEATED is interpreted.
    if (st.IsMultinomial()) {
      st.fMessages.GenericError("Invalid value ^1 for parameter ^2, multinomial distribution, subcommand ^3...",
                                "FIXED", "CORRTYPE", kSubCom);
      return false;
    }
    st.fSpecs.SetWorkCorrType(QVR::WorkCorrType::Fixed);
    st.fSpecs.SetFixedCorr(value->getNumberList());
  } else if (word == "MDEPENDENT") {
    st.fSpecs.SetWorkCorrType(QVR::WorkCorrType::MDependent);
    st.fSpecs.SetMDependent(value->getIntegerValue());
  } else {
    // Every word not matched above, not just UNSTRUCTURED, ends up here.
    st.fSpecs.SetWorkCorrType(QVR::WorkCorrType::Unstructured);
  }
  return true;
}

} // namespace

bool Repeated(const SubComObj& sub, KVLParseState& st) {
  KVLValidSpecs& specs = st.fSpecs;
  const ParamObj* subject = sub.getParamObj("SUBJECT");
  if (subject == nullptr) {
    st.fMessages.ParamNeedParamInSubCom(kSubCom, "SUBJECT", kSubCom);
    return false;
  }
  // Subjects must be valid variables and must not be the WEIGHT or a response variable; only then
  // are their indices stored.
  if (!st.fSubjects.ValidateVariables(*subject) || !CheckNotResponse(st.fSubjects, st)) return false;
  specs.SetSubjects(st.fSubjects.GetValidVarInd());

  // SORT is read before WITHINSUBJECT because the latter depends on it; when SORT is absent, the
  // record's current sort setting decides.
  if (const ParamObj* p = sub.getParamObj("SORT")) specs.SetSortCases(p->getStringOrLiteral() == "YES");
  if (const ParamObj* p = sub.getParamObj("WITHINSUBJECT")) {
    if (!specs.IsSortCases()) {
      // Without sorting, the cases of a subject stay in data order and the
      // within-subject variables have nothing to order.
      st.fMessages.IgnoredParamOtherParamValue("WITHINSUBJECT", "SORT", "NO", kSubCom);
    } else {
      // Within-subject variables obey the same role checks and must not repeat a SUBJECT variable.
      if (!st.fWithinSubjects.ValidateVariables(*p) || !CheckNotResponse(st.fWithinSubjects, st) ||
          !st.fWithinSubjects.CheckCommonVars(st.fSubjects)) {
        return false;
      }
      specs.SetWithinSubjects(st.fWithinSubjects.GetValidVarInd());
    }
  }
  // CORRTYPE is read before INITIAL, and an absent CORRTYPE leaves the record's working
  // correlation unchanged.
  if (const ParamObj* p = sub.getParamObj("CORRTYPE"); p != nullptr && !ReadCorrType(*p, st)) return false;
  // Under REPEATED, INITIAL is read here rather than by CRITERIA, so that it comes after the
  // working correlation is known.
  if (st.fpCriteria != nullptr) {
    if (const ParamObj* p = st.fpCriteria->getParamObj("INITIAL"); p != nullptr && !Initial(*p, st)) {
      return false;
    }
  }
  if (const ParamObj* p = sub.getParamObj("ADJUSTCORR")) specs.SetAdjustCorr(p->getStringOrLiteral() == "YES");
  if (const ParamObj* p = sub.getParamObj("COVB")) {
    specs.SetGEECovEstimator(p->getStringOrLiteral() == "MODEL" ? QVR::CovEstimatorType::Model
                                                                : QVR::CovEstimatorType::Robust);
  }
  if (const ParamObj* p = sub.getParamObj("HCONVERGE")) specs.SetGEEHConv(p->getNumberValue());
  if (const ParamObj* p = sub.getParamObj("MAXITERATIONS")) specs.SetGEEMaxIter(p->getIntegerValue());
  if (const ParamObj* p = sub.getParamObj("PCONVERGE")) {
    specs.SetGEEPConv(p->getNumberValue());
    const ParamObj* q = p->getQualifier();
    specs.SetGEEPConvType((q != nullptr && q->getStringOrLiteral() == "RELATIVE")
                              ? QVR::ConvergenceType::Relative
                              : QVR::ConvergenceType::Absolute);
  }
  if (const ParamObj* p = sub.getParamObj("UPDATECORR")) {
    // The comparison uses the GEE iteration limit after MAXITERATIONS above, or the record's
    // existing value when that is absent. For example, MAXITERATIONS = 10 with UPDATECORR = 20 is
    // rejected.
    if (p->getIntegerValue() > specs.GetGEEMaxIter()) {
      st.fMessages.ParamLessOtherParam("MAXITERATIONS", "UPDATECORR", kSubCom);
      return false;
    }
    specs.SetCorrUpdateIter(p->getIntegerValue());
  }
  // This tests the final values, defaults included, and written this way it also fails when either
  // value is NaN.
  if (!(specs.GetGEEHConv() > 0.0 || specs.GetGEEPConv() > 0.0)) {
    st.fMessages.GenericError("Either ^2 or ^3 convergence should be non-zero, subcommand ^1...", kSubCom,
                              "HCONVERGE", "PCONVERGE");
    return false;
  }
  return true;
}

} // namespace KVLInterpret

