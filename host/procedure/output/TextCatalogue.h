// Translation of message keys. Every message, label and title of the
// procedure is an English key; a catalogue turns the key into the text the
// user reads (here English only: a terse key may become a fuller sentence).
// Without a catalogue the key itself is the text.
#pragma once

#include <string>
#include <string_view>

class ITextCatalogue {
 public:
  virtual ~ITextCatalogue() = default;
  // The user's text for a key; a key the catalogue does not know is returned
  // unchanged.
  virtual std::string LookUp(std::string_view key) const = 0;
};
