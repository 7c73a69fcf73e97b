/*
 * Holds one dictionary variable and guards each change to it: setters check the value against the
 * variable's type and width first, so a refused call changes nothing. Renames and identity numbers
 * go through the owning data source when one is set.
 */
#include "host/procedure/data/VEXA_Variable.h"

#include "host/procedure/data/VEXA_DataSource.h"

VEXA_Variable::VEXA_Variable(VexaVarName name, VEXA_VarType type, int stringWidth)
    : fName(std::move(name)),
      fType(type),
      fStringWidth(type == VEXA_VarType::String ? stringWidth : 0),
      fLevel(type == VEXA_VarType::String ? VEXA_MeasurementLevel::Nominal : VEXA_MeasurementLevel::Scale) {
  if (type == VEXA_VarType::String) fPrint = VEXA_Format{VEXA_FormatType::A, stringWidth, 0};
  fWrite = fPrint;
}

// Numeric takes only F; string takes A at least as wide as the variable, so a 10-byte string
// accepts A12 but refuses A8.
bool VEXA_Variable::FitsFormat(const VEXA_Format& format) const {
  if (!format.IsValid()) return false;
  if (fType == VEXA_VarType::Numeric) return format.fType == VEXA_FormatType::F;
  return format.fType == VEXA_FormatType::A && format.fWidth >= fStringWidth;
}

bool VEXA_Variable::SetName(const VexaVarName& name) {
  if (!VexaVarName::IsValidName(name.str())) return false;
  // The owner is asked while the old name still stands; if it refuses, the name stays.
  if (fpOwner != nullptr && !fpOwner->Rename(*this, name)) return false;
  fName = name;
  return true;
}

bool VEXA_Variable::SetFormat(const VEXA_Format& format) {
  if (!FitsFormat(format)) return false;
  fPrint = format;
  return true;
}

bool VEXA_Variable::SetWriteFormat(const VEXA_Format& format) {
  if (!FitsFormat(format)) return false;
  fWrite = format;
  return true;
}

bool VEXA_Variable::SetValueLabels(const VEXA_ValueLabelMap& labels) {
  for (const auto& [value, label] : labels.Pairs()) {
    if (!FitsType(value)) return false;
  }
  fValueLabels = labels;
  return true;
}

bool VEXA_Variable::SetMissingValues(const VEXA_MissingValues& missing) {
  for (const OBS& value : missing.GetDiscrete()) {
    if (!FitsType(value) || value.IsSystemMissing()) return false;
  }
  if (missing.GetRange() && fType == VEXA_VarType::String) return false;
  fMissing = missing;
  return true;
}

void VEXA_Variable::NewID() {
  // Without an owner the identity number is left unchanged.
  if (fpOwner != nullptr) fID = fpOwner->NextID();
}
