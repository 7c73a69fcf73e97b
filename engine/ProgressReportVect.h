// A progress report that stores its values by key, in three small tables
// (integers, doubles, vectors of doubles). Keys are few, so lookups scan the
// table; setting a key that exists overwrites it without allocating (a vector
// value reuses its capacity), so a report can be refilled on every iteration.
#pragma once

#include <string>
#include <utility>

#include "engine/ProgressReport.h"

namespace QVR {

class ProgressReportVect : public ProgressReport {
 public:
  int32_t GetIntValue(std::string_view key) const override;
  double GetDoubleValue(std::string_view key) const override;
  const std::vector<double>* GetVectorValue(std::string_view key) const override;

  void SetIntValue(std::string_view key, int32_t value);
  void SetDoubleValue(std::string_view key, double value);
  void SetVectorValue(std::string_view key, const std::vector<double>& value);

 private:
  std::vector<std::pair<std::string, int32_t>> fvIntValues;
  std::vector<std::pair<std::string, double>> fvDoubleValues;
  std::vector<std::pair<std::string, std::vector<double>>> fvVectorValues;
};

} // namespace QVR
