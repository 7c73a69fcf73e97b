/*
 * Turns each parser or procedure diagnostic into one finished line for the message sink. Every
 * public method funnels into Issue, which does five things in turn: it translates the English key
 * through the optional catalogue, fills the "^n" placeholders by SubstituteArguments, appends the
 * command-text position and a closing period, counts errors and warnings, and hands the text to
 * the sink. The canned methods only choose a key and arrange its arguments. Most of them name the
 * command through fCommandName and the subcommand through Place. Because fCommandName and the
 * catalogue are read when a message is issued, SetCommandName and SetCatalogue must come before
 * the messages they should affect.
 */
#include "host/procedure/parser/ParserMessage.h"

#include <fmt/format.h>

#include "host/procedure/parser/ParserStrings.h"

// The sink is held by reference and must outlive this object; the catalogue may be null, in which
// case keys are shown untranslated.
ParserMessage::ParserMessage(IMessageSink& sink, const ITextCatalogue* catalogue)
    : fSink(sink), fpCatalogue(catalogue) {}

std::string ParserMessage::GetTranslatedText(std::string_view key) const {
  // The key doubles as the English text, so with no catalogue the key itself, placeholders
  // included, becomes the message; with one, whatever LookUp returns goes through the same
  // substitution.
  return fpCatalogue != nullptr ? fpCatalogue->LookUp(key) : std::string(key);
}

// Scans once from left to right and never rescans what it appended: with args {"x", "^1"}, the
// text "^2 then ^1" gives "^1 then x". Only a '^' followed by a digit 1 to 5 is a placeholder, so
// "^6", "^a" and a lone '^' at the end are copied unchanged.
std::string ParserMessage::SubstituteArguments(std::string_view text, std::span<const std::string_view> args) {
  std::string out;
  // The output is usually about as long as the text, so this reserves that much up front; longer
  // arguments just grow the string.
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // Checking i + 1 against the size first keeps a '^' in the last position from reading past the
    // end of the text.
    if (c == '^' && i + 1 < text.size() && text[i + 1] >= '1' && text[i + 1] <= '5') {
      // Maps '1' to index 0 and '5' to index 4; a placeholder beyond the supplied arguments, such
      // as "^3" with only two of them, is dropped and leaves nothing behind.
      const std::size_t k = static_cast<std::size_t>(text[i + 1] - '1');
      if (k < args.size()) out.append(args[k]);
      // Skips the digit so it is not copied after the substituted argument.
      ++i;
    } else {
      out.push_back(c);
    }
  }
  return out;
}

void ParserMessage::Issue(MessageLevel level, std::string_view key, std::initializer_list<std::string_view> args,
                          MessageLocation where, bool sentence) {
  // The span views the initializer list in place; its string_views, some pointing into temporaries
  // built by the caller such as Place results, stay valid until this call returns.
  std::string text = SubstituteArguments(GetTranslatedText(key), std::span(args.begin(), args.size()));
  // The suffix depends only on where.IsKnown(); the line and column are printed as stored in the
  // location.
  if (where.IsKnown()) text += fmt::format(" (line {}, column {})", where.fLine, where.fColumn);
  if (sentence) text += '.';
  if (level == MessageLevel::Error) ++fNErrors;
  if (level == MessageLevel::Warning) ++fNWarnings;
  fSink.Message(level, text);
}

// Reads fCommandName at call time, so a name set later changes later messages. An empty subcommand
// name selects the leading-specification wording used throughout the canned messages.
std::string ParserMessage::Place(std::string_view subcom) const {
  if (subcom.empty()) return fmt::format("the leading specification of command {}", fCommandName);
  return fmt::format("subcommand {} of command {}", subcom, fCommandName);
}

// ---- Generic messages ----

