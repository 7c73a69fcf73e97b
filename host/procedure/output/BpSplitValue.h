// One split variable and its value in the current split group, as shown above
// a table and in split-file messages: the variable's name and the value's
// label (or the value itself when it has no label).
#pragma once

#include <string>
#include <vector>

#include "host/procedure/data/OBS.h"
#include "host/procedure/output/TextFormat.h"

class VEXA_Variable;

struct BpSplitValue {
  std::string fVariable;
  std::string fValue;

  static BpSplitValue Of(const VEXA_Variable& variable, const OBS& value);
  bool operator==(const BpSplitValue&) const = default;
};

// The split values as the list argument of a "[%1 = %2:,^1 = ^2:]" construct.
TextArgument SplitListArgument(const std::vector<BpSplitValue>& split);
