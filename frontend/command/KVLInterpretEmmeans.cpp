// EMMEANS: one request for estimated marginal means. The request is kept in
// data-source indices until the categories of each split group are known.
#include <algorithm>

#include "frontend/command/KVLInterpreters.h"
#include "host/procedure/parser/GrammarCodes.h"

namespace KVLInterpret {
namespace {

constexpr const char* kSubCom = "EMMEANS";

// Each name is validated into the same VarSpecObj, so the last valid index is the one just read.
// That variable must also be one of the model's covariates.
bool ReadControl(const ParamObj& p, KVLParseState& st, KVLEmmeansRequest& r) {
  VarSpecObj control(st.fData, st.fMessages, "a CONTROL covariate", kSubCom);
  for (const auto& [name, value] : p.getStringQualList()) {
    if (!control.ValidateVariable(name, p.Where())) return false;
    const int index = control.GetVarIndex(control.GetNValidVars() - 1);
    if (!st.fCovariates.Contains(index)) {
      st.fMessages.InvalidParamVarName(name.str(), "CONTROL", kSubCom, p.Where());
      return false;
    }
    // MEAN is kept as the system-missing value: the covariate's mean.
    r.fvControl.emplace_back(index, value->isStringValueCase() ? MCMV::gMissingValue : value->getNumberValue());
  }
  return true;
}

// Commas are skipped, and every other token must be a number. For example, (1,2,2) fails at the
// second 2, and a list holding only commas fails as empty.
bool ReadMetric(const ParamObj& metric, KVLParseState& st, KVLEmmeansRequest& r) {
  for (const TokenInfoObj& t : metric.getTokenList()) {
    if (t.IsOperator(OperatorCode::kComma)) continue;
    if (!t.IsNumber()) {
      st.fMessages.ParamNeedNumberList("CONTRAST POLYNOMIAL", kSubCom, t.Describe(), t.Where());
      return false;
    }
    // Repeats are found by exact equality of the numbers.
    if (std::find(r.fvMetric.begin(), r.fvMetric.end(), t.getNumber()) != r.fvMetric.end()) {
      st.fMessages.ParamValueRepeat("CONTRAST POLYNOMIAL", kSubCom, t.Describe(), t.Where());
      return false;
    }
    r.fvMetric.push_back(t.getNumber());
  }
  if (r.fvMetric.empty()) {
    st.fMessages.ParamNeedNumberList("CONTRAST POLYNOMIAL", kSubCom, {}, metric.Where());
    return false;
  }
  return true;
}

// SIMPLE(value): a category value of the one compared factor.
bool ReadSimpleReference(const ParamObj& ref, const VarSpecObj& compare, KVLParseState& st,
                         KVLEmmeansRequest& r) {
  const std::vector<TokenInfoObj>& tokens = ref.getTokenList();
  const TokenInfoObj& t = tokens.front();
  // The reference fits only when COMPARE names exactly one factor and a single token is given. A
  // numeric factor needs a number. A string factor needs a non-operator no longer than its width,
  // so "ABCD" fails for a width of 3.
  bool fits = compare.GetNValidVars() == 1 && tokens.size() == 1;
  if (fits) {
    const VEXA_Variable* factor = st.fData.GetVariable(compare.GetVarIndex(0));
    fits = factor->IsNumeric()
               ? t.IsNumber()
               : !t.IsOperator() && static_cast<int>(t.getString().size()) <= factor->GetStringWidth();
  }
  if (!fits) {
    st.fMessages.WrongValueType("CONTRAST SIMPLE", kSubCom, t.Describe(), "one value of the compared factor",
                                t.Where());
    return false;
  }
  // ValidateCatValue stores the converted category value in fSimpleRef.fValue.
  if (!compare.ValidateCatValue(t, compare.GetVarIndex(0), r.fSimpleRef.fValue)) return false;
  r.fSimpleRef.fbSet = true;
  // A literal keeps its string content; any other token keeps its text as written.
  r.fSimpleRef.fText = t.IsLiteral() ? t.getString() : t.getText();
  return true;
}

// Any word that is not listed becomes SIMPLE. Only POLYNOMIAL and SIMPLE read the qualifier, and
// without one no metric or reference is stored.
bool ReadContrast(const ParamObj& p, const VarSpecObj& compare, KVLParseState& st, KVLEmmeansRequest& r) {
  using C = QVR::ContrastType;
  const std::string& word = p.getStringOrLiteral();
  const ParamObj* value = p.getQualifier();
  if (word == "PAIRWISE") {
    r.fContrast = C::Pairwise;
  } else if (word == "DEVIATION") {
    r.fContrast = C::Deviation;
  } else if (word == "DIFFERENCE") {
    r.fContrast = C::Difference;
  } else if (word == "HELMERT") {
    r.fContrast = C::Helmert;
  } else if (word == "REPEATED") {
    r.fContrast = C::Repeated;
  } else if (word == "POLYNOMIAL") {
    r.fContrast = C::Polynomial;
    if (value != nullptr && !ReadMetric(*value, st, r)) return false;
  } else {
    r.fContrast = C::Simple;
    if (value != nullptr && !ReadSimpleReference(*value, compare, st, r)) return false;
  }
  return true;
}

// Any word that is not listed gives LSD.
QVR::PAdjustType PAdjust(const std::string& word) {
  using P = QVR::PAdjustType;
  if (word == "BONFERRONI") return P::Bonferroni;
  if (word == "SEQBONFERRONI") return P::SequentialBonferroni;
  if (word == "SIDAK") return P::Sidak;
  if (word == "SEQSIDAK") return P::SequentialSidak;
  return P::LSD;
}

} // namespace

// TABLES is read before COMPARE because COMPARE must be a subset of it. CONTRAST needs COMPARE
// because a SIMPLE reference is checked against the compared factor.
bool Emmeans(const SubComObj& sub, KVLParseState& st) {
  KVLEmmeansRequest r;
  VarSpecObj tables(st.fData, st.fMessages, "a TABLES factor", kSubCom);
  VarSpecObj compare(st.fData, st.fMessages, "a COMPARE factor", kSubCom);
  const ParamObj* tablesParam = sub.getParamObj("TABLES");
  if (tablesParam != nullptr) {
    // TABLES may name only variables in the model's factor list.
    if (!tables.ValidateVariables(*tablesParam) || !tables.CheckVarListSubset(st.fFactors, "TABLES", kSubCom)) {
      return false;
    }
    r.fvTables = tables.GetValidVarInd();
  }
  if (const ParamObj* p = sub.getParamObj("CONTROL"); p != nullptr && !ReadControl(*p, st, r)) return false;
  if (const ParamObj* p = sub.getParamObj("SCALE")) {
    r.fScale = p->getStringOrLiteral() == "TRANSFORMED" ? QVR::EmmeansScale::Transformed
                                                        : QVR::EmmeansScale::Original;
  }
  const ParamObj* compareParam = sub.getParamObj("COMPARE");
  if (compareParam != nullptr) {
    if (tablesParam == nullptr) {
      st.fMessages.ParamNeedParamInSubCom("COMPARE", "TABLES", kSubCom);
      return false;
    }
    if (!compare.ValidateVariables(*compareParam) || !compare.CheckVarListSubset(tables, "COMPARE", kSubCom)) {
      return false;
    }
    r.fvCompare = compare.GetValidVarInd();
  }
  if (const ParamObj* p = sub.getParamObj("CONTRAST")) {
    if (compareParam == nullptr) {
      st.fMessages.ParamNeedParamInSubCom("CONTRAST", "COMPARE", kSubCom);
      return false;
    }
    if (!ReadContrast(*p, compare, st, r)) return false;
  }
  if (const ParamObj* p = sub.getParamObj("PADJUST")) r.fPAdjust = PAdjust(p->getStringOrLiteral());
  // The request is appended only after every part has been read, so a failed EMMEANS adds nothing.
  st.fvEmmeans.push_back(std::move(r));
  return true;
}

} // namespace KVLInterpret
