// Messages on a console stream (standard error in the program), one line
// each: "Error: ...", "Warning: ...", "Note: ...".
#pragma once

#include <ostream>

#include "host/procedure/output/MessageSink.h"

class ConsoleMessageSink final : public IMessageSink {
 public:
  explicit ConsoleMessageSink(std::ostream& out) : fOut(out) {}
  void Message(MessageLevel level, std::string_view text) override;

 private:
  std::ostream& fOut;
};