void ParserMessage::GenericError(std::string_view key, std::string_view a1, std::string_view a2,
                                 std::string_view a3, std::string_view a4, std::string_view a5) {
  // All five arguments are always passed, empty when defaulted, so unused placeholders in the key
  // vanish. sentence is false here, so no period is added and the key must supply any ending it
  // needs.
  Issue(MessageLevel::Error, key, {a1, a2, a3, a4, a5}, {}, false);
}
void ParserMessage::GenericWarning(std::string_view key, std::string_view a1, std::string_view a2,
                                   std::string_view a3, std::string_view a4, std::string_view a5) {
  Issue(MessageLevel::Warning, key, {a1, a2, a3, a4, a5}, {}, false);
}
void ParserMessage::GenericNote(std::string_view key, std::string_view a1, std::string_view a2,
                                std::string_view a3, std::string_view a4, std::string_view a5) {
  Issue(MessageLevel::Note, key, {a1, a2, a3, a4, a5}, {}, false);
}
// Same as the unlocated overloads but with a position suffix; there is no located variant for
// notes.
void ParserMessage::GenericError(MessageLocation where, std::string_view key, std::string_view a1,
                                 std::string_view a2, std::string_view a3, std::string_view a4,
                                 std::string_view a5) {
  Issue(MessageLevel::Error, key, {a1, a2, a3, a4, a5}, where, false);
}
void ParserMessage::GenericWarning(MessageLocation where, std::string_view key, std::string_view a1,
                                   std::string_view a2, std::string_view a3, std::string_view a4,
                                   std::string_view a5) {
  Issue(MessageLevel::Warning, key, {a1, a2, a3, a4, a5}, where, false);
}

// ---- Canned messages ----

void ParserMessage::AbsentDepValue(std::string_view varName, std::string_view value) {
  // Passes no location, so the text gets no position suffix; the command name fills ^3.
  Issue(MessageLevel::Error,
        "The reference category ^2 of the dependent variable ^1 does not occur in the data (command ^3)",
        {varName, value, fCommandName}, {}, true);
}

void ParserMessage::AbsentDepValueSplits(std::string_view varName, std::string_view value,
                                         std::string_view split) {
  // The split-group description fills ^3 as given, which moves the command name to ^4.
  Issue(MessageLevel::Error,
        "The reference category ^2 of the dependent variable ^1 does not occur in the data of the split "
        "group ^3 (command ^4)",
        {varName, value, split, fCommandName}, {}, true);
}

void ParserMessage::FileTwoSubCom(std::string_view label1, std::string_view label2, std::string_view file) {
  // Both labels and the file are shown as given; nothing here compares them or checks that they
  // match.
  Issue(MessageLevel::Error, "^1 and ^2 both name the file ^3; command ^4 needs a different file for each",
        {label1, label2, file, fCommandName}, {}, true);
}

void ParserMessage::IgnoredParam(std::string_view param, std::string_view subcom) {
  // Place returns a new string; the view taken from it lives until Issue returns, since both are
  // in the same full expression. This is a warning, so only the warning count rises.
  Issue(MessageLevel::Warning, "Keyword ^1 in ^2 does not apply to this model and is ignored",
        {param, Place(subcom)}, {}, true);
}

void ParserMessage::IgnoredParamOtherParamValue(std::string_view param, std::string_view otherParam,
                                                std::string_view otherValue, std::string_view subcom) {
  // Arguments follow the key's numbering, not their order in the sentence: Place(subcom) is ^4 but
  // is named second, giving for example "Keyword X in subcommand S of command C is ignored because
  // Y = Z".
  Issue(MessageLevel::Warning, "Keyword ^1 in ^4 is ignored because ^2 = ^3",
        {param, otherParam, otherValue, Place(subcom)}, {}, true);
}

void ParserMessage::IgnoredParamOtherSubcom(std::string_view param, std::string_view subcom,
                                            std::string_view otherSubcom) {
  Issue(MessageLevel::Warning, "Keyword ^1 in ^2 is ignored because subcommand ^3 is given",
        {param, Place(subcom), otherSubcom}, {}, true);
}

void ParserMessage::InvalidParamValue(std::string_view param, std::string_view subcom, std::string_view value,
                                      MessageLocation where) {
  // An empty value selects the shorter key instead of leaving a blank where the value would be.
  if (value.empty()) {
    Issue(MessageLevel::Error, "Invalid value for keyword ^1 in ^2", {param, Place(subcom)}, where, true);
  } else {
    Issue(MessageLevel::Error, "Invalid value ^1 for keyword ^2 in ^3", {value, param, Place(subcom)}, where,
          true);
  }
}

