// The KORVEL procedure's entry: runs one KORVEL command over the host's active
// data set, from the parse through the data passes and the fit of each split
// group to the output tables, the files and the saved variables. Every
// message goes to the host's message stream; nothing is thrown.
#pragma once

#include "frontend/driver/KVLDriverHost.h"
#include "host/procedure/parser/VEXA_TokenSequence.h"

// How the run ended, for the host's exit status.
enum class KVLRunOutcome {
  Completed,  // every step ran; warnings may have been issued
  Refused,    // the command was refused (syntax or specification error); nothing ran
  Failed,     // an error ended the run or a split group's work
  Cancelled,  // the user stopped the run
};

// `tokens` is the command, its name first.
KVLRunOutcome KORVEL(const VEXA_TokenSequence& tokens, KVLDriverHost& host);
