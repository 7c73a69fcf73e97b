// The leading variable specification:
//   dependent [(ORDER = ASCENDING|DESCENDING|DATA  REFERENCE = LAST|FIRST|value)]
//   or events OF trials (a variable or a fixed number of trials)
// followed by [BY factors [(ORDER = ...)]] [WITH covariates].
#include <string>
#include <vector>

#include "frontend/command/KVLInterpreters.h"
#include "host/procedure/parser/GrammarCodes.h"
#include "host/procedure/parser/KeywordMatcher.h"
#include "host/procedure/parser/ParserStrings.h"

namespace KVLInterpret {
namespace {

// Command name used in messages.
constexpr const char* kCommand = "KORVEL";

// Compares the word case-insensitively and never matches a non-string token.
bool IsWord(const TokenInfoObj& t, std::string_view word) {
  return t.IsString() && AreStringsEqualCase(t.getString(), word);
}

// The host's SPLIT FILE and WEIGHT variables; the WEIGHT variable is the
// frequency weight of the model.
bool RegisterHostVariables(KVLParseState& st) {
  // Each SPLIT FILE variable is checked by name; a failure stops the parse before the rest are
  // registered.
  for (const int s : st.fHost.fvSplitVars) {
    if (!st.fSplitVars.ValidateVariable(VexaVarName(st.VarName(s)))) return false;
  }
  // A negative host index means no WEIGHT; otherwise it is registered and stored as the frequency
  // weight, so later role checks can refuse it.
  if (st.fHost.fWeightVar >= 0) {
    if (!st.fWeightVar.ValidateVariable(VexaVarName(st.VarName(st.fHost.fWeightVar)))) return false;
    st.fSpecs.SetFreqWeightIndex(st.fHost.fWeightVar);
  }
  return true;
}

// ORDER = ASCENDING | DESCENDING | DATA; DATA keeps the order in which the
// categories are met, which split groups would make different per group.
enum class OrderCheck { Ok, BadValue, SplitData };
// Reads an ORDER value into order. On SplitData, order has already been written, but callers
// report an error and do not use it.
OrderCheck ReadOrder(const TokenInfoObj& value, bool splitActive, KVLCategoryOrder& order) {
  static const std::vector<std::string> kOrders = {"ASCENDING", "DESCENDING", "DATA"};
  if (!value.IsString()) return OrderCheck::BadValue;
  const KeywordMatch m = MatchKeyword(value.getString(), kOrders);
  if (m.fResult != KeywordMatch::Result::Found) return OrderCheck::BadValue;
  // The cast relies on KVLCategoryOrder listing Ascending, Descending and Data in the same order
  // as kOrders.
  order = static_cast<KVLCategoryOrder>(m.fIndex);
  if (order == KVLCategoryOrder::Data && splitActive) return OrderCheck::SplitData;
  return OrderCheck::Ok;
}

// Walks the dependent's qualifiers in order, so a later ORDER or REFERENCE overwrites an earlier
// one.
bool DependentQualifiers(int dep, KVLParseState& st) {
  std::vector<VarSpecObj::QualValue> quals;
  if (!st.fDependent.SplitQualValues(quals)) return false;
  static const std::vector<std::string> kNames = {"ORDER", "REFERENCE"};
  static const std::vector<std::string> kEnds = {"LAST", "FIRST"};
  const std::string& depName = st.VarName(dep);
  for (const VarSpecObj::QualValue& q : quals) {
    const KeywordMatch name = MatchKeyword(q.fName, kNames);
    if (name.fResult != KeywordMatch::Result::Found) {
      st.fMessages.BadQualifierSyntax(q.fName, q.fValue.Where());
      return false;
    }
    // Index 0 is ORDER; any other matched name is REFERENCE, handled below.
    if (name.fIndex == 0) {
      KVLCategoryOrder order = KVLCategoryOrder::Ascending;
      switch (ReadOrder(q.fValue, st.IsSplitActive(), order)) {
        case OrderCheck::BadValue:
          st.fMessages.VariableBadQualOption(depName, "ORDER", q.fValue.Describe(), q.fValue.Where());
          return false;
        case OrderCheck::SplitData:
          st.fMessages.VarListBadQualOptionSplits("ORDER", "DATA", q.fValue.Where());
          return false;
        case OrderCheck::Ok:
          st.fSpecs.SetDepCatOrder(order);
          break;
      }
      continue;
    }
    // A non-string value is never matched against LAST and FIRST, and goes on to be checked as a
    // category value.
    const KeywordMatch end = q.fValue.IsString() ? MatchKeyword(q.fValue.getString(), kEnds) : KeywordMatch{};
    if (end.fResult == KeywordMatch::Result::Found) {
      // LAST (index 0) makes the highest category the reference; FIRST makes it the lowest.
      st.fSpecs.SetRefHighValue(end.fIndex == 0);
      continue;
    }
    KVLCategoryValue ref;
    // A value that is not a valid category of the dependent fails here.
    if (!st.fDependent.ValidateCatValue(q.fValue, dep, ref.fValue)) return false;
    ref.fbSet = true;
    // A quoted literal keeps its string, and any other token keeps its source text; the text is
    // kept with the checked value.
    ref.fText = q.fValue.IsLiteral() ? q.fValue.getString() : q.fValue.getText();
    st.fSpecs.SetRefValue(ref);
  }
  return true;
}

// Only ORDER is allowed, and it sets a single order shared by all factors.
bool FactorQualifiers(KVLParseState& st) {
  std::vector<VarSpecObj::QualValue> quals;
  if (!st.fFactors.SplitQualValues(quals)) return false;
  for (const VarSpecObj::QualValue& q : quals) {
    if (MatchKeyword(q.fName, {"ORDER"}).fResult != KeywordMatch::Result::Found) {
      st.fMessages.BadQualifierSyntax(q.fName, q.fValue.Where());
      return false;
    }
    KVLCategoryOrder order = KVLCategoryOrder::Ascending;
    switch (ReadOrder(q.fValue, st.IsSplitActive(), order)) {
      case OrderCheck::BadValue:
        st.fMessages.VarListBadQualOption("ORDER", q.fValue.Describe(), q.fValue.Where());
        return false;
      case OrderCheck::SplitData:
        st.fMessages.VarListBadQualOptionSplits("ORDER", "DATA", q.fValue.Where());
        return false;
      case OrderCheck::Ok:
        st.fSpecs.SetFactorCatOrder(order);
        break;
    }
  }
  return true;
}

// Factors and covariates: none of them the WEIGHT variable or a response
// variable, and no variable both a factor and a covariate.
bool CheckModelVariables(KVLParseState& st) {
  // Each of the two lists is checked against all four roles, and the first failed check ends the
  // call.
  for (const VarSpecObj* list : {&st.fFactors, &st.fCovariates}) {
    for (const VarSpecObj* other : {&st.fWeightVar, &st.fDependent, &st.fEvents, &st.fTrials}) {
      if (!list->CheckCommonVars(*other)) return false;
    }
  }
  // Overlap is checked before the ORDER qualifiers are read; only after every check passes are
  // factors and covariates added to the model variables.
  if (!st.fFactors.CheckFactAndCovar(st.fCovariates)) return false;
  if (!FactorQualifiers(st)) return false;
  st.fModelVars.AddVariables(st.fFactors);
  st.fModelVars.AddVariables(st.fCovariates);
  return true;
}

// Accepts either a numeric variable (EventsTrials) or a positive integer constant
// (EventsConstTrials); for example, "y OF 10" fixes 10 trials and "y OF 0" is rejected. Any other
// token is an error.
bool ReadTrials(const TokenInfoObj& t, KVLParseState& st) {
  if (t.IsVarName()) {
    if (!st.fTrials.ValidateVariable(t)) return false;
    const int trials = st.fTrials.GetVarIndex(0);
    if (!st.fData.GetVariable(trials)->IsNumeric()) {
      st.fMessages.GenericError("Trials variable must be numeric...");
      return false;
    }
    // The trials variable must not be the WEIGHT variable or the events variable.
    if (!st.fTrials.CheckCommonVars(st.fWeightVar) || !st.fTrials.CheckCommonVars(st.fEvents)) return false;
    st.fSpecs.SetTrialsIndex(trials);
    st.fSpecs.SetDepForm(QVR::DependentType::EventsTrials);
    return true;
  }
  if (t.IsNumber() && t.IsInteger()) {
    if (t.getInteger() < 1) {
      st.fMessages.ParamValueBreakBdry("OF", "", t.Describe(), 0.0, BoundaryOption::Exclusive, true, t.Where());
      return false;
    }
    st.fSpecs.SetFixedTrials(t.getInteger());
    st.fSpecs.SetDepForm(QVR::DependentType::EventsConstTrials);
    return true;
  }
  st.fMessages.GenericError("^1 is not a valid trials specification, command ^2...", t.Describe(), kCommand);
  return false;
}

// Token layout: tokens[0] is the events variable, tokens[1] is OF, tokens[2] is the trials, and
// any BY/WITH lists start at index 3.
bool EventsTrials(std::span<const TokenInfoObj> tokens, KVLParseState& st) {
  if (!st.fEvents.ValidateVariable(tokens[0])) return false;
  const int events = st.fEvents.GetVarIndex(0);
  if (!st.fData.GetVariable(events)->IsNumeric()) {
    st.fMessages.GenericError("Events variable must be numeric...");
    return false;
  }
  if (!st.fEvents.CheckCommonVars(st.fWeightVar)) return false;
  st.fSpecs.SetEventsIndex(events);
  // The events index is stored before the trials check, so it stays in the record even when the
  // trials are missing.
  if (tokens.size() < 3) {
    st.fMessages.GenericError("Need trials specifications after ^1, command ^2...", "OF", kCommand);
    return false;
  }
  if (!ReadTrials(tokens[2], st)) return false;
  st.fFactors.SetAllowQualifiers(true);
  // The earlier size check guarantees subspan(3) is in range; it is empty for a bare "y OF n".
  if (!st.fFactors.ValidateFactAndCovar(tokens.subspan(3), st.fCovariates)) return false;
  return CheckModelVariables(st);
}

// ValidateRegrVarList splits the tokens into the dependent list, factors and covariates. A second
// dependent is reported by the name of index 1.
bool SingleDependent(std::span<const TokenInfoObj> tokens, KVLParseState& st) {
  st.fDependent.SetAllowQualifiers(true);
  st.fFactors.SetAllowQualifiers(true);
  if (!st.fDependent.ValidateRegrVarList(tokens, st.fFactors, st.fCovariates)) return false;
  if (st.fDependent.GetNValidVars() != 1) {
    st.fMessages.RegrListSyntax(st.VarName(st.fDependent.GetVarIndex(1)), tokens.front().Where());
    return false;
  }
  const int dep = st.fDependent.GetVarIndex(0);
  // The dependent must not be the WEIGHT variable; its qualifiers are read only after that.
  if (!st.fDependent.CheckCommonVars(st.fWeightVar)) return false;
  if (!DependentQualifiers(dep, st)) return false;
  st.fSpecs.SetDepIndex(dep);
  st.fSpecs.SetDepForm(QVR::DependentType::Single);
  return CheckModelVariables(st);
}

} // namespace

bool VarSpec(const SubComObj& leading, KVLParseState& st) {
  // Host variables are registered first, so the role checks that follow can compare against the
  // WEIGHT variable.
  if (!RegisterHostVariables(st)) return false;
  st.fCovariates.SetNumericVars(true);
  const ParamObj* value = leading.exportParamObj();
  const std::span<const TokenInfoObj> tokens =
      value != nullptr ? std::span(value->getTokenList()) : std::span<const TokenInfoObj>();
  if (tokens.empty()) {
    st.fMessages.InvalidVarName("", leading.Where());
    return false;
  }
  const TokenInfoObj& first = tokens.front();
  // The first token must name an existing variable; otherwise it is reported and the parse stops.
  if (!first.IsVarName() || st.fData.FindVarIndex(first.getString()) < 0) {
    st.fMessages.InvalidVarName(first.Describe(), first.Where());
    return false;
  }
  // A second token OF selects the events/trials form; anything else is read as a single dependent
  // with its BY/WITH lists.
  if (tokens.size() > 1 && IsWord(tokens[1], "OF")) return EventsTrials(tokens, st);
  return SingleDependent(tokens, st);
}

} // namespace KVLInterpret
