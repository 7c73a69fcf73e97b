// The declaration of a whole command: its name, the title of the procedure
// it runs, and its subcommands (at most one of kind Leading). A procedure
// derives from it or fills one, declares the grammar once, and hands it to a
// UniversalParser.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "host/procedure/parser/SubComDescriptor.h"

class CommandDescriptor {
 public:
  CommandDescriptor(std::string commandName, std::string procedureTitle);
  virtual ~CommandDescriptor() = default;

  void addSubComDesc(SubComDescriptor subcom);

  const std::string& getCommandName() const { return fCommandName; }
  const std::string& getProcedureTitle() const { return fProcedureTitle; }
  const std::vector<SubComDescriptor>& getSubComDescs() const { return fvSubComs; }
  // The subcommand of kind Leading, or nullptr when none is declared.
  const SubComDescriptor* getLeadingDesc() const;
  // The named subcommand with exactly this name (case ignored), or nullptr.
  const SubComDescriptor* findSubComDesc(std::string_view name) const;

 private:
  std::string fCommandName;
  std::string fProcedureTitle;
  std::vector<SubComDescriptor> fvSubComs;
};
