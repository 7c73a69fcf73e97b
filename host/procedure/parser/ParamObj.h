// The parsed value of one keyword (or of a subcommand's leading value).
//
// Which accessors carry a value depends on the declared kind:
// - Flag: only the name (hasValue is false).
// - TokenList: getTokenList.
// - Word: getStringOrLiteral, the declared word in full even when abbreviated.
// - Number / Integer: getNumberValue / getIntegerValue, or, when a declared
//   word was given instead (isStringValueCase), getStringOrLiteral.
// - NumberList: getNumberList.
// - NewVarName: getVarName, and getRootCount for "root : count" (-1 without).
// - VarList: getVarListTerms (each term a list of crossed items, each item a
//   name, the end of a TO range, and its parenthesised qualifier),
//   getCrossVarList, getStringQualList, getVarName (the first name).
// - FilePath / SysFileSpec / FileOrDataSet: getFilePath, processSysFileSpec.
// - Qualified: the main value as for its own kind, getQualifier for the
//   parenthesised qualifier (nullptr when not given), getStringAndQual.
// - Alternatives: getStringOrLiteral is the chosen word, getQualifier its
//   parenthesised value (nullptr when the word was given without one).
// - Initial: getNumberList, and getAlternative(name) for a keyword written
//   after the numbers; or, for a quoted file, getFilePath/processSysFileSpec.
// Every value keeps the tokens it was read from (getTokenList); a
// parenthesised value keeps the tokens inside the parentheses.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/procedure/parser/GrammarCodes.h"
#include "host/procedure/output/MessageLocation.h"
#include "host/procedure/data/SysFileSpec.h"
#include "host/procedure/parser/TokenInfoObj.h"
#include "host/procedure/data/VexaVarName.h"

struct VarListItem;
using VarListTerm = std::vector<VarListItem>;

class ParamObj {
 public:
  ParamObj(std::string name, ValueKind kind, MessageLocation where);
  ~ParamObj();
  ParamObj(ParamObj&&) noexcept;
  ParamObj& operator=(ParamObj&&) noexcept;
  ParamObj(const ParamObj&) = delete;
  ParamObj& operator=(const ParamObj&) = delete;

  const std::string& getParamName() const { return fName; }
  ValueKind getKind() const { return fKind; }
  MessageLocation Where() const { return fWhere; }
  bool hasValue() const { return fbHasValue; }

  int getIntegerValue() const { return fInteger; }
  double getNumberValue() const { return fNumber; }
  const std::vector<double>& getNumberList() const { return fvNumbers; }
  const std::string& getStringOrLiteral() const { return fString; }
  // The main value's text (word, literal or number as written) and the
  // qualifier's text; false when no qualifier was given (qual then empty).
  bool getStringAndQual(std::string& value, std::string& qual) const;
  // Each variable of a VarList with its qualifier (nullptr when none).
  std::vector<std::pair<VexaVarName, const ParamObj*>> getStringQualList() const;
  const std::vector<TokenInfoObj>& getTokenList() const { return fvTokens; }
  int getTokenListSize() const { return static_cast<int>(fvTokens.size()); }
  // The first token of the value and the qualifier (either may be nullptr).
  std::pair<const TokenInfoObj*, const ParamObj*> getTokenAndQual() const;
  VexaVarName getVarName() const;
  int getRootCount() const { return fRootCount; }
  // The names of each crossed term of a VarList ("a*b c" gives {{a,b},{c}});
  // a TO range contributes both of its ends.
  std::vector<std::vector<VexaVarName>> getCrossVarList() const;
  const std::vector<VarListTerm>& getVarListTerms() const { return fvTerms; }
  const std::string& getFilePath() const { return fString; }
  // Fills `spec` from a file or data-set value; false when the value is none
  // (a number list of INITIAL, or a token list that is not one quoted file).
  bool processSysFileSpec(SysFileSpec& spec) const;
  const ParamObj* getQualifier() const { return fpQualifier.get(); }
  const ParamObj* getAlternative(std::string_view name) const;
  const std::vector<std::unique_ptr<ParamObj>>& getAlternatives() const { return fvAlternatives; }

  // True for the leading unnamed value of a subcommand.
  bool isLeadingToken() const { return fbLeading; }
  // True when the value is one of the declared words (SCALE = MLE rather than a number).
  bool isStringValueCase() const { return fbStringValueCase; }
  bool isTokenList() const { return fKind == ValueKind::TokenList; }
  // True when the value was a file (not a data set, not a number list).
  bool isFile() const { return fbIsFile; }
  bool isDataSet() const { return fbIsDataSet; }

 private:
  friend class ValueReader;
  friend class UniversalParser;

  std::string fName;
  ValueKind fKind;
  MessageLocation fWhere;
  bool fbHasValue = false;
  bool fbLeading = false;
  bool fbStringValueCase = false;
  bool fbIsFile = false;
  bool fbIsDataSet = false;
  std::vector<TokenInfoObj> fvTokens;
  double fNumber = 0.0;
  int fInteger = 0;
  std::vector<double> fvNumbers;
  std::string fString;
  std::string fValueText;
  int fRootCount = -1;
  std::vector<VarListTerm> fvTerms;
  std::unique_ptr<ParamObj> fpQualifier;
  std::vector<std::unique_ptr<ParamObj>> fvAlternatives;
};

// One variable of a VarList value.
struct VarListItem {
  VexaVarName fName;
  VexaVarName fRangeEnd;                 // set for "fName TO fRangeEnd"
  std::unique_ptr<ParamObj> fpQualifier; // the parenthesised value after it, if any
  MessageLocation fWhere;

  bool IsRange() const { return !fRangeEnd.empty(); }
};
