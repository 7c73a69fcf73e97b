// Parts of a command that this build of korvel cannot carry out yet, said
// plainly before any data are read instead of being skipped in silence:
//
//   SAVE                           no casewise scores: no variable is made
//   OUTFILE COVB, CORB             no matrix file writer: no file is written
//   OUTFILE MODEL, PARAMETER       no PMML export: no file is written
//   CRITERIA INITIAL = 'file'      no initial-values reader: the fit starts
//                                  from its own initial values
//
// Each entry goes once its part of the system exists.
#pragma once

#include "frontend/KVLValidSpecs.h"
#include "host/procedure/ParserMessage.h"

// Issues a warning for each unavailable part the command asks for, or an
// error for one without which it cannot run; false after an error.
bool CheckAvailability(KVLValidSpecs& specs, ParserMessage& messages);
