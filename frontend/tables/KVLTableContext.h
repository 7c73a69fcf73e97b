// What every table of a fitted split group reads besides its own results:
// the command's specification record (PRINT flags, levels, exponentiation),
// the split's component settings (distribution, link, scale, effects, in
// record columns), the naming of the record columns and categories, and the
// component's parameter list (GetRegrParameters).
//
// The referenced objects must outlive the context; a context is made for one
// split group's tables and dropped after them.
#pragma once

#include <functional>
#include <vector>

#include "engine/design/QVRRegrParameter.h"
#include "frontend/command/KVLPrintOption.h"
#include "host/procedure/output/BpCellText.h"

namespace QVR {
class QVRSettings;
}
class KVLValidSpecs;
class KVLColumnLabels;
class BpGroup;
class BpCategory;

struct KVLTableContext {
  const KVLValidSpecs& fSpecs;
  const QVR::QVRSettings& fSettings;
  const KVLColumnLabels& fLabels;
  const std::vector<QVRRegrParameter>& fvParameters;

  bool Prints(KVLPrintOption option) const;
  bool IsMultinomial() const;
  int GetNParameters() const { return static_cast<int>(fvParameters.size()); }

  // The model description footnote, and its form for tables without the
  // redundant parameters.
  BpAnnotation ModelNote() const;
  BpAnnotation ModelNoteRedundant() const;
  BpString ParameterLabel(int parameter) const;

  // One category per parameter that `include` accepts, in parameter order,
  // under `parent`: thresholds in a group "Threshold", the other parameters
  // in a group "Parameter" (each group made when its first parameter comes).
  // The result has one entry per parameter, null for those left out.
  std::vector<BpCategory*> AddParameters(BpGroup& parent, const std::function<bool(int)>& include) const;
};
