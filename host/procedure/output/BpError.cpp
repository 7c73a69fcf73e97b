/*
 * Sends composite messages to a sink at one level, resolving text through the catalogue at show
 * time.
 */
#include "host/procedure/output/BpError.h"

#include "host/procedure/output/BpProcedure.h"

BpError::BpError(const BpProcedure& procedure, MessageLevel level)
    : fSink(procedure.GetMessages()), fpCatalogue(procedure.GetCatalogue()), fLevel(level) {}

MessageLevel BpError::LevelOf(int hostLevel) {
  if (hostLevel >= 3) return MessageLevel::Error;
  // Levels below 2, including negative ones, are notes.
  if (hostLevel == 2) return MessageLevel::Warning;
  return MessageLevel::Note;
}

void BpError::Show(const BpComposite& message) const { fSink.Message(fLevel, message.Text(fpCatalogue)); }
