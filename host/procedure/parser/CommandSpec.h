// A parsed command: its subcommands in the order written, the leading
// specification (if written) first with an empty name.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/procedure/parser/SubComObj.h"

class CommandSpec {
 public:
  const std::string& getCommandName() const { return fCommandName; }
  int getSubComListSize() const { return static_cast<int>(fvSubComs.size()); }
  // The i-th subcommand written (nullptr out of range).
  const SubComObj* getSubComObj(int i) const;
  // The first subcommand with this declared name (case ignored), or nullptr.
  const SubComObj* findSubComObj(std::string_view name) const;
  // Every subcommand with this name, in the order written (a repeatable subcommand).
  std::vector<const SubComObj*> findSubComObjs(std::string_view name) const;
  // The leading specification, or nullptr when nothing stood before the first '/'.
  const SubComObj* getLeadingSubCom() const;
  // The number of named subcommands (the leading specification not counted).
  int getNamedSubComCount() const;

  void Clear() {
    fvSubComs.clear();
    fCommandName.clear();
  }

 private:
  friend class UniversalParser;

  std::string fCommandName;
  std::vector<std::unique_ptr<SubComObj>> fvSubComs;
};
