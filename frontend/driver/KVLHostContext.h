// What the procedure reads from the host's current settings when the command
// is parsed: the SPLIT FILE variables and the WEIGHT variable (data-source
// indices) and whether the host can take a PMML model file in its current mode.
#pragma once

#include <vector>

struct KVLHostContext {
  std::vector<int> fvSplitVars;
  int fWeightVar = -1;  // -1: no WEIGHT
  bool fbCanExportPMML = true;
};
