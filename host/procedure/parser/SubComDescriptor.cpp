/*
 * Holds the declaration of one subcommand: its name is upper-cased at construction, and its
 * keywords are kept in declaration order. Lookup by name is linear and ignores case.
 */
#include "host/procedure/parser/SubComDescriptor.h"

#include "host/procedure/parser/ParserStrings.h"

SubComDescriptor::SubComDescriptor(std::string name, SubComKind kind) : fName(GetUpperString(name)), fKind(kind) {}

void SubComDescriptor::addParamDesc(ParamDescriptor param) { fvParams.push_back(std::move(param)); }

void SubComDescriptor::setExportParamDesc(ParamDescriptor param) { fExport = std::move(param); }

const ParamDescriptor* SubComDescriptor::findParamDesc(std::string_view name) const {
  for (const ParamDescriptor& p : fvParams) {
    if (AreStringsEqualCase(p.getName(), name)) return &p;
  }
  return nullptr;
}

// Position i of the result is the name of getParamDescs()[i]; the parser uses a match index into
// this list to fetch the keyword's descriptor.
std::vector<std::string> SubComDescriptor::KeywordNames() const {
  std::vector<std::string> names;
  names.reserve(fvParams.size());
  for (const ParamDescriptor& p : fvParams) names.push_back(p.getName());
  return names;
}