void ParserMessage::InvalidParamVarName(std::string_view varName, std::string_view param,
                                        std::string_view subcom, MessageLocation where) {
  Issue(MessageLevel::Error, "Variable ^1 cannot be used for keyword ^2 in ^3", {varName, param, Place(subcom)},
        where, true);
}

void ParserMessage::InvalidVarName(std::string_view name, MessageLocation where) {
  Issue(MessageLevel::Error, "^1 is not a variable of the active data set (command ^2)", {name, fCommandName},
        where, true);
}

void ParserMessage::NoSubCom() {
  Issue(MessageLevel::Error, "Command ^1 has no subcommand; at least one subcommand is required",
        {fCommandName}, {}, true);
}

void ParserMessage::NoTableRequested() {
  // A warning rather than an error, so it raises only the warning count.
  Issue(MessageLevel::Warning, "Command ^1 requests no output table", {fCommandName}, {}, true);
}

void ParserMessage::ParamExclAnyOther(std::string_view param, std::string_view subcom) {
  Issue(MessageLevel::Error, "Keyword ^1 in ^2 cannot be combined with any other keyword",
        {param, Place(subcom)}, {}, true);
}

void ParserMessage::ParamExclusive(std::string_view param1, std::string_view param2, std::string_view subcom) {
  Issue(MessageLevel::Error, "Keywords ^1 and ^2 in ^3 exclude each other; give only one of them",
        {param1, param2, Place(subcom)}, {}, true);
}

void ParserMessage::ParamLessOtherParam(std::string_view limitParam, std::string_view param,
                                        std::string_view subcom) {
  // limitParam is ^1 but is named last in the sentence, so ParamLessOtherParam("MAX", "MIN", s)
  // reads "The value of keyword MIN must not exceed the value of keyword MAX in ...".
  Issue(MessageLevel::Error, "The value of keyword ^2 must not exceed the value of keyword ^1 in ^3",
        {limitParam, param, Place(subcom)}, {}, true);
}

void ParserMessage::ParamNeedInteger(std::string_view param, std::string_view subcom, std::string_view value,
                                     MessageLocation where) {
  // Same split as InvalidParamValue: an empty value leaves out the "not ^3" part entirely.
  if (value.empty()) {
    Issue(MessageLevel::Error, "Keyword ^1 in ^2 needs an integer", {param, Place(subcom)}, where, true);
  } else {
    Issue(MessageLevel::Error, "Keyword ^1 in ^2 needs an integer, not ^3", {param, Place(subcom), value},
          where, true);
  }
}

void ParserMessage::ParamNeedNumberList(std::string_view param, std::string_view subcom, std::string_view value,
                                        MessageLocation where) {
  if (value.empty()) {
    Issue(MessageLevel::Error, "Keyword ^1 in ^2 needs a list of numbers", {param, Place(subcom)}, where, true);
  } else {
    Issue(MessageLevel::Error, "Keyword ^1 in ^2 needs a list of numbers; ^3 is not a number",
          {param, Place(subcom), value}, where, true);
  }
}

void ParserMessage::ParamNeedParamInSubCom(std::string_view param, std::string_view neededParam,
                                           std::string_view subcom) {
  Issue(MessageLevel::Error, "Keyword ^1 in ^3 needs keyword ^2 in the same subcommand",
        {param, neededParam, Place(subcom)}, {}, true);
}

void ParserMessage::ParamValueBreakBdry(std::string_view param, std::string_view subcom, std::string_view value,
                                        double bound, BoundaryOption option, bool isLower,
                                        MessageLocation where) {
  // Any option other than Inclusive is treated as exclusive. isLower true with Inclusive gives
  // "greater than or equal to", and isLower false with an exclusive bound gives "less than".
  const bool inclusive = option == BoundaryOption::Inclusive;
  const std::string_view relation = isLower ? (inclusive ? "greater than or equal to" : "greater than")
                                            : (inclusive ? "less than or equal to" : "less than");
  // The bound is turned into text here because Issue takes only string arguments; its formatting
  // is whatever NumberToString produces.
  const std::string boundText = NumberToString(bound);
  Issue(MessageLevel::Error, "The value ^1 of keyword ^2 in ^3 is out of range: it must be ^4 ^5",
        {value, param, Place(subcom), relation, boundText}, where, true);
}

