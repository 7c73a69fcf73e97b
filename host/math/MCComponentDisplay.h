// Developer trace of labelled values. A display object writes to a stream
// given by the host and is off (writes nothing) until the host gives it one;
// whoever displays holds the object or a pointer to it, so there is no
// global switch. Each value is one line "label: value"; a missing double
// shows as "sysmis"; DisplayStart/DisplayEnd frame a class's members with
// "<name> display start" and "<name> display end".
#pragma once

#include <cstdint>
#include <ostream>
#include <span>
#include <string_view>
#include <vector>

#include "host/math/MCBitSet.h"
#include "host/math/MCRectMatrix.h"
#include "host/math/MCSymMatrix.h"

namespace MCComponentDisplay {

class DisplayContext {
 public:
  DisplayContext() = default;
  // Writes to `out` (not owned; must outlive the context); null means off.
  explicit DisplayContext(std::ostream* out) : fpOut(out) {}

  void SetStream(std::ostream* out) { fpOut = out; }
  bool IsOn() const { return fpOut != nullptr; }

  void DisplayStart(std::string_view className) const;
  void DisplayEnd(std::string_view className) const;
  void DisplayText(std::string_view text) const;
  void DisplayB(std::string_view label, bool value) const;
  void DisplayI(std::string_view label, std::int64_t value) const;
  // Full precision (the shortest text that reads back as the same double).
  void DisplayD(std::string_view label, double value) const;
  // Fixed notation with the given number of decimals.
  void DisplayDF(std::string_view label, double value, int decimals = 6) const;
  void DisplayS(std::string_view label, std::string_view value) const;
  void DisplayIV(std::string_view label, std::span<const int> values) const;
  void DisplayDV(std::string_view label, std::span<const double> values) const;
  // The members of a set, as positions.
  void DisplayBS(std::string_view label, const MCBitSet& set) const;
  // A matrix, one line per row after the label line.
  void DisplaySM(std::string_view label, const MCSymMatrix& matrix) const;
  void DisplayRM(std::string_view label, const MCRectMatrix& matrix) const;

 private:
  std::ostream* fpOut = nullptr;
};

} // namespace MCComponentDisplay
