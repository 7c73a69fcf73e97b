// The grammar of the KORVEL command as it is declared to the host parser:
// the leading variable specification, then MODEL, CRITERIA, REPEATED, any
// number of EMMEANS, MISSING, PRINT, SAVE and OUTFILE. Bounds declared here
// are checked by the parser; the rules between keywords are the procedure's
// own (KVLCommandDescriptor and the interpreters of each subcommand).
#pragma once

#include "host/procedure/parser/CommandDescriptor.h"
#include "host/procedure/parser/ParamDescriptor.h"

namespace KVLGrammar {

inline constexpr const char* kCommandName = "KORVEL";
inline constexpr const char* kProcedureTitle = "Generalized Linear Models";

// Declares every subcommand of the command to `command`.
void Declare(CommandDescriptor& command);

// The descriptor with which CRITERIA INITIAL is read again once the
// procedure knows whether it is needed: a number list, optionally followed
// by NEGBIN(k) with k >= 0, or a quoted file.
ParamDescriptor InitialDescriptor();

} // namespace KVLGrammar
