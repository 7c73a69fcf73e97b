/*
 * Resolves variable lists against a data source into an ordered list of column indices. fvIndices
 * keeps the order and fMembers refuses duplicates. fRole and fSubCom are used in messages. Lists
 * may be numeric-only, and when qualifiers are allowed they may end in a parenthesised qualifier
 * group, kept as tokens and later split into NAME = value pairs. Regression lists are split at BY
 * and WITH across three objects: this one holds the dependents, the others the factors and
 * covariates. New variable names are checked against the data and against names already reserved
 * in fvNewNames.
 */
#include "host/procedure/parser/VarSpecObj.h"

#include "host/procedure/parser/GrammarCodes.h"
#include "host/procedure/parser/ParserStrings.h"
#include "host/procedure/parser/ValueReader.h"

namespace {

// True for a string token equal to `word`, ignoring letter case.
bool IsWord(const TokenInfoObj& t, std::string_view word) {
  return t.IsString() && AreStringsEqualCase(t.getString(), word);
}

} // namespace

VarSpecObj::VarSpecObj(const VEXA_DataSource& data, ParserMessage& messages, std::string role, std::string subcom)
    : fData(data), fMessages(messages), fRole(std::move(role)), fSubCom(std::move(subcom)) {}

// Only the collected columns, qualifier tokens and reserved names are reset. fData, fRole, fSubCom
// and the option flags stay as they are.
void VarSpecObj::Clear() {
  fvIndices.clear();
  fMembers.clear();
  fvQualTokens.clear();
  fvNewNames.clear();
}

bool VarSpecObj::Add(int column, MessageLocation where) {
  const VEXA_Variable* v = fData.GetVariable(column);
  // A column already present is reported as a repeat before the numeric check. It is recorded in
  // fMembers even when the numeric check then refuses it.
  if (!fMembers.insert(column).second) {
    fMessages.VariableTwoVarList(v->GetName().str(), fSubCom, where);
    return false;
  }
  if (fbNumericOnly && !v->IsNumeric()) {
    fMessages.VariableNotNumeric(v->GetName().str(), fRole, where);
    return false;
  }
  fvIndices.push_back(column);
  return true;
}

bool VarSpecObj::ValidateVariable(const TokenInfoObj& token) {
  if (!token.IsVarName()) {
    fMessages.VarListNameExpected(token.Describe(), fRole, token.Where());
    return false;
  }
  return ValidateVariable(token.getVarName(), token.Where());
}

bool VarSpecObj::ValidateVariable(const VexaVarName& name, MessageLocation where) {
  // A negative index means the name is not a variable in the data.
  const int column = fData.FindVarIndex(name.str());
  if (column < 0) {
    fMessages.InvalidVarName(name.str(), where);
    return false;
  }
  return Add(column, where);
}

// Adds every column from first to last in data order, both ends included. With first at column 2
// and last at column 4 it adds 2, 3 and 4; the same name twice adds one column. Any column already
// present stops the range with a repeat message.
bool VarSpecObj::ResolveRange(const VexaVarName& first, const VexaVarName& last, MessageLocation where) {
  const int a = fData.FindVarIndex(first.str());
  if (a < 0) {
    fMessages.InvalidVarName(first.str(), where);
    return false;
  }
  const int b = fData.FindVarIndex(last.str());
  if (b < 0) {
    fMessages.InvalidVarName(last.str(), where);
    return false;
  }
  if (b < a) {
    fMessages.InvalidVarRange(first.str(), last.str(), where);
    return false;
  }
  for (int c = a; c <= b; ++c) {
    if (!Add(c, where)) return false;
  }
  return true;
}

bool VarSpecObj::ResolveTokens(std::span<const TokenInfoObj> tokens) {
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    const TokenInfoObj& t = tokens[i];
    if (t.IsOperator(OperatorCode::kComma)) continue;
    // ALL adds every column in data order. Since Add refuses repeats, combining ALL with any other
    // name in one list fails.
    if (IsWord(t, "ALL")) {
      for (int c = 0; c < fData.ColumnCount(); ++c) {
        if (!Add(c, t.Where())) return false;
      }
      continue;
    }
    if (!t.IsVarName()) {
      fMessages.VarListNameExpected(t.Describe(), fRole, t.Where());
      return false;
    }
    if (i + 1 < tokens.size() && IsWord(tokens[i + 1], "TO")) {
      if (i + 2 >= tokens.size() || !tokens[i + 2].IsVarName()) {
        const bool atEnd = i + 2 >= tokens.size();
        fMessages.VarListNameExpected(atEnd ? std::string("the end of the list") : tokens[i + 2].Describe(),
                                      fRole, atEnd ? tokens[i + 1].Where() : tokens[i + 2].Where());
        return false;
      }
      if (!ResolveRange(t.getVarName(), tokens[i + 2].getVarName(), t.Where())) return false;
      // Skips the TO and the range end, which the range has just used.
      i += 2;
      continue;
    }
    if (!ValidateVariable(t.getVarName(), t.Where())) return false;
  }
  return true;
}

