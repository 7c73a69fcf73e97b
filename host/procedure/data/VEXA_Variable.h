// One variable of the data dictionary: name, type (numeric, or string of a
// fixed width in bytes), print and write formats, label, value labels, user-
// missing values, measurement level and an identity number unique within its
// data source. Setters refuse (return false, changing nothing) a value that
// does not fit the variable: a format of the other type or a string format
// narrower than the variable, value labels or missing values of the other
// type, a missing-value range on a string variable, a name that is invalid or
// already taken in the data source.
#pragma once

#include <string>

#include "host/procedure/data/VEXA_Format.h"
#include "host/procedure/data/VEXA_MissingValues.h"
#include "host/procedure/data/VEXA_ValueLabelMap.h"
#include "host/procedure/data/VexaVarName.h"

enum class VEXA_VarType { Numeric, String };

enum class VEXA_MeasurementLevel { Unknown, Nominal, Ordinal, Scale };

class VEXA_DataSource;

class VEXA_Variable {
 public:
  // A numeric variable (format F8.2, level Scale) or a string variable of
  // `stringWidth` bytes (format A<width>, level Nominal).
  VEXA_Variable(VexaVarName name, VEXA_VarType type, int stringWidth = 0);

  VEXA_Variable(const VEXA_Variable&) = delete;
  VEXA_Variable& operator=(const VEXA_Variable&) = delete;

  const VexaVarName& GetName() const { return fName; }
  const std::string& GetLabel() const { return fLabel; }
  VEXA_VarType GetType() const { return fType; }
  bool IsNumeric() const { return fType == VEXA_VarType::Numeric; }
  // The width in bytes of a string variable; 0 for a numeric one.
  int GetStringWidth() const { return fStringWidth; }
  const VEXA_Format& GetFormat() const { return fPrint; }
  VEXA_FormatEx GetFormatEx() const { return VEXA_FormatEx{fPrint, fWrite}; }
  VEXA_MeasurementLevel GetMeasurementLevel() const { return fLevel; }
  const VEXA_MissingValues& GetMissingValues() const { return fMissing; }
  const VEXA_ValueLabelMap& GetValueLabels() const { return fValueLabels; }
  long long GetID() const { return fID; }

  bool SetName(const VexaVarName& name);
  void SetLabel(std::string label) { fLabel = std::move(label); }
  bool SetFormat(const VEXA_Format& format);
  bool SetWriteFormat(const VEXA_Format& format);
  void SetMeasurementLevel(VEXA_MeasurementLevel level) { fLevel = level; }
  bool SetValueLabels(const VEXA_ValueLabelMap& labels);
  bool SetMissingValues(const VEXA_MissingValues& missing);
  // Gives the variable a fresh identity number from its data source (a new
  // variable made from an old one must not share the old one's identity).
  void NewID();

  // Whether the value is missing for this variable: system-missing, or user-missing.
  bool IsMissing(const OBS& value) const { return value.IsSystemMissing() || fMissing.IsUserMissing(value); }

 private:
  friend class VEXA_DataSource;

  bool FitsType(const OBS& value) const { return value.IsString() == (fType == VEXA_VarType::String); }
  bool FitsFormat(const VEXA_Format& format) const;

  VexaVarName fName;
  VEXA_VarType fType;
  int fStringWidth = 0;
  std::string fLabel;
  VEXA_Format fPrint;
  VEXA_Format fWrite;
  VEXA_MeasurementLevel fLevel;
  VEXA_MissingValues fMissing;
  VEXA_ValueLabelMap fValueLabels;
  long long fID = 0;
  VEXA_DataSource* fpOwner = nullptr;
};
