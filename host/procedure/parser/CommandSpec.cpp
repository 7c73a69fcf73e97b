/*
 * Answers queries over the subcommands of a parsed command, each by a linear scan of the list in
 * the order written. The leading specification is told apart only by its kind. It is left out of
 * every lookup by name and out of the named count.
 */
#include "host/procedure/parser/CommandSpec.h"

#include "host/procedure/parser/ParserStrings.h"

const SubComObj* CommandSpec::getSubComObj(int i) const {
  // The range is checked before the cast to size_t, so a negative index returns nullptr instead of
  // wrapping to a huge index.
  if (i < 0 || i >= getSubComListSize()) return nullptr;
  return fvSubComs[static_cast<std::size_t>(i)].get();
}

const SubComObj* CommandSpec::findSubComObj(std::string_view name) const {
  for (const auto& s : fvSubComs) {
    if (s->getKind() != SubComKind::Leading && AreStringsEqualCase(s->getSubComExtName(), name)) return s.get();
  }
  return nullptr;
}

std::vector<const SubComObj*> CommandSpec::findSubComObjs(std::string_view name) const {
  std::vector<const SubComObj*> out;
  for (const auto& s : fvSubComs) {
    // A repeated subcommand gives one entry per occurrence, and findSubComObj returns only the
    // first of them.
    if (s->getKind() != SubComKind::Leading && AreStringsEqualCase(s->getSubComExtName(), name)) {
      out.push_back(s.get());
    }
  }
  return out;
}

const SubComObj* CommandSpec::getLeadingSubCom() const {
  for (const auto& s : fvSubComs) {
    if (s->getKind() == SubComKind::Leading) return s.get();
  }
  return nullptr;
}

int CommandSpec::getNamedSubComCount() const {
  int n = 0;
  for (const auto& s : fvSubComs) n += (s->getKind() != SubComKind::Leading) ? 1 : 0;
  return n;
}