void ParserMessage::ParamValueRepeat(std::string_view param, std::string_view subcom, std::string_view value,
                                     MessageLocation where) {
  Issue(MessageLevel::Error, "The value ^1 is given more than once for keyword ^2 in ^3",
        {value, param, Place(subcom)}, where, true);
}

void ParserMessage::VarListBadQualOption(std::string_view qualifier, std::string_view value,
                                         MessageLocation where) {
  Issue(MessageLevel::Error, "Invalid value ^2 for the variable-list qualifier ^1 (command ^3)",
        {qualifier, value, fCommandName}, where, true);
}

void ParserMessage::VarListBadQualOptionSplits(std::string_view qualifier, std::string_view value,
                                               MessageLocation where) {
  Issue(MessageLevel::Error, "^1 = ^2 cannot be used while split files are in effect (command ^3)",
        {qualifier, value, fCommandName}, where, true);
}

void ParserMessage::VariableBadQualOption(std::string_view varName, std::string_view qualifier,
                                          std::string_view value, MessageLocation where) {
  Issue(MessageLevel::Error, "Invalid value ^3 for qualifier ^2 of variable ^1 (command ^4)",
        {varName, qualifier, value, fCommandName}, where, true);
}

void ParserMessage::VariableTwoVarList(std::string_view varName, std::string_view subcom, MessageLocation where) {
  Issue(MessageLevel::Error, "The variable name ^1 is used more than once in ^2", {varName, Place(subcom)},
        where, true);
}

void ParserMessage::WrongValueType(std::string_view param, std::string_view subcom, std::string_view value,
                                   std::string_view expected, MessageLocation where) {
  // An empty expected picks the key without ^4. In both keys an empty value is replaced by the
  // word "given", so the sentence reads "The value given of keyword ...".
  if (expected.empty()) {
    Issue(MessageLevel::Error, "The value ^1 of keyword ^2 in ^3 has the wrong type",
          {value.empty() ? std::string_view("given") : value, param, Place(subcom)}, where, true);
  } else {
    Issue(MessageLevel::Error, "The value ^1 of keyword ^2 in ^3 has the wrong type: ^4 is expected",
          {value.empty() ? std::string_view("given") : value, param, Place(subcom), expected}, where, true);
  }
}

// ---- Tokenizer, parser and variable checks ----

void ParserMessage::EmptyCommand() {
  // fCommandName fills ^1; with no command name set, the sentence ends with an empty name.
  Issue(MessageLevel::Error, "The command is empty; it must begin with ^1", {fCommandName}, {}, true);
}

void ParserMessage::CommandNameExpected(std::string_view found, MessageLocation where) {
  Issue(MessageLevel::Error, "The command must begin with ^1, not ^2", {fCommandName, found}, where, true);
}

void ParserMessage::UnexpectedCharacter(std::string_view found, MessageLocation where) {
  Issue(MessageLevel::Error, "Unexpected character ^1 in command ^2", {found, fCommandName}, where, true);
}

void ParserMessage::UnterminatedLiteral(MessageLocation where) {
  // The key has no position placeholder; Issue appends the position from where.
  Issue(MessageLevel::Error,
        "The quoted text starting here is not closed before the end of the line (command ^1)", {fCommandName},
        where, true);
}

void ParserMessage::InvalidEncoding(MessageLocation where) {
  Issue(MessageLevel::Error, "The text of command ^1 is not valid UTF-8 here", {fCommandName}, where, true);
}

void ParserMessage::InvalidNumber(std::string_view text, MessageLocation where) {
  Issue(MessageLevel::Error, "^1 is not a valid number (command ^2)", {text, fCommandName}, where, true);
}

void ParserMessage::NumberOutOfRange(std::string_view text, MessageLocation where) {
  Issue(MessageLevel::Error, "The number ^1 is too large (command ^2)", {text, fCommandName}, where, true);
}

void ParserMessage::TextAfterTerminator(std::string_view found, MessageLocation where) {
  Issue(MessageLevel::Error, "Unexpected ^1 after the period that ends command ^2", {found, fCommandName}, where,
        true);
}

