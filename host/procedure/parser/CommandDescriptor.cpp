/*
 * Keeps a command's declared grammar and looks its subcommands up by scanning the declared list in
 * order. The Leading subcommand is found by its kind, and named ones by case-insensitive name.
 */
#include "host/procedure/parser/CommandDescriptor.h"

#include "host/procedure/parser/ParserStrings.h"

CommandDescriptor::CommandDescriptor(std::string commandName, std::string procedureTitle)
    : fCommandName(GetUpperString(commandName)), fProcedureTitle(std::move(procedureTitle)) {}

void CommandDescriptor::addSubComDesc(SubComDescriptor subcom) { fvSubComs.push_back(std::move(subcom)); }

const SubComDescriptor* CommandDescriptor::getLeadingDesc() const {
  for (const SubComDescriptor& s : fvSubComs) {
    if (s.getKind() == SubComKind::Leading) return &s;
  }
  return nullptr;
}

const SubComDescriptor* CommandDescriptor::findSubComDesc(std::string_view name) const {
  for (const SubComDescriptor& s : fvSubComs) {
    // The Leading subcommand is skipped even when its name matches, so it can only be reached
    // through getLeadingDesc.
    if (s.getKind() != SubComKind::Leading && AreStringsEqualCase(s.getName(), name)) return &s;
  }
  return nullptr;
}
