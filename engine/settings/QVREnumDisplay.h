// Developer display of an enumeration value: "label: code = display text".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/settings/QVREnumText.h"
#include "host/math/MCComponentDisplay.h"

namespace QVR {

template <typename Enum>
void DisplayEnum(const MCComponentDisplay::DisplayContext& display, std::string_view label,
                 Enum value) {
  if (!display.IsOn()) return;
  std::string text = std::to_string(static_cast<int32_t>(value));
  text += " = ";
  text += DisplayText(value);
  display.DisplayS(label, text);
}

} // namespace QVR
