// The English texts that the host ships for the procedures it knows: pairs of
// key and full text, read by FacSTDictionary when it is made.
#pragma once

#include <span>
#include <string_view>

struct FacSTEntry {
  std::string_view fKey;
  std::string_view fText;
};

// Entries of the KORVEL procedure (generalized linear models).
std::span<const FacSTEntry> KorvelEnglishTexts();
