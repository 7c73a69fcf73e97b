// One parsed subcommand: its declared name (upper case, empty for the
// leading specification), its kind, its leading unnamed value (if any) and
// its keywords in the order written.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/procedure/parser/GrammarCodes.h"
#include "host/procedure/output/MessageLocation.h"
#include "host/procedure/parser/ParamObj.h"

class SubComObj {
 public:
  SubComObj(std::string name, SubComKind kind, MessageLocation where)
      : fName(std::move(name)), fKind(kind), fWhere(where) {}

  const std::string& getSubComExtName() const { return fName; }
  SubComKind getKind() const { return fKind; }
  MessageLocation Where() const { return fWhere; }

  int getParamListSize() const { return static_cast<int>(fvParams.size()); }
  // The i-th keyword written (nullptr out of range).
  const ParamObj* getParamObj(int i) const;
  // The keyword with this declared name (case ignored), or nullptr when it was not written.
  const ParamObj* getParamObj(std::string_view name) const;
  // The leading unnamed value, or nullptr when none was written.
  const ParamObj* exportParamObj() const { return fpExport.get(); }

 private:
  friend class UniversalParser;

  std::string fName;
  SubComKind fKind;
  MessageLocation fWhere;
  std::unique_ptr<ParamObj> fpExport;
  std::vector<std::unique_ptr<ParamObj>> fvParams;
};
