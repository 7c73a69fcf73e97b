// The run's view of the host's message stream: passes every message on and
// keeps the host's error flag, which the driver tests between stages (a
// message of error level issued during the run sets it).
#pragma once

#include "host/procedure/output/MessageSink.h"

class KVLDriverMessageGate final : public IMessageSink {
 public:
  explicit KVLDriverMessageGate(IMessageSink& host) : fHost(host) {}
  void Message(MessageLevel level, std::string_view text) override {
    if (level == MessageLevel::Error) ++fNErrors;
    fHost.Message(level, text);
  }
  bool HasError() const { return fNErrors > 0; }
  int GetErrorCount() const { return fNErrors; }

 private:
  IMessageSink& fHost;
  int fNErrors = 0;
};
