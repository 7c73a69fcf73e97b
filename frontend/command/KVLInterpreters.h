// The interpreters of the parts of the KORVEL command, one per subcommand,
// called in the fixed order of KVLCommandDescriptor::Parse. Each reads its
// parsed subcommand into the specification record of the parse state, checks
// the rules between its keywords and the choices made before it, and returns
// false after reporting an error; a warning is reported and the keyword it
// concerns is not applied.
#pragma once

#include "frontend/command/KVLParseState.h"
#include "host/procedure/parser/SubComObj.h"

namespace KVLInterpret {

// The leading specification: dependent (or events OF trials), factors and
// covariates, with the host's SPLIT FILE and WEIGHT variables registered.
bool VarSpec(const SubComObj& leading, KVLParseState& state);
// MODEL: the effect list and the keywords.
bool Model(const SubComObj& model, KVLParseState& state);
// Completes distribution and link and checks their combination (always runs).
bool DistributionAndLink(KVLParseState& state);
bool Criteria(const SubComObj& criteria, KVLParseState& state);
// CRITERIA INITIAL, read by CRITERIA without REPEATED and by REPEATED otherwise.
bool Initial(const ParamObj& initial, KVLParseState& state);
bool Repeated(const SubComObj& repeated, KVLParseState& state);
// One EMMEANS subcommand, appended to the state's requests.
bool Emmeans(const SubComObj& emmeans, KVLParseState& state);
bool Missing(const SubComObj& missing, KVLParseState& state);
bool Print(const SubComObj& print, KVLParseState& state);
bool Save(const SubComObj& save, KVLParseState& state);
bool Outfile(const SubComObj& outfile, KVLParseState& state);
// The scale and print defaults, after all subcommands.
void ApplyDefaults(KVLParseState& state);
// The files of INITIAL and OUTFILE must be pairwise different.
bool CheckFileClash(KVLParseState& state);

} // namespace KVLInterpret
