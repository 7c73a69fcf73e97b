/*
 * Builds the two kinds of data value, compares them and shows them, trimming trailing spaces from
 * strings at each comparison and display rather than when a value is stored.
 */
#include "host/procedure/data/OBS.h"

#include "host/procedure/parser/ParserStrings.h"

namespace {

std::string_view TrimRight(std::string_view s) {
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

} // namespace

OBS OBS::Numeric(double value) {
  OBS o;
  o.fNumber = value;
  return o;
}

OBS OBS::String(std::string_view value) {
  OBS o;
  o.fbString = true;
  o.fNumber = 0.0;
  o.fString = std::string(value);
  return o;
}

bool OBS::operator==(const OBS& other) const {
  if (fbString != other.fbString) return false;
  return fbString ? TrimRight(fString) == TrimRight(other.fString) : fNumber == other.fNumber;
}

bool OBS::operator<(const OBS& other) const {
  // For values of different kinds, the number is the lesser one, so numbers sort before strings.
  if (fbString != other.fbString) return !fbString;
  return fbString ? TrimRight(fString) < TrimRight(other.fString) : fNumber < other.fNumber;
}

std::string OBS::ToString() const {
  if (fbString) return std::string(TrimRight(fString));
  // A system-missing value shows as empty text rather than as a number.
  if (MCMV::IsMissing(fNumber)) return std::string();
  return NumberToString(fNumber);
}
