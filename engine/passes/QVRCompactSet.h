#pragma once

#include <cstdint>
#include <vector>

// The accumulated positions of a pass (parameter positions, increasing) and
// the compact index of each parameter (−1 when it is not accumulated).
class QVRCompactSet {
 public:
  void Build(std::vector<int32_t> positions, int32_t paramSize);
  int32_t Size() const { return static_cast<int32_t>(fvPositions.size()); }
  const std::vector<int32_t>& GetPositions() const { return fvPositions; }
  int32_t GetCompact(int32_t param) const { return fvCompact[param]; }
  // Every parameter accumulated, each at its own position.
  bool IsIdentity() const { return fbIdentity; }

 private:
  bool fbIdentity = false;
  std::vector<int32_t> fvPositions;
  std::vector<int32_t> fvCompact;
};
