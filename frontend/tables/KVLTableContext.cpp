/*
 * Gives the tables shared access to the specs, settings, labels and parameter list that the
 * context holds by reference.
 */
#include "frontend/tables/KVLTableContext.h"

#include "engine/settings/QVRSettings.h"
#include "frontend/tables/KVLTableLabels.h"
#include "frontend/tables/KVLTableModelNote.h"
#include "frontend/command/KVLValidSpecs.h"
#include "host/procedure/output/BpDimension.h"

bool KVLTableContext::Prints(KVLPrintOption option) const { return fSpecs.IsPrint(option); }

bool KVLTableContext::IsMultinomial() const {
  return fSettings.GetDistType() == QVR::DistributionType::OrdinalMultinomial;
}

BpAnnotation KVLTableContext::ModelNote() const { return KVLTableModelNote::Make(fSettings, fLabels); }

BpAnnotation KVLTableContext::ModelNoteRedundant() const {
  return KVLTableModelNote::MakeRedundant(fSettings, fLabels);
}

// `parameter` must be a valid index into fvParameters; no bounds check is made here.
BpString KVLTableContext::ParameterLabel(int parameter) const {
  return KVLTableLabels::ParameterLabel(fvParameters[static_cast<size_t>(parameter)], fSettings, fLabels);
}

std::vector<BpCategory*> KVLTableContext::AddParameters(BpGroup& parent,
                                                         const std::function<bool(int)>& include) const {
  // Sized to all parameters so callers index by parameter number; the skipped entries stay null.
  std::vector<BpCategory*> categories(fvParameters.size(), nullptr);
  BpGroup* thresholds = nullptr;
  BpGroup* parameters = nullptr;
  for (int i = 0; i < GetNParameters(); ++i) {
    if (!include(i)) continue;
    const bool isThreshold = fvParameters[static_cast<size_t>(i)].IsThreshold();
    // A reference to whichever pointer applies, so the group made here is reused for later
    // parameters of the same kind; groups appear in the order of their first included parameter.
    BpGroup*& group = isThreshold ? thresholds : parameters;
    if (group == nullptr) group = &parent.Group(isThreshold ? "Threshold" : "Parameter");
    categories[static_cast<size_t>(i)] = &group->Category(ParameterLabel(i));
  }
  return categories;
}
