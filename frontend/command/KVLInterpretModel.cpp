// MODEL: the effect list, INTERCEPT, OFFSET, SCALEWEIGHT, DISTRIBUTION, LINK.
#include <cmath>

#include "engine/links/QVRLinkDescriptor.h"
#include "frontend/command/KVLEffectListReader.h"
#include "frontend/command/KVLInterpreters.h"
#include "host/procedure/parser/KeywordMatcher.h"
#include "host/procedure/parser/ParserStrings.h"

namespace KVLInterpret {
namespace {

constexpr const char* kSubCom = "MODEL";

// The reader's callback turns a variable-name token into its index and a flag that marks it as a
// factor. Non-name tokens, unknown names and names outside the model variables give nullopt.
bool ReadEffects(const SubComObj& model, KVLParseState& st) {
  const ParamObj* list = model.exportParamObj();
  if (list == nullptr) return true;  // intercept only
  KVLEffectListReader reader(
      list->getTokenList(),
      [&st](const TokenInfoObj& t) -> std::optional<KVLEffectListReader::ModelVariable> {
        if (!t.IsVarName()) return std::nullopt;
        const int index = st.fData.FindVarIndex(t.getString());
        if (index < 0 || !st.fModelVars.Contains(index)) return std::nullopt;
        return KVLEffectListReader::ModelVariable{index, st.fFactors.Contains(index)};
      },
      st.fMessages);
  return reader.Read(st.fvEffects);
}

// A variable in a role of its own: not the WEIGHT variable, a response
// variable or a model variable (nor anything in `extra`).
bool CheckRoleFree(const VarSpecObj& role, KVLParseState& st,
                   std::initializer_list<const VarSpecObj*> extra) {
  // Each check stops at the first role that shares a variable with this one.
  for (const VarSpecObj* other : {&st.fWeightVar, &st.fDependent, &st.fEvents, &st.fTrials,
                                  &st.fFactors, &st.fCovariates}) {
    if (!role.CheckCommonVars(*other)) return false;
  }
  for (const VarSpecObj* other : extra) {
    if (!role.CheckCommonVars(*other)) return false;
  }
  return true;
}

// A single number sets a fixed offset, and a single variable name sets an offset variable. For
// example, OFFSET = 2.5 stores 2.5, while OFFSET = x y fails and cites the first token.
bool ReadOffset(const ParamObj& offset, KVLParseState& st) {
  const std::vector<TokenInfoObj>& tokens = offset.getTokenList();
  const TokenInfoObj& t = tokens.front();
  if (tokens.size() == 1 && t.IsNumber()) {
    st.fSpecs.SetOffsetValue(t.getNumber());
    return true;
  }
  if (tokens.size() != 1 || !t.IsVarName()) {
    st.fMessages.WrongValueType("OFFSET", kSubCom, t.Describe(), "a variable name or a number", t.Where());
    return false;
  }
  st.fOffset.SetNumericVars(true);
  if (!st.fOffset.ValidateVariable(t) || !CheckRoleFree(st.fOffset, st, {})) return false;
  // Index 0 is used because exactly one variable was validated.
  st.fSpecs.SetOffsetVariable(st.fOffset.GetVarIndex(0));
  return true;
}

bool ReadScaleWeight(const ParamObj& weight, KVLParseState& st) {
  const std::vector<TokenInfoObj>& tokens = weight.getTokenList();
  const TokenInfoObj& t = tokens.front();
  // When more than one token is given, the message cites the second token.
  if (tokens.size() != 1) {
    st.fMessages.WrongValueType("SCALEWEIGHT", kSubCom, tokens[1].Describe(), "one variable name",
                                tokens[1].Where());
    return false;
  }
  st.fScaleWeight.SetNumericVars(true);
  // The scale weight must also differ from the offset variable, which Model reads just before it.
  if (!st.fScaleWeight.ValidateVariable(t) || !CheckRoleFree(st.fScaleWeight, st, {&st.fOffset})) {
    return false;
  }
  st.fSpecs.SetScaleWeightIndex(st.fScaleWeight.GetVarIndex(0));
  return true;
}

// Any word that is not listed leaves the normal distribution.
bool ReadDistribution(const ParamObj& dist, KVLParseState& st) {
  using D = QVR::DistributionType;
  const std::string& word = dist.getStringOrLiteral();
  D type = D::Normal;
  if (word == "BINOMIAL") {
    type = D::Binomial;
  } else if (word == "GAMMA") {
    type = D::Gamma;
  } else if (word == "IGAUSS") {
    type = D::InverseGaussian;
  } else if (word == "NEGBIN") {
    type = D::NegativeBinomial;
  } else if (word == "POISSON") {
    type = D::Poisson;
  } else if (word == "MULTINOMIAL") {
    type = D::OrdinalMultinomial;
  } else if (word == "TWEEDIE") {
    type = D::Tweedie;
  }
  // The events/trials form admits only the binomial distribution.
  if (st.IsEventsTrials() && type != D::Binomial) {
    st.fMessages.GenericError(
        "Parameter ^2 should be ^1 when events and trials are used, subcommand ^3...", "BINOMIAL",
        "DISTRIBUTION", kSubCom);
    return false;
  }
  const ParamObj* value = dist.getQualifier();
  // A keyword qualifier means k is estimated, and a number fixes k at that value. Without a
  // qualifier, k is fixed at 1.
  if (type == D::NegativeBinomial) {
    if (value != nullptr && value->isStringValueCase()) {
      st.fSpecs.SetDistParamType(QVR::DistParamType::MLE);  // k estimated
    } else {
      st.fSpecs.SetDistParamType(QVR::DistParamType::Fixed);
      st.fSpecs.SetNegBinParam(value != nullptr ? value->getNumberValue() : 1.0);
    }
  } else if (type == D::Tweedie) {
    st.fSpecs.SetTweedieParam(value->getNumberValue());
  } else if (type == D::OrdinalMultinomial) {
    // The thresholds take the intercept's place.
    st.fSpecs.SetIntercept(false);
  }
  // The distribution is stored only after every check has passed, so a failure leaves the earlier
  // one.
  st.fSpecs.SetDist(type);
  st.fSpecs.SetDistGiven(true);
  return true;
}

// The link named by its keyword. The grammar admits only the links' keywords
// (QVRLinkDescriptor.h), so a word without a link is refused here as the
// parser refuses any other unknown value.
bool ReadLink(const ParamObj& link, KVLParseState& st) {
  const std::string& word = link.getStringOrLiteral();
  const QVR::LinkDescriptor* descriptor = QVR::FindLinkByKeyword(word);
  if (descriptor == nullptr) {
    // Listed as the grammar lists them: the plain words, then those written
    // with their parameter.
    std::vector<std::string> keywords;
    // The first pass lists links without a command parameter; the second lists those that take
    // one.
    for (const bool withParameter : {false, true}) {
      for (const QVR::LinkDescriptor& l : QVR::LinkDescriptors()) {
        if ((l.fParameter == QVR::LinkParameterKind::Command) == withParameter) keywords.emplace_back(l.fKeyword);
      }
    }
    st.fMessages.UnknownValueWord(word, "LINK", kSubCom, JoinAlternatives(keywords), link.Where());
    return false;
  }
  if (descriptor->fParameter == QVR::LinkParameterKind::Command) {
    // A power below the double's resolution (2.2E-16) is the log-type limit 0.
    double power = link.getQualifier()->getNumberValue();
    // For example, a power of 1e-17 becomes 0, while 0.5 is kept.
    if (std::fabs(power) < 2.2e-16) power = 0.0;
    st.fSpecs.SetLinkParam(power);
  }
  st.fSpecs.SetLink(descriptor->fType);
  st.fSpecs.SetLinkGiven(true);
  return true;
}

} // namespace

// The order matters. OFFSET is read before SCALEWEIGHT so their roles can be compared. INTERCEPT
// is read before DISTRIBUTION, so MULTINOMIAL overrides INTERCEPT = YES. The first failure returns
// false.
bool Model(const SubComObj& model, KVLParseState& st) {
  if (!ReadEffects(model, st)) return false;
  if (const ParamObj* p = model.getParamObj("INTERCEPT")) {
    st.fSpecs.SetIntercept(p->getStringOrLiteral() == "YES");
  }
  if (const ParamObj* p = model.getParamObj("OFFSET"); p != nullptr && !ReadOffset(*p, st)) return false;
  if (const ParamObj* p = model.getParamObj("SCALEWEIGHT"); p != nullptr && !ReadScaleWeight(*p, st)) {
    return false;
  }
  if (const ParamObj* p = model.getParamObj("DISTRIBUTION"); p != nullptr && !ReadDistribution(*p, st)) {
    return false;
  }
  if (const ParamObj* p = model.getParamObj("LINK"); p != nullptr && !ReadLink(*p, st)) return false;
  return true;
}

} // namespace KVLInterpret
