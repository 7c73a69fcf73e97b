// The KORVEL command as the procedure declares it to the host parser, and its
// parse: the host parser reads the tokens against the grammar, then the
// subcommands are interpreted in a fixed order into the specification record
// (leading variables, MODEL, distribution and link completion, CRITERIA,
// REPEATED, each EMMEANS, MISSING, PRINT, SAVE, OUTFILE), the defaults that
// depend on the whole command are applied and the named files are checked.
// The first error ends the parse; every message goes through the descriptor's
// ParserMessage to the host's message sink.
#pragma once

#include "frontend/driver/KVLHostContext.h"
#include "frontend/command/KVLValidSpecs.h"
#include "host/procedure/parser/CommandDescriptor.h"
#include "host/procedure/output/MessageSink.h"
#include "host/procedure/parser/ParamDescriptor.h"
#include "host/procedure/parser/ParserMessage.h"
#include "host/procedure/output/TextCatalogue.h"
#include "host/procedure/data/VEXA_DataSource.h"
#include "host/procedure/parser/VEXA_TokenSequence.h"

class KVLCommandDescriptor : public CommandDescriptor {
 public:
  // The token sequence, the record to fill, the data source and the sink
  // must outlive the descriptor.
  KVLCommandDescriptor(const VEXA_TokenSequence& tokens, KVLValidSpecs& specs, const VEXA_DataSource& data,
                       KVLHostContext host, IMessageSink& sink, const ITextCatalogue* catalogue = nullptr);

  // True when the command is acceptable; the record is then complete.
  bool Parse();

  ParserMessage& Messages() { return fMessages; }

 private:
  const VEXA_TokenSequence& fTokens;
  KVLValidSpecs& fSpecs;
  const VEXA_DataSource& fData;
  const KVLHostContext fHost;
  ParserMessage fMessages;
  const ParamDescriptor fInitialDesc;
};
