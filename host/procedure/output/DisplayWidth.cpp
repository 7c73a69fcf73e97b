#include "host/procedure/output/DisplayWidth.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "host/procedure/output/DisplayWidthTable.h"

namespace {

bool InRanges(std::span<const display_width::CodePointRange> ranges, char32_t c) {
  const auto it = std::upper_bound(ranges.begin(), ranges.end(), c,
                                   [](char32_t v, const display_width::CodePointRange& r) { return v < r.fFirst; });
  return it != ranges.begin() && c <= std::prev(it)->fLast;
}

// The code point that starts at text[i] and its length in bytes; a byte that
// does not start a well-formed sequence is one "character" of its own.
std::pair<char32_t, std::size_t> Decode(std::string_view text, std::size_t i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(i);
  std::size_t length = 0;
  char32_t c = 0;
  if (lead < 0x80) return {lead, 1};
  if ((lead & 0xE0) == 0xC0) {
    length = 2;
    c = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3;
    c = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4;
    c = lead & 0x07;
  } else {
    return {0xFFFD, 1};
  }
  if (i + length > text.size()) return {0xFFFD, 1};
  for (std::size_t k = 1; k < length; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return {0xFFFD, 1};
    c = (c << 6) | (byte(i + k) & 0x3F);
  }
  return {c, length};
}

} // namespace

int CodePointDisplayWidth(char32_t codePoint) {
  if (codePoint < 0x300) return 1; // Latin-1 and the Latin extensions: the common case, no search
  if (InRanges(display_width::ZeroRanges(), codePoint)) return 0;
  if (InRanges(display_width::WideRanges(), codePoint)) return 2;
  return 1;
}

int TextDisplayWidth(std::string_view text) {
  int n = 0;
  for (std::size_t i = 0; i < text.size();) {
    const auto [c, length] = Decode(text, i);
    n += CodePointDisplayWidth(c);
    i += length;
  }
  return n;
}