void ParserMessage::SubComNameExpected(std::string_view found, MessageLocation where) {
  Issue(MessageLevel::Error, "A '/' must be followed by a subcommand name of command ^1, not ^2",
        {fCommandName, found}, where, true);
}

void ParserMessage::UnknownSubCom(std::string_view name, std::string_view validList, MessageLocation where) {
  Issue(MessageLevel::Error, "Unknown subcommand ^1 of command ^2; the subcommands are ^3",
        {name, fCommandName, validList}, where, true);
}

void ParserMessage::SubComRepeated(std::string_view name, MessageLocation where) {
  Issue(MessageLevel::Error, "Subcommand ^1 may be given only once in command ^2", {name, fCommandName}, where,
        true);
}

void ParserMessage::SubComEmpty(std::string_view name, MessageLocation where) {
  Issue(MessageLevel::Error, "Subcommand ^1 of command ^2 is empty; it needs at least one keyword",
        {name, fCommandName}, where, true);
}

void ParserMessage::UnexpectedInLeadingSpec(std::string_view found, MessageLocation where) {
  Issue(MessageLevel::Error, "Unexpected ^1 after the command name ^2; subcommands begin with '/'",
        {found, fCommandName}, where, true);
}

void ParserMessage::AmbiguousAbbreviation(std::string_view word, std::string_view candidates,
                                          std::string_view subcom, MessageLocation where) {
  // An empty subcom names the command directly instead of using Place's leading-specification
  // wording. Both branches yield a std::string temporary, which lives until Issue returns.
  Issue(MessageLevel::Error, "The abbreviation ^1 in ^3 is ambiguous: it may mean ^2",
        {word, candidates, subcom.empty() ? std::string("command " + fCommandName) : Place(subcom)}, where, true);
}

void ParserMessage::UnknownKeyword(std::string_view word, std::string_view subcom, std::string_view validList,
                                   MessageLocation where) {
  // validList is inserted as given; this method neither builds nor formats the list of keywords.
  Issue(MessageLevel::Error, "Unknown keyword ^1 in ^2; the keywords are ^3", {word, Place(subcom), validList},
        where, true);
}

void ParserMessage::UnknownValueWord(std::string_view word, std::string_view param, std::string_view subcom,
                                     std::string_view validList, MessageLocation where) {
  Issue(MessageLevel::Error, "Invalid value ^1 for keyword ^2 in ^3; the values are ^4",
        {word, param, Place(subcom), validList}, where, true);
}

void ParserMessage::KeywordExpected(std::string_view found, std::string_view subcom, MessageLocation where) {
  // ^2 comes before ^1 in the sentence, so found is the first argument but is shown last.
  Issue(MessageLevel::Error, "A keyword is expected in ^2, not ^1", {found, Place(subcom)}, where, true);
}

void ParserMessage::KeywordRepeated(std::string_view param, std::string_view subcom, MessageLocation where) {
  Issue(MessageLevel::Error, "Keyword ^1 is given more than once in ^2", {param, Place(subcom)}, where, true);
}

void ParserMessage::MissingEquals(std::string_view param, std::string_view subcom, MessageLocation where) {
  Issue(MessageLevel::Error, "Keyword ^1 in ^2 must be followed by '=' and its value", {param, Place(subcom)},
        where, true);
}

void ParserMessage::MissingParenthesis(std::string_view param, std::string_view subcom, MessageLocation where) {
  Issue(MessageLevel::Error, "Keyword ^1 in ^2 needs its value in parentheses",
        {param, Place(subcom)}, where, true);
}

void ParserMessage::MissingValue(std::string_view param, std::string_view subcom, MessageLocation where) {
  Issue(MessageLevel::Error, "Keyword ^1 in ^2 needs a value", {param, Place(subcom)}, where, true);
}

void ParserMessage::ValueNotAllowed(std::string_view param, std::string_view subcom, MessageLocation where) {
  Issue(MessageLevel::Error, "Keyword ^1 in ^2 takes no value", {param, Place(subcom)}, where, true);
}

void ParserMessage::UnexpectedAfterValue(std::string_view found, std::string_view param, std::string_view subcom,
                                         MessageLocation where) {
  Issue(MessageLevel::Error, "Unexpected ^1 after the value of keyword ^2 in ^3", {found, param, Place(subcom)},
        where, true);
}

