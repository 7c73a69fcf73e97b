// Parts of a command that this build of korvel cannot carry out yet, said
// plainly before any data are read instead of being skipped in silence:
//
//   REPEATED                       no repeated-measures component: an error,
//                                  the command does not run
//   SAVE                           no casewise scores: no variable is made
//   OUTFILE COVB, CORB             no matrix file writer: no file is written
//   CRITERIA INITIAL = 'file'      no initial-values reader: the fit starts
//                                  from its own initial values
//   ANALYSISTYPE (LR)              no likelihood-ratio effect tests: no
//                                  Tests of Model Effects table
//   CRITERIA CITYPE = PROFILE      no profile-likelihood intervals: the
//                                  command falls back to Wald intervals,
//                                  so no table labels Wald limits as profile
//                                  limits
//
// Each entry goes once its part of the system exists.
#pragma once

#include "frontend/KVLValidSpecs.h"
#include "host/procedure/ParserMessage.h"

// Issues a warning for each unavailable part the command asks for, or an
// error for one without which it cannot run; false after an error. A part with
// a sound fallback (profile intervals) is switched to it in the specification
// and its settings.
bool CheckAvailability(KVLValidSpecs& specs, ParserMessage& messages);
