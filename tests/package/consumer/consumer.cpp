// Runs one KORVEL command through the installed library: a Poisson model of a
// small data file, the output document as JSON on standard output.
#include <iostream>

#include "frontend/KORVEL.h"
#include "host/procedure/data/DataSetFile.h"
#include "host/procedure/output/FacSTDictionary.h"
#include "host/procedure/output/MessageStream.h"
#include "host/procedure/output/OutputDocument.h"
#include "host/procedure/output/OutputRenderer.h"
#include "host/procedure/parser/CommandTokenizer.h"
#include "host/procedure/parser/ParserMessage.h"

int main(int argc, char** argv) {
  // Exactly two arguments are needed, the data path and the command text; anything else exits with
  // 2.
  if (argc != 3) {
    std::cerr << "usage: consumer DATA.csv 'KORVEL ...'\n";
    return 2;
  }
  auto data = ReadDataSetFile(argv[1], "", CsvOptions{});
  // A data file that cannot be read exits with 2, while a failed command exits with 1.
  if (!data.Ok()) {
    std::cerr << data.Error() << "\n";
    return 2;
  }
  FacSTDictionary catalogue;
  catalogue.SetProcedure("KORVEL");
  OutputDocument document(&catalogue);
  MessageStream messages;
  // Messages are attached to the document so that parser and procedure messages appear in the
  // rendered output.
  messages.Attach(document);

  KVLDriverHost host;
  // The host holds raw pointers, so the data set, document and message stream must outlive the
  // KORVEL call.
  host.fpData = data.Value().get();
  host.fpDocument = &document;
  host.fpMessages = &messages;
  host.fTempDir = "/tmp";
  ParserMessage lexical(messages, &catalogue);
  lexical.SetCommandName("KORVEL");
  VEXA_TokenSequence tokens;
  // A tokenizing failure returns 1 before anything is rendered, so no JSON is printed.
  if (!CommandTokenizer::Tokenize(argv[2], lexical, tokens)) return 1;
  const KVLRunOutcome outcome = KORVEL(tokens, host);
  // The document is rendered even when the run does not complete, so its messages reach standard
  // output.
  MakeOutputRenderer(OutputFormat::Json)->Render(document, std::cout);
  return outcome == KVLRunOutcome::Completed ? 0 : 1;
}