bool VarSpecObj::ValidateVariables(std::span<const TokenInfoObj> tokens) {
  if (tokens.empty()) {
    // There is no token to point at, so the message has no location.
    fMessages.VarListNameExpected("nothing", fRole, {});
    return false;
  }
  return ResolveTokens(tokens);
}

bool VarSpecObj::ValidateVariables(const ParamObj& value) {
  // A value that is not a variable list is resolved again from its raw tokens. A variable list
  // uses the terms ValueReader already built; crossings are flattened into one ordered list and
  // item qualifiers are not used.
  if (value.getKind() != ValueKind::VarList) return ValidateVariables(std::span(value.getTokenList()));
  for (const VarListTerm& term : value.getVarListTerms()) {
    for (const VarListItem& item : term) {
      if (item.IsRange()) {
        if (!ResolveRange(item.fName, item.fRangeEnd, item.fWhere)) return false;
      } else if (AreStringsEqualCase(item.fName.str(), "ALL")) {
        for (int c = 0; c < fData.ColumnCount(); ++c) {
          if (!Add(c, item.fWhere)) return false;
        }
      } else if (!ValidateVariable(item.fName, item.fWhere)) {
        return false;
      }
    }
  }
  return true;
}

bool VarSpecObj::ValidateVarsAndQuals(std::span<const TokenInfoObj> tokens) {
  // The qualifier group is the parenthesised group that ends the list.
  std::size_t open = tokens.size();
  // Only the first parenthesis counts. A ')' before any '(', or any parenthesis when qualifiers
  // are not allowed, is refused as a misplaced name.
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    if (tokens[i].IsOperator(OperatorCode::kOpenParen) || tokens[i].IsOperator(OperatorCode::kCloseParen)) {
      if (!fbAllowQualifiers || !tokens[i].IsOperator(OperatorCode::kOpenParen)) {
        fMessages.VarListNameExpected(tokens[i].Describe(), fRole, tokens[i].Where());
        return false;
      }
      open = i;
      break;
    }
  }
  if (open < tokens.size()) {
    ValueReader reader(fMessages, fSubCom);
    // Balance is checked from the '(' onward, so MatchingParen finds the closing ')'. A token
    // after that group is refused.
    if (!reader.CheckParentheses(tokens.subspan(open))) return false;
    const std::size_t close = ValueReader::MatchingParen(tokens, open);
    if (close + 1 < tokens.size()) {
      fMessages.RegrListSyntax(tokens[close + 1].Describe(), tokens[close + 1].Where());
      return false;
    }
    // For "A B ( X = 1 )", open is 2 and close is 6, so fvQualTokens becomes "X = 1" and A and B
    // are resolved below. The qualifier tokens are kept even if name resolution then fails.
    fvQualTokens.assign(tokens.begin() + static_cast<std::ptrdiff_t>(open) + 1,
                        tokens.begin() + static_cast<std::ptrdiff_t>(close));
  }
  // A list that begins with '(' has no variables.
  if (open == 0) {
    fMessages.VarListNameExpected(tokens.front().Describe(), fRole, tokens.front().Where());
    return false;
  }
  return ValidateVariables(tokens.subspan(0, open));
}

