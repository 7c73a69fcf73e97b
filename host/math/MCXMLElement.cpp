/*
 * Builds the in-memory element tree: factory creation, adoption of children, attribute storage
 * where a repeated name replaces the old value, and the text conversions that every stored name,
 * value and text passes through. CleanText walks the input one sequence at a time through
 * Utf8Length, so both the validity check and the character filter see whole code points.
 */
#include "host/math/MCXMLElement.h"

#include <charconv>
#include <cmath>

namespace MCCommonXML {

std::unique_ptr<XMLElement> XMLElement::Create(std::string_view name) {
  // The constructor is private, so the factory calls new itself instead of std::make_unique.
  return std::unique_ptr<XMLElement>(new XMLElement(name));
}

XMLElement* XMLElement::AddChild(std::string_view name) { return AddChild(Create(name)); }

XMLElement* XMLElement::AddChild(std::unique_ptr<XMLElement> child) {
  // A null child is not added, and null is returned.
  if (!child) return nullptr;
  fvChildren.push_back(std::move(child));
  // Children are held through unique_ptr, so the returned pointer stays valid as the vector grows,
  // for as long as the parent holds it.
  return fvChildren.back().get();
}

void XMLElement::AddAttribute(std::string_view name, std::string_view value) {
  std::string key = CleanText(name);
  std::string text = CleanText(value);
  // The lookup uses the cleaned key, so a replaced value keeps the attribute's first position.
  for (auto& attribute : fvAttributes) {
    if (attribute.first == key) {
      attribute.second = std::move(text);
      return;
    }
  }
  fvAttributes.emplace_back(std::move(key), std::move(text));
}

void XMLElement::AddAttribute(std::string_view name, double value) {
  AddAttribute(name, std::string_view(FormatDouble(value)));
}

void XMLElement::AddAttribute(std::string_view name, int value) {
  AddAttribute(name, std::string_view(std::to_string(value)));
}

void XMLElement::SetText(std::string_view text) { fText = CleanText(text); }

const std::string* XMLElement::FindAttribute(std::string_view name) const {
  for (const auto& attribute : fvAttributes) {
    // The given name is compared as it is against the stored, cleaned names.
    if (attribute.first == name) return &attribute.second;
  }
  return nullptr;
}

std::string XMLElement::FormatDouble(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "INF" : "-INF";
  char buffer[32];
  // to_chars with no format argument gives the shortest form that reads back as the same double,
  // and that fits well within 32 characters.
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

namespace {

// Length of the valid UTF-8 sequence starting at s[i], or 0 when invalid
// (overlong forms, surrogates and code points above U+10FFFF included).
std::size_t Utf8Length(std::string_view s, std::size_t i, char32_t& code) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char b0 = byte(i);
  std::size_t n = 0;
  char32_t min = 0;
  if (b0 < 0x80) {
    code = b0;
    return 1;
  } else if ((b0 & 0xE0) == 0xC0) {
    // For the bytes C3 A9 this sets n = 2 and code = 0x03. The loop then gives (0x03 << 6) | 0x29
    // = 0xE9, which passes the check against min = 0x80.
    n = 2, code = b0 & 0x1F, min = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    n = 3, code = b0 & 0x0F, min = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    n = 4, code = b0 & 0x07, min = 0x10000;
  } else {
    return 0;
  }
  if (i + n > s.size()) return 0;
  for (std::size_t k = 1; k < n; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
    code = (code << 6) | (byte(i + k) & 0x3F);
  }
  // Overlong forms fail the min test: C0 80 decodes to 0, which is below 0x80.
  if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  return n;
}

} // namespace

std::string XMLElement::CleanText(std::string_view text) {
  std::string clean;
  clean.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    char32_t code = 0;
    const std::size_t n = Utf8Length(text, i, code);
    if (n == 0) {
      clean += "\xEF\xBF\xBD";  // U+FFFD replacement character
      // Only the one bad byte is skipped, so each byte after it is tested again as a possible lead
      // byte.
      ++i;
      continue;
    }
    const bool forbidden = (code < 0x20 && code != '\t' && code != '\n' && code != '\r') ||
                           code == 0xFFFE || code == 0xFFFF;
    if (!forbidden) clean.append(text.substr(i, n));
    i += n;
  }
  return clean;
}

} // namespace MCCommonXML