void ParserMessage::UnclosedParenthesis(std::string_view subcom, MessageLocation where) {
  Issue(MessageLevel::Error, "Unbalanced parentheses in ^1: the parenthesis opened here is never closed",
        {Place(subcom)}, where, true);
}

void ParserMessage::UnmatchedCloseParenthesis(std::string_view subcom, MessageLocation where) {
  Issue(MessageLevel::Error, "Unbalanced parentheses in ^1: this closing parenthesis has no opening one",
        {Place(subcom)}, where, true);
}

void ParserMessage::VariableNameExpected(std::string_view found, std::string_view param, std::string_view subcom,
                                         MessageLocation where) {
  Issue(MessageLevel::Error, "Keyword ^2 in ^3 needs a variable name, not ^1", {found, param, Place(subcom)},
        where, true);
}

void ParserMessage::InvalidNewVarName(std::string_view name, std::string_view param, std::string_view subcom,
                                      MessageLocation where) {
  Issue(MessageLevel::Error, "^1 is not a valid name for a new variable (keyword ^2 in ^3)",
        {name, param, Place(subcom)}, where, true);
}

void ParserMessage::VariableExists(std::string_view name, std::string_view param, std::string_view subcom,
                                   MessageLocation where) {
  Issue(MessageLevel::Error, "A variable named ^1 already exists; keyword ^2 in ^3 needs a new variable name",
        {name, param, Place(subcom)}, where, true);
}

void ParserMessage::VariableNotNumeric(std::string_view varName, std::string_view role, MessageLocation where) {
  Issue(MessageLevel::Error, "Variable ^1 must be numeric to be used as ^2 (command ^3)",
        {varName, role, fCommandName}, where, true);
}

void ParserMessage::VariableRoleConflict(std::string_view varName, std::string_view role,
                                         std::string_view otherRole, MessageLocation where) {
  Issue(MessageLevel::Error, "Variable ^1 cannot be used as ^2 because it is already used as ^3 (command ^4)",
        {varName, role, otherRole, fCommandName}, where, true);
}

void ParserMessage::InvalidVarRange(std::string_view first, std::string_view last, MessageLocation where) {
  // ^2 occurs twice in the key and each occurrence is replaced: first "C" and last "A" give
  // "Invalid variable range C TO A: A comes before C ...".
  Issue(MessageLevel::Error,
        "Invalid variable range ^1 TO ^2: ^2 comes before ^1 in the active data set (command ^3)",
        {first, last, fCommandName}, where, true);
}

void ParserMessage::InvalidCatValue(std::string_view value, std::string_view varName, MessageLocation where) {
  Issue(MessageLevel::Error, "^1 is not a valid value of variable ^2 (command ^3)", {value, varName, fCommandName},
        where, true);
}

void ParserMessage::BadQualifierSyntax(std::string_view found, MessageLocation where) {
  Issue(MessageLevel::Error,
        "A variable-list qualifier must be written as NAME = value; unexpected ^1 (command ^2)",
        {found, fCommandName}, where, true);
}

void ParserMessage::QualifierRequired(std::string_view after, std::string_view param, std::string_view subcom,
                                      MessageLocation where) {
  Issue(MessageLevel::Error, "A qualifier in parentheses must follow ^1 in keyword ^2 of ^3",
        {after, param, Place(subcom)}, where, true);
}

void ParserMessage::VarListNameExpected(std::string_view found, std::string_view role, MessageLocation where) {
  Issue(MessageLevel::Error, "A variable name is expected for ^2, not ^1 (command ^3)", {found, role, fCommandName},
        where, true);
}

void ParserMessage::RegrListSyntax(std::string_view found, MessageLocation where) {
  Issue(MessageLevel::Error,
        "Unexpected ^1 in the variable specification of command ^2, which has the form: dependent BY factors "
        "WITH covariates",
        {found, fCommandName}, where, true);
}

// Reports a fault in a command's grammar declaration rather than in the user's text, so it carries
// no position.
void ParserMessage::GrammarError(std::string_view detail) {
  Issue(MessageLevel::Error, "Internal error in the grammar of command ^1: ^2", {fCommandName, detail}, {}, true);
}
