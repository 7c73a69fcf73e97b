// The host's message stream as the procedure sees it: every error, warning
// and note is a finished English sentence handed to a sink. The korvel
// program routes the sink to standard error and to the output document; tests
// collect the messages and read them back.
#pragma once

#include <string>
#include <string_view>
#include <vector>

enum class MessageLevel { Error, Warning, Note };

class IMessageSink {
 public:
  virtual ~IMessageSink() = default;
  // Receives one finished message. Called in the order the messages are issued.
  virtual void Message(MessageLevel level, std::string_view text) = 0;
};

// A sink that keeps every message in order (tests, and hosts that render the
// messages later together with the output).
class CollectingMessageSink final : public IMessageSink {
 public:
  struct Entry {
    MessageLevel fLevel;
    std::string fText;
  };

  void Message(MessageLevel level, std::string_view text) override {
    fvEntries.push_back(Entry{level, std::string(text)});
  }

  const std::vector<Entry>& Entries() const { return fvEntries; }
  int Count(MessageLevel level) const {
    int n = 0;
    for (const Entry& e : fvEntries) n += (e.fLevel == level) ? 1 : 0;
    return n;
  }
  void Clear() { fvEntries.clear(); }

 private:
  std::vector<Entry> fvEntries;
};
