// One data value of the active data set: a number (possibly the
// system-missing value) or a string. Strings compare with trailing blanks
// ignored, as fixed-width string values are padded; numbers compare exactly.
// Ordering puts every number before every string.
#pragma once

#include <string>
#include <string_view>

#include "host/math/MCMV.h"

class OBS {
 public:
  OBS() = default; // the numeric system-missing value
  static OBS Numeric(double value);
  static OBS String(std::string_view value);

  bool IsString() const { return fbString; }
  bool IsSystemMissing() const { return !fbString && MCMV::IsMissing(fNumber); }
  double GetNumber() const { return fNumber; }
  const std::string& GetString() const { return fString; }

  bool operator==(const OBS& other) const;
  bool operator<(const OBS& other) const;

  // The value as shown to a user: "2.5", "North"; empty for system-missing.
  std::string ToString() const;

 private:
  bool fbString = false;
  double fNumber = MCMV::gMissingValue;
  std::string fString;
};
