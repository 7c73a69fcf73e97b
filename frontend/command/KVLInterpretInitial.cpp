// CRITERIA INITIAL: initial values of the parameters, as a number list
// (optionally followed by NEGBIN(k), the starting value of an estimated
// negative binomial k) or as a file.
#include <memory>

#include "frontend/command/KVLInterpreters.h"

namespace KVLInterpret {
namespace {

constexpr const char* kSubCom = "CRITERIA";

bool ReadInitialList(const ParamObj& initial, KVLParseState& st) {
  std::unique_ptr<ParamObj> list;
  if (st.fParser.parseParamTokens(st.fInitialDesc, initial.getTokenList(), kSubCom, list) != UniversalParser::kSuccess) {
    return false;
  }
  // The closed form is computed directly; it has no use for starting values.
  if (!st.fSpecs.IsClosedForm()) st.fSpecs.SetInitValues(list->getNumberList());
  if (st.fSpecs.GetDist() == QVR::DistributionType::NegativeBinomial &&
      st.fSpecs.GetDistParamType() == QVR::DistParamType::MLE) {
    const ParamObj* k = list->getAlternative("NEGBIN");
    st.fSpecs.SetInitDistParam(k != nullptr ? k->getNumberValue() : 1.0);
  }
  return true;
}

} // namespace

bool Initial(const ParamObj& initial, KVLParseState& st) {
  const std::vector<TokenInfoObj>& tokens = initial.getTokenList();
  const TokenInfoObj& first = tokens.front();
  if (first.IsNumber()) return ReadInitialList(initial, st);
  if ((!first.IsString() && !first.IsLiteral()) || tokens.size() != 1) {
    const TokenInfoObj& bad = first.IsString() || first.IsLiteral() ? tokens[1] : first;
    st.fMessages.WrongValueType("INITIAL", kSubCom, bad.Describe(), "a number list or a quoted file name",
                                bad.Where());
    return false;
  }
  SysFileSpec file;
  if (!initial.processSysFileSpec(file)) {
    if (first.getString().empty()) {
      st.fMessages.InvalidParamValue("INITIAL", kSubCom, first.Describe(), first.Where());
      return false;
    }
    file.fPath = first.getString();  // an unquoted file name
  }
  if (st.fSpecs.IsClosedForm()) {
    st.fMessages.GenericWarning("Keyword ^1 is ignored for NORMAL and IDENTITY, subcommand ^2...", "INITIAL",
                                kSubCom);
    return true;
  }
  st.fSpecs.SetInitFile(file);
  return true;
}

} // namespace KVLInterpret
