// The value labels of one variable: data value -> label, ordered by value.
#pragma once

#include <map>
#include <string>

#include "host/procedure/data/OBS.h"

class VEXA_ValueLabelMap {
 public:
  // Sets the label of a value, replacing an earlier one.
  void AddPair(const OBS& value, std::string label) { fLabels[value] = std::move(label); }
  // The label of a value, or nullptr when it has none.
  const std::string* GetLabel(const OBS& value) const {
    const auto it = fLabels.find(value);
    return it == fLabels.end() ? nullptr : &it->second;
  }
  void Reset() { fLabels.clear(); }
  int Size() const { return static_cast<int>(fLabels.size()); }
  const std::map<OBS, std::string>& Pairs() const { return fLabels; }

 private:
  std::map<OBS, std::string> fLabels;
};
