// The declaration of one keyword (or of an unnamed value) of a command.
//
// A descriptor has a name (kept in upper case; empty for a subcommand's
// leading value), a value kind (GrammarCodes.h) and, depending on the kind:
// - addStringValue: the words of a Word value, the plain alternatives of an
//   Alternatives value, and the words a Number or Integer value also accepts
//   (SCALE = MLE or a number);
// - addQualifDesc: the alternatives of an Alternatives value that take a
//   parenthesised value (NEGBIN(number)), and the keywords that may follow the
//   numbers of an Initial value; each is a descriptor whose name is the word
//   and whose kind, bounds and words describe the value inside the
//   parentheses. Its block option says whether the parentheses are required
//   (Parenthesized, also the meaning of the default Equals) or may be left out
//   (OptionalParenthesized);
// - setLowerBoundary / setUpperBoundary: bounds of a number, of each number of
//   a list, or of the count of a root name, inclusive or exclusive;
// - setBlockOption: how the value is written after the keyword (after '=', or
//   in parentheses directly after it, required or optional);
// - setMainDesc / setQualifDesc / setQualifOption: a Qualified value is a main
//   value followed by a parenthesised qualifier (1E-4(RELATIVE)); for a
//   VarList, setQualifDesc lets each variable carry a parenthesised value
//   (CONTROL = x1(MEAN) x2(2.5)); setQualifOption says whether it is required.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/procedure/parser/GrammarCodes.h"

struct ParamBoundary {
  double fValue = 0.0;
  BoundaryOption fOption = BoundaryOption::Inclusive;

  bool AdmitsAsLower(double x) const { return fOption == BoundaryOption::Inclusive ? x >= fValue : x > fValue; }
  bool AdmitsAsUpper(double x) const { return fOption == BoundaryOption::Inclusive ? x <= fValue : x < fValue; }
};

class ParamDescriptor {
 public:
  ParamDescriptor(std::string name, ValueKind kind);

  void addStringValue(std::string word);
  void addQualifDesc(ParamDescriptor alternative);
  void setLowerBoundary(double bound, BoundaryOption option);
  void setUpperBoundary(double bound, BoundaryOption option);
  void setBlockOption(BlockOption option) { fBlockOption = option; }
  void setMainDesc(ParamDescriptor main);
  void setQualifDesc(ParamDescriptor qualifier);
  void setQualifOption(QualifOption option) { fQualifOption = option; }

  const std::string& getName() const { return fName; }
  ValueKind getKind() const { return fKind; }
  const std::vector<std::string>& getStringValues() const { return fvStringValues; }
  const std::vector<ParamDescriptor>& getQualifDescs() const { return fvQualifDescs; }
  const std::optional<ParamBoundary>& getLowerBoundary() const { return fLower; }
  const std::optional<ParamBoundary>& getUpperBoundary() const { return fUpper; }
  BlockOption getBlockOption() const { return fBlockOption; }
  const ParamDescriptor* getMainDesc() const { return fpMain.get(); }
  const ParamDescriptor* getQualifDesc() const { return fpQualif.get(); }
  QualifOption getQualifOption() const { return fQualifOption; }

  // Both the words of addStringValue and the names of addQualifDesc, in the
  // order declared (words first): the choices of an Alternatives value.
  std::vector<std::string> AlternativeNames() const;

 private:
  std::string fName;
  ValueKind fKind;
  std::vector<std::string> fvStringValues;
  std::vector<ParamDescriptor> fvQualifDescs;
  std::optional<ParamBoundary> fLower;
  std::optional<ParamBoundary> fUpper;
  BlockOption fBlockOption = BlockOption::Equals;
  // Sub-descriptors are immutable once set, so copies of a descriptor may share them.
  std::shared_ptr<const ParamDescriptor> fpMain;
  std::shared_ptr<const ParamDescriptor> fpQualif;
  QualifOption fQualifOption = QualifOption::Optional;
};
