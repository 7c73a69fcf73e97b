/*
 * Builds the parameter-to-compact lookup (−1 where absent) and flags identity only when the
 * positions are exactly 0, 1, …, paramSize − 1.
 */
#include "engine/passes/QVRCompactSet.h"

#include <cstddef>
#include <utility>

void QVRCompactSet::Build(std::vector<int32_t> positions, int32_t paramSize) {
  fvPositions = std::move(positions);
  fvCompact.assign(static_cast<std::size_t>(paramSize), -1);
  fbIdentity = static_cast<int32_t>(fvPositions.size()) == paramSize;
  for (std::size_t i = 0; i < fvPositions.size(); ++i) {
    fvCompact[fvPositions[i]] = static_cast<int32_t>(i);
    fbIdentity = fbIdentity && fvPositions[i] == static_cast<int32_t>(i);
  }
}
