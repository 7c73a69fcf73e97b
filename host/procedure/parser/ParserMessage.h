// The message side of the command parser. Every message is an English key
// with placeholders "^1".."^5"; the key is translated through the catalogue
// (when one is set) and the placeholders are replaced by the arguments in one
// pass, so an argument that itself contains "^2" is shown as written. The
// finished sentence goes to the message sink as an error, warning or note.
//
// Canned messages name the command, the subcommand, the keyword and the
// offending value. Messages about a place in the command text end with
// "(line L, column C)". Subcommand arguments may be empty: the message then
// speaks of the command's leading specification.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "host/procedure/parser/GrammarCodes.h"
#include "host/procedure/output/MessageLocation.h"
#include "host/procedure/output/MessageSink.h"
#include "host/procedure/output/TextCatalogue.h"

class ParserMessage {
 public:
  explicit ParserMessage(IMessageSink& sink, const ITextCatalogue* catalogue = nullptr);

  void SetCommandName(std::string_view name) { fCommandName = name; }
  void SetProcedureTitle(std::string_view title) { fProcedureTitle = title; }
  void SetCatalogue(const ITextCatalogue* catalogue) { fpCatalogue = catalogue; }
  const std::string& GetCommandName() const { return fCommandName; }
  const std::string& GetProcedureTitle() const { return fProcedureTitle; }

  // The user's text for a key (the key itself without a catalogue).
  std::string GetTranslatedText(std::string_view key) const;

  // Replaces "^1".."^5" by args[0..4] in one left-to-right pass; a placeholder
  // without an argument becomes empty, any other '^' stays.
  static std::string SubstituteArguments(std::string_view text, std::span<const std::string_view> args);

  // The procedure's own messages: a key and up to five arguments.
  void GenericError(std::string_view key, std::string_view a1 = {}, std::string_view a2 = {},
                    std::string_view a3 = {}, std::string_view a4 = {}, std::string_view a5 = {});
  void GenericWarning(std::string_view key, std::string_view a1 = {}, std::string_view a2 = {},
                      std::string_view a3 = {}, std::string_view a4 = {}, std::string_view a5 = {});
  void GenericNote(std::string_view key, std::string_view a1 = {}, std::string_view a2 = {},
                   std::string_view a3 = {}, std::string_view a4 = {}, std::string_view a5 = {});
  // The same, naming the place in the command text.
  void GenericError(MessageLocation where, std::string_view key, std::string_view a1 = {},
                    std::string_view a2 = {}, std::string_view a3 = {}, std::string_view a4 = {},
                    std::string_view a5 = {});
  void GenericWarning(MessageLocation where, std::string_view key, std::string_view a1 = {},
                      std::string_view a2 = {}, std::string_view a3 = {}, std::string_view a4 = {},
                      std::string_view a5 = {});

  int GetErrorCount() const { return fNErrors; }
  int GetWarningCount() const { return fNWarnings; }

  // ---- Canned messages used by procedures (errors unless said otherwise) ----
  // The explicit reference category of the dependent does not occur in the data.
  void AbsentDepValue(std::string_view varName, std::string_view value);
  // The same within one split group; `split` reads like "region = North".
  void AbsentDepValueSplits(std::string_view varName, std::string_view value, std::string_view split);
  // Two subcommand keywords (labels such as "OUTFILE COVB") name the same file.
  void FileTwoSubCom(std::string_view label1, std::string_view label2, std::string_view file);
  // Warning: a keyword that does not apply to this model is ignored.
  void IgnoredParam(std::string_view param, std::string_view subcom);
  // Warning: a keyword is ignored because another keyword has a given value.
  void IgnoredParamOtherParamValue(std::string_view param, std::string_view otherParam,
                                   std::string_view otherValue, std::string_view subcom);
  // Warning: a keyword is ignored because another subcommand is present.
  void IgnoredParamOtherSubcom(std::string_view param, std::string_view subcom, std::string_view otherSubcom);
  void InvalidParamValue(std::string_view param, std::string_view subcom, std::string_view value = {},
                         MessageLocation where = {});
  void InvalidParamVarName(std::string_view varName, std::string_view param, std::string_view subcom,
                           MessageLocation where = {});
  // A token that should be a variable of the data set is not one.
  void InvalidVarName(std::string_view name, MessageLocation where = {});
  void NoSubCom();
  void NoTableRequested();
  void ParamExclAnyOther(std::string_view param, std::string_view subcom);
  void ParamExclusive(std::string_view param1, std::string_view param2, std::string_view subcom);
  // The value of `param` must not exceed the value of `limitParam`.
  void ParamLessOtherParam(std::string_view limitParam, std::string_view param, std::string_view subcom);
  void ParamNeedInteger(std::string_view param, std::string_view subcom, std::string_view value = {},
                        MessageLocation where = {});
  void ParamNeedNumberList(std::string_view param, std::string_view subcom, std::string_view value = {},
                           MessageLocation where = {});
  // `param` requires `neededParam` in the same subcommand.
  void ParamNeedParamInSubCom(std::string_view param, std::string_view neededParam, std::string_view subcom);
  // A value outside a declared bound; `isLower` tells which side was broken.
  void ParamValueBreakBdry(std::string_view param, std::string_view subcom, std::string_view value,
                           double bound, BoundaryOption option, bool isLower, MessageLocation where = {});
  void ParamValueRepeat(std::string_view param, std::string_view subcom, std::string_view value,
                        MessageLocation where = {});
  // A variable-list qualifier (e.g. ORDER) with a value it does not take.
  void VarListBadQualOption(std::string_view qualifier, std::string_view value, MessageLocation where = {});
  // A qualifier value that cannot be used while split files are in effect.
  void VarListBadQualOptionSplits(std::string_view qualifier, std::string_view value,
                                  MessageLocation where = {});
  void VariableBadQualOption(std::string_view varName, std::string_view qualifier, std::string_view value,
                             MessageLocation where = {});
  // A variable name given twice where each may appear once.
  void VariableTwoVarList(std::string_view varName, std::string_view subcom, MessageLocation where = {});
  // `expected` describes what the keyword takes ("a variable name or a number").
  void WrongValueType(std::string_view param, std::string_view subcom, std::string_view value = {},
                      std::string_view expected = {}, MessageLocation where = {});

