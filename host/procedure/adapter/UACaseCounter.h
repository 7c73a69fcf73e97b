// The host's case counter: how many records the procedure has read in its
// current data pass, shown by the host's progress display. The procedure
// advances it through CASCTR with the running count; CASCTR(-1) resets it
// (no pass running). Each report is passed on to the observer, if any.
#pragma once

#include <cstdint>
#include <functional>
#include <utility>

class UACaseCounter {
 public:
  using Observer = std::function<void(std::int64_t count)>;

  void SetObserver(Observer observer) { fObserver = std::move(observer); }

  // A count >= 0 is the number of records read so far; -1 resets. Other
  // negative values are ignored.
  void CASCTR(std::int64_t count) {
    if (count < -1) return;
    fCount = count < 0 ? 0 : count;
    fbActive = count >= 0;
    if (fObserver) fObserver(count);
  }

  std::int64_t GetCount() const { return fCount; }
  bool IsActive() const { return fbActive; }

 private:
  Observer fObserver;
  std::int64_t fCount = 0;
  bool fbActive = false;
};
