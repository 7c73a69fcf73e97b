// The user-missing values of one variable: any number of discrete values,
// and for a numeric variable one closed range [low, high] (use -inf or +inf
// for an open end, "LOWEST THRU x"). The system-missing value is not a user-
// missing value: it is always missing and is tested separately.
#pragma once

#include <optional>
#include <utility>
#include <vector>

#include "host/procedure/data/OBS.h"

class VEXA_MissingValues {
 public:
  void AddDiscrete(const OBS& value) { fvDiscrete.push_back(value); }
  // A range needs low <= high; false (and nothing set) otherwise.
  bool SetRange(double low, double high);
  void ClearRange() { fRange.reset(); }
  void Reset() {
    fvDiscrete.clear();
    fRange.reset();
  }

  const std::vector<OBS>& GetDiscrete() const { return fvDiscrete; }
  const std::optional<std::pair<double, double>>& GetRange() const { return fRange; }
  bool IsEmpty() const { return fvDiscrete.empty() && !fRange; }

  bool IsUserMissing(const OBS& value) const;

 private:
  std::vector<OBS> fvDiscrete;
  std::optional<std::pair<double, double>> fRange;
};