  // ---- Messages of the tokenizer, the parser and the variable checks ----
  void EmptyCommand();
  void CommandNameExpected(std::string_view found, MessageLocation where);
  void UnexpectedCharacter(std::string_view found, MessageLocation where);
  void UnterminatedLiteral(MessageLocation where);
  void InvalidEncoding(MessageLocation where);
  void InvalidNumber(std::string_view text, MessageLocation where);
  void NumberOutOfRange(std::string_view text, MessageLocation where);
  void TextAfterTerminator(std::string_view found, MessageLocation where);
  void SubComNameExpected(std::string_view found, MessageLocation where);
  void UnknownSubCom(std::string_view name, std::string_view validList, MessageLocation where);
  void SubComRepeated(std::string_view name, MessageLocation where);
  void SubComEmpty(std::string_view name, MessageLocation where);
  void UnexpectedInLeadingSpec(std::string_view found, MessageLocation where);
  void AmbiguousAbbreviation(std::string_view word, std::string_view candidates, std::string_view subcom,
                             MessageLocation where);
  void UnknownKeyword(std::string_view word, std::string_view subcom, std::string_view validList,
                      MessageLocation where);
  void UnknownValueWord(std::string_view word, std::string_view param, std::string_view subcom,
                        std::string_view validList, MessageLocation where);
  void KeywordExpected(std::string_view found, std::string_view subcom, MessageLocation where);
  void KeywordRepeated(std::string_view param, std::string_view subcom, MessageLocation where);
  void MissingEquals(std::string_view param, std::string_view subcom, MessageLocation where);
  void MissingParenthesis(std::string_view param, std::string_view subcom, MessageLocation where);
  void MissingValue(std::string_view param, std::string_view subcom, MessageLocation where);
  void ValueNotAllowed(std::string_view param, std::string_view subcom, MessageLocation where);
  void UnexpectedAfterValue(std::string_view found, std::string_view param, std::string_view subcom,
                            MessageLocation where);
  void UnclosedParenthesis(std::string_view subcom, MessageLocation where);
  void UnmatchedCloseParenthesis(std::string_view subcom, MessageLocation where);
  void VariableNameExpected(std::string_view found, std::string_view param, std::string_view subcom,
                            MessageLocation where);
  void InvalidNewVarName(std::string_view name, std::string_view param, std::string_view subcom,
                         MessageLocation where);
  void VariableExists(std::string_view name, std::string_view param, std::string_view subcom,
                      MessageLocation where = {});
  void VariableNotNumeric(std::string_view varName, std::string_view role, MessageLocation where = {});
  void VariableRoleConflict(std::string_view varName, std::string_view role, std::string_view otherRole,
                            MessageLocation where = {});
  void InvalidVarRange(std::string_view first, std::string_view last, MessageLocation where = {});
  void InvalidCatValue(std::string_view value, std::string_view varName, MessageLocation where = {});
  void BadQualifierSyntax(std::string_view found, MessageLocation where);
  // A required parenthesised qualifier is missing after `after` (a value or a variable).
  void QualifierRequired(std::string_view after, std::string_view param, std::string_view subcom,
                         MessageLocation where);
  // A token that is no variable name where a variable of `role` is expected.
  void VarListNameExpected(std::string_view found, std::string_view role, MessageLocation where);
  // A misplaced BY, WITH or other token in "dependent BY factors WITH covariates".
  void RegrListSyntax(std::string_view found, MessageLocation where);
  void GrammarError(std::string_view detail);

  // "subcommand CRITERIA of command KORVEL", or "the leading specification of
  // command KORVEL" for an empty subcommand name.
  std::string Place(std::string_view subcom) const;

 private:
  void Issue(MessageLevel level, std::string_view key, std::initializer_list<std::string_view> args,
             MessageLocation where, bool sentence);

  IMessageSink& fSink;
  const ITextCatalogue* fpCatalogue = nullptr;
  std::string fCommandName;
  std::string fProcedureTitle;
  int fNErrors = 0;
  int fNWarnings = 0;
};
