// A message assembled in parts: a key and its arguments, where an argument
// is a text or a list (the elements of a "[...]n" construct of the key).
//
//   BpComposite m("Type ^1 EF for ^2 has zero df in split [%1 = %2:,^1 = ^2:]3");
//   m.Add("III").Add("region*year").SplitList(split).Finish();
//   BpError(procedure, MessageLevel::Warning).Show(m);
//
// Outside a sublist Add appends a text argument; between Sublist and
// EndSublist each Add appends one element to the list argument (several
// fields for constructs such as "%1 = %2"). SplitList appends the split
// values as a list argument. Finish closes an open sublist and freezes the
// message; parts added after it are refused. A misuse (EndSublist without
// Sublist, Sublist inside a sublist, anything after Finish) is refused and
// remembered: IsWellFormed turns false, and the message still shows what it has.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "host/procedure/output/BpSplitValue.h"
#include "host/procedure/output/TextCatalogue.h"
#include "host/procedure/output/TextFormat.h"

class BpComposite {
 public:
  explicit BpComposite(std::string_view key) : fKey(key) {}

  BpComposite& Add(std::string_view text);
  // One element of several fields (inside a sublist); outside a sublist the
  // fields become one text argument each.
  BpComposite& Add(std::initializer_list<std::string_view> fields);
  BpComposite& Sublist();
  BpComposite& EndSublist();
  BpComposite& SplitList(const std::vector<BpSplitValue>& split);
  BpComposite& Finish();

  bool IsFinished() const { return fbFinished; }
  bool IsWellFormed() const { return fbWellFormed; }
  const std::string& GetKey() const { return fKey; }
  const std::vector<TextArgument>& GetArguments() const { return fvArgs; }

  // The finished text: the catalogue's text of the key with the arguments
  // (an open sublist counts as closed).
  std::string Text(const ITextCatalogue* catalogue) const;

 private:
  bool Accepting();
  void CloseSublist();

  std::string fKey;
  std::vector<TextArgument> fvArgs;
  std::vector<std::vector<std::string>> fvOpenList;
  bool fbInSublist = false;
  bool fbFinished = false;
  bool fbWellFormed = true;
};
