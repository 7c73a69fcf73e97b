// A progress report: what a long computation tells its listeners about where
// it stands, read by key. Reports carry integers, doubles and vectors of
// doubles; a key the report does not know reads -1, the missing value or null.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace QVR {

class ProgressReport {
 public:
  virtual ~ProgressReport() = default;
  // -1 for an unknown key.
  virtual int32_t GetIntValue(std::string_view key) const = 0;
  // The missing value for an unknown key.
  virtual double GetDoubleValue(std::string_view key) const = 0;
  // Null for an unknown key; valid until the report changes.
  virtual const std::vector<double>* GetVectorValue(std::string_view key) const = 0;
};

} // namespace QVR
