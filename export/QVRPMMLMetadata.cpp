#include "export/QVRPMMLMetadata.h"

#include <utility>

void QVRPMMLMetadata::AddVariable(QVRPMMLVariable variable) {
  for (QVRPMMLVariable& known : fvVariables) {
    if (known.fIndex == variable.fIndex) {
      known = std::move(variable);
      return;
    }
  }
  fvVariables.push_back(std::move(variable));
}

// A returned pointer can be invalidated by a later AddVariable that appends, because the vector
// may reallocate.
const QVRPMMLVariable* QVRPMMLMetadata::FindVariable(int32_t index) const {
  for (const QVRPMMLVariable& variable : fvVariables) {
    if (variable.fIndex == index) return &variable;
  }
  return nullptr;
}

void QVRPMMLMetadata::SetApplication(std::string name, std::string version, std::string copyright) {
  fApplicationName = std::move(name);
  fApplicationVersion = std::move(version);
  fCopyright = std::move(copyright);
}
