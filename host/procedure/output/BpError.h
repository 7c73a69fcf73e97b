// Shows composite messages in the message stream at one level. The host's
// numeric levels are 3 for an error and 2 for a warning (anything lower is a
// note); LevelOf maps them.
#pragma once

#include "host/procedure/output/BpComposite.h"
#include "host/procedure/output/MessageSink.h"
#include "host/procedure/output/TextCatalogue.h"

class BpProcedure;

class BpError {
 public:
  // Messages to the procedure's message stream, translated by its document's catalogue.
  BpError(const BpProcedure& procedure, MessageLevel level);
  BpError(IMessageSink& sink, const ITextCatalogue* catalogue, MessageLevel level)
      : fSink(sink), fpCatalogue(catalogue), fLevel(level) {}

  static MessageLevel LevelOf(int hostLevel);

  MessageLevel GetLevel() const { return fLevel; }
  // Issues the message (finished or not) as one message of this level.
  void Show(const BpComposite& message) const;

 private:
  IMessageSink& fSink;
  const ITextCatalogue* fpCatalogue;
  MessageLevel fLevel;
};
