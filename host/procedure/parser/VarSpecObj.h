// A checker of the variables of one role (the factors, the covariates, the
// dependent variable, the SUBJECT variables, ...) against the active data
// set. It resolves names, 'TO' ranges ("x1 TO x5", in column order) and ALL
// (every variable), checks that each exists, is numeric when required, and
// is not listed twice, and keeps the valid variables' columns in the order
// given. Every refusal is reported through the ParserMessage and returns
// false.
//
// The role is a noun phrase used in messages ("a factor", "the WEIGHT
// variable"); the subcommand names where the list was written ("" for the
// command's leading specification).
//
// Variable-list qualifiers: with SetAllowQualifiers, a list may end with one
// parenthesised group ("y (ORDER=DESCENDING REFERENCE=FIRST)"); its tokens
// are kept (GetQualTokenList) and SplitQualValues reads them as NAME = value
// pairs.
//
// New variables: CheckNewVariable accepts a valid name that is neither in the
// data set nor already accepted by this checker; NewVarNameByRoot and
// NewVarNamesByRoot name the members of a group made from a root name as
// root_1, root_2, ... under the same checks.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "host/procedure/data/OBS.h"
#include "host/procedure/parser/ParamObj.h"
#include "host/procedure/parser/ParserMessage.h"
#include "host/procedure/parser/TokenInfoObj.h"
#include "host/procedure/data/VEXA_DataSource.h"

class VarSpecObj {
 public:
  struct QualValue {
    std::string fName; // upper case, as written (match it with MatchKeyword to allow abbreviations)
    TokenInfoObj fValue;
  };

  VarSpecObj(const VEXA_DataSource& data, ParserMessage& messages, std::string role, std::string subcom = {});

  const std::string& GetRole() const { return fRole; }
  void SetNumericVars(bool numericOnly) { fbNumericOnly = numericOnly; }
  void SetAllowQualifiers(bool allow) { fbAllowQualifiers = allow; }
  void Clear();

  // One variable, given by a token or by name.
  bool ValidateVariable(const TokenInfoObj& token);
  bool ValidateVariable(const VexaVarName& name, MessageLocation where = {});
  // A list: a parsed VarList value (crossed terms are flattened), any other
  // parsed value by its tokens, or tokens (names, TO ranges, ALL, commas).
  bool ValidateVariables(const ParamObj& value);
  bool ValidateVariables(std::span<const TokenInfoObj> tokens);
  // A list followed by an optional parenthesised qualifier group.
  bool ValidateVarsAndQuals(std::span<const TokenInfoObj> tokens);
  // "dependent [(quals)] [BY factors [(quals)]] [WITH covariates [(quals)]]";
  // this checker receives the dependent variable(s).
  bool ValidateRegrVarList(std::span<const TokenInfoObj> tokens, VarSpecObj& factors, VarSpecObj& covariates);
  // "[BY factors [(quals)]] [WITH covariates [(quals)]]" (what follows
  // "events OF trials"); this checker receives the factors.
  bool ValidateFactAndCovar(std::span<const TokenInfoObj> tokens, VarSpecObj& covariates);
  // A category value of the variable in column `varIndex`: a number for a
  // numeric variable; a quoted string, word or number (its text) for a string
  // variable, no longer than the variable's width.
  bool ValidateCatValue(const TokenInfoObj& token, int varIndex, OBS& value) const;

  // Refuses a variable that is also in `other` (roles must not overlap).
  bool CheckCommonVars(const VarSpecObj& other) const;
  // This checker holds the factors: none of them may also be a covariate.
  bool CheckFactAndCovar(const VarSpecObj& covariates) const;
  // Every variable here must also be in `superset`; else InvalidParamVarName
  // naming `param` of `subcom`.
  bool CheckVarListSubset(const VarSpecObj& superset, std::string_view param, std::string_view subcom) const;
  // A name for a new variable (see above). Accepted names are remembered.
  bool CheckNewVariable(std::string_view name, std::string_view param, std::string_view subcom,
                        MessageLocation where = {});
  bool NewVarNameByRoot(std::string_view root, int index, VexaVarName& name, std::string_view param,
                        std::string_view subcom);
  bool NewVarNamesByRoot(std::string_view root, int count, std::vector<VexaVarName>& names,
                         std::string_view param, std::string_view subcom);

  // Adds the variables of another checker not yet here (the model variables
  // are the factors and the covariates together).
  void AddVariables(const VarSpecObj& other);

  std::vector<VexaVarName> GetValidVarList() const;
  const std::vector<int>& GetValidVarInd() const { return fvIndices; }
  int GetNValidVars() const { return static_cast<int>(fvIndices.size()); }
  // The column of the i-th valid variable, or -1 out of range.
  int GetVarIndex(int i) const;
  // Whether the named variable is one of this checker's valid variables.
  bool IsValidVariable(const VexaVarName& name) const;
  bool Contains(int column) const;
  const std::vector<TokenInfoObj>& GetQualTokenList() const { return fvQualTokens; }
  bool SplitQualValues(std::vector<QualValue>& values) const;
  const std::vector<VexaVarName>& GetNewVarNames() const { return fvNewNames; }

 private:
  bool Add(int column, MessageLocation where);
  bool ResolveTokens(std::span<const TokenInfoObj> tokens);
  bool ResolveRange(const VexaVarName& first, const VexaVarName& last, MessageLocation where);

  const VEXA_DataSource& fData;
  ParserMessage& fMessages;
  std::string fRole;
  std::string fSubCom;
  bool fbNumericOnly = false;
  bool fbAllowQualifiers = false;
  std::vector<int> fvIndices;
  std::unordered_set<int> fMembers;
  std::vector<TokenInfoObj> fvQualTokens;
  std::vector<VexaVarName> fvNewNames;
};
