// Parts of a command that this build of korvel cannot carry out yet, said
// plainly before any data are read instead of being skipped in silence:
//
//   REPEATED                       no repeated-measures component: an error,
//                                  the command does not run
//
// Each entry goes once its part of the system exists.
#pragma once

#include "frontend/KVLValidSpecs.h"
#include "host/procedure/ParserMessage.h"

// Issues a warning for each unavailable part the command asks for, or an
// error for one without which it cannot run; false after an error.
bool CheckAvailability(KVLValidSpecs& specs, ParserMessage& messages);