// Called on the factors object with what follows the dependent list. An optional BY section must
// come before an optional WITH section, and each must hold at least one token. A second BY, or any
// BY or WITH inside the WITH section, is refused as list syntax.
bool VarSpecObj::ValidateFactAndCovar(std::span<const TokenInfoObj> tokens, VarSpecObj& covariates) {
  std::size_t i = 0;
  if (i < tokens.size() && tokens[i].IsOperator(OperatorCode::kBy)) {
    std::size_t end = i + 1;
    while (end < tokens.size() && !IsWord(tokens[end], "WITH") && !tokens[end].IsOperator(OperatorCode::kBy)) ++end;
    if (end < tokens.size() && tokens[end].IsOperator(OperatorCode::kBy)) {
      fMessages.RegrListSyntax(tokens[end].Describe(), tokens[end].Where());
      return false;
    }
    // BY directly followed by WITH or by the end of the list has no factors.
    if (end == i + 1) {
      fMessages.VarListNameExpected(end < tokens.size() ? tokens[end].Describe() : std::string("nothing"), fRole,
                                    tokens[i].Where());
      return false;
    }
    if (!ValidateVarsAndQuals(tokens.subspan(i + 1, end - i - 1))) return false;
    i = end;
  }
  if (i < tokens.size() && IsWord(tokens[i], "WITH")) {
    std::size_t end = i + 1;
    while (end < tokens.size() && !IsWord(tokens[end], "WITH") && !tokens[end].IsOperator(OperatorCode::kBy)) ++end;
    if (end < tokens.size()) {
      fMessages.RegrListSyntax(tokens[end].Describe(), tokens[end].Where());
      return false;
    }
    if (end == i + 1) {
      // An empty WITH section is reported under the covariates' role.
      fMessages.VarListNameExpected("nothing", covariates.GetRole(), tokens[i].Where());
      return false;
    }
    if (!covariates.ValidateVarsAndQuals(tokens.subspan(i + 1, end - i - 1))) return false;
    i = end;
  }
  // Whatever is left, such as a WITH-only section followed by more text, is refused.
  if (i < tokens.size()) {
    fMessages.RegrListSyntax(tokens[i].Describe(), tokens[i].Where());
    return false;
  }
  return true;
}

// The dependent list runs up to the first WITH or BY. For "Y BY A B WITH C", this object gets Y,
// factors gets A and B, and covariates gets C. Overlap between these roles is not checked here;
// CheckCommonVars does that.
bool VarSpecObj::ValidateRegrVarList(std::span<const TokenInfoObj> tokens, VarSpecObj& factors,
                                     VarSpecObj& covariates) {
  std::size_t end = 0;
  while (end < tokens.size() && !IsWord(tokens[end], "WITH") && !tokens[end].IsOperator(OperatorCode::kBy)) ++end;
  if (end == 0) {
    if (tokens.empty()) {
      fMessages.VarListNameExpected("nothing", fRole, {});
    } else {
      fMessages.VarListNameExpected(tokens.front().Describe(), fRole, tokens.front().Where());
    }
    return false;
  }
  if (!ValidateVarsAndQuals(tokens.subspan(0, end))) return false;
  return factors.ValidateFactAndCovar(tokens.subspan(end), covariates);
}

// A numeric variable needs a number token. A string variable takes any non-operator token whose
// text fits its width; with width 3, "ABCD" is refused. The variable's name is given in the
// message.
bool VarSpecObj::ValidateCatValue(const TokenInfoObj& token, int varIndex, OBS& value) const {
  const VEXA_Variable* v = fData.GetVariable(varIndex);
  if (v == nullptr) {
    fMessages.InvalidCatValue(token.Describe(), "(none)", token.Where());
    return false;
  }
  if (v->IsNumeric()) {
    if (!token.IsNumber()) {
      fMessages.InvalidCatValue(token.Describe(), v->GetName().str(), token.Where());
      return false;
    }
    value = OBS::Numeric(token.getNumber());
    return true;
  }
  if (token.IsOperator() || static_cast<int>(token.getString().size()) > v->GetStringWidth()) {
    fMessages.InvalidCatValue(token.Describe(), v->GetName().str(), token.Where());
    return false;
  }
  value = OBS::String(token.getString());
  return true;
}

// Reports the first shared column in this object's order and stops there.
bool VarSpecObj::CheckCommonVars(const VarSpecObj& other) const {
  for (const int c : fvIndices) {
    if (other.Contains(c)) {
      fMessages.VariableRoleConflict(fData.GetVariable(c)->GetName().str(), fRole, other.fRole);
      return false;
    }
  }
  return true;
}

bool VarSpecObj::CheckFactAndCovar(const VarSpecObj& covariates) const { return CheckCommonVars(covariates); }

bool VarSpecObj::CheckVarListSubset(const VarSpecObj& superset, std::string_view param,
                                    std::string_view subcom) const {
  // Every column of this list must also be in superset; the first one missing is reported.
  for (const int c : fvIndices) {
    if (!superset.Contains(c)) {
      fMessages.InvalidParamVarName(fData.GetVariable(c)->GetName().str(), param, subcom);
      return false;
    }
  }
  return true;
}

