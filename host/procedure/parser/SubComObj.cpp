/*
 * Looks up a subcommand's parsed keywords by written position or by name. The name lookup is
 * linear, ignores case and returns the first match.
 */
#include "host/procedure/parser/SubComObj.h"

#include "host/procedure/parser/ParserStrings.h"

const ParamObj* SubComObj::getParamObj(int i) const {
  // Negative or too-large indices give nullptr rather than reaching the vector.
  if (i < 0 || i >= getParamListSize()) return nullptr;
  return fvParams[static_cast<std::size_t>(i)].get();
}

const ParamObj* SubComObj::getParamObj(std::string_view name) const {
  for (const auto& p : fvParams) {
    if (AreStringsEqualCase(p->getParamName(), name)) return p.get();
  }
  return nullptr;
}