// Three checks in order: valid name syntax, not already in the data, not already reserved here. On
// success the name is reserved, so asking again for the same name fails until Clear.
bool VarSpecObj::CheckNewVariable(std::string_view name, std::string_view param, std::string_view subcom,
                                  MessageLocation where) {
  if (!VexaVarName::IsValidName(name)) {
    fMessages.InvalidNewVarName(name, param, subcom, where);
    return false;
  }
  if (fData.FindVarIndex(name) >= 0) {
    fMessages.VariableExists(name, param, subcom, where);
    return false;
  }
  const VexaVarName candidate(name);
  for (const VexaVarName& taken : fvNewNames) {
    if (taken == candidate) {
      fMessages.VariableTwoVarList(name, subcom, where);
      return false;
    }
  }
  fvNewNames.push_back(candidate);
  return true;
}

bool VarSpecObj::NewVarNameByRoot(std::string_view root, int index, VexaVarName& name, std::string_view param,
                                  std::string_view subcom) {
  // The name is built with AppendIndexToString and must pass the same checks as a written name.
  const std::string candidate = AppendIndexToString(root, index);
  if (!CheckNewVariable(candidate, param, subcom)) return false;
  name = VexaVarName(candidate);
  return true;
}

// Builds names for indices 1 to count; a count of zero or less leaves names empty. On failure
// names holds those made so far, and those stay reserved.
bool VarSpecObj::NewVarNamesByRoot(std::string_view root, int count, std::vector<VexaVarName>& names,
                                   std::string_view param, std::string_view subcom) {
  names.clear();
  for (int k = 1; k <= count; ++k) {
    VexaVarName name;
    if (!NewVarNameByRoot(root, k, name, param, subcom)) return false;
    names.push_back(std::move(name));
  }
  return true;
}

// Appends the other list's columns that are not already present, in its order. Repeats are skipped
// silently and no numeric check is made.
void VarSpecObj::AddVariables(const VarSpecObj& other) {
  for (const int c : other.fvIndices) {
    if (fMembers.insert(c).second) fvIndices.push_back(c);
  }
}

std::vector<VexaVarName> VarSpecObj::GetValidVarList() const {
  std::vector<VexaVarName> names;
  names.reserve(fvIndices.size());
  for (const int c : fvIndices) names.push_back(fData.GetVariable(c)->GetName());
  return names;
}

int VarSpecObj::GetVarIndex(int i) const {
  // Returns -1 when i is out of range instead of failing.
  if (i < 0 || i >= GetNValidVars()) return -1;
  return fvIndices[static_cast<std::size_t>(i)];
}

// True only when the name exists in the data and its column is in this list.
bool VarSpecObj::IsValidVariable(const VexaVarName& name) const {
  const int column = fData.FindVarIndex(name.str());
  return column >= 0 && Contains(column);
}

bool VarSpecObj::Contains(int column) const { return fMembers.count(column) > 0; }

// Reads fvQualTokens as NAME = value pairs with optional commas. For "X = 1, Y = 2" it gives two
// pairs, and each name is stored upper-cased. A value may be any non-operator token, and a missing
// '=' or value is reported at the token where it was expected.
bool VarSpecObj::SplitQualValues(std::vector<QualValue>& values) const {
  values.clear();
  const std::vector<TokenInfoObj>& q = fvQualTokens;
  std::size_t i = 0;
  while (i < q.size()) {
    if (q[i].IsOperator(OperatorCode::kComma)) {
      ++i;
      continue;
    }
    if (!q[i].IsString()) {
      fMessages.BadQualifierSyntax(q[i].Describe(), q[i].Where());
      return false;
    }
    if (i + 1 >= q.size() || !q[i + 1].IsOperator(OperatorCode::kEquals)) {
      const bool atEnd = i + 1 >= q.size();
      fMessages.BadQualifierSyntax(atEnd ? std::string("the end of the qualifier") : q[i + 1].Describe(),
                                   atEnd ? q[i].Where() : q[i + 1].Where());
      return false;
    }
    if (i + 2 >= q.size() || q[i + 2].IsOperator()) {
      const bool atEnd = i + 2 >= q.size();
      fMessages.BadQualifierSyntax(atEnd ? std::string("the end of the qualifier") : q[i + 2].Describe(),
                                   atEnd ? q[i + 1].Where() : q[i + 2].Where());
      return false;
    }
    values.push_back(QualValue{q[i].getUpperString(), q[i + 2]});
    i += 3;
  }
  return true;
}
