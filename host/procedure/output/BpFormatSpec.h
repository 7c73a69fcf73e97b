// The display format of a number in a table: a kind and a number of decimals
// (BpNumberStyle.h). Formats are small values, copied freely; the procedure's
// named formats come from BpProcedure (Count, Coefficient, Significance ...).
#pragma once

#include <memory>
#include <string>

#include "host/procedure/output/BpNumberStyle.h"

class BpFormatSpec {
 public:
  // Fixed with three decimals.
  BpFormatSpec() : BpFormatSpec(BpFormatKind::Fixed, 3) {}
  BpFormatSpec(BpFormatKind kind, int decimals);

  BpFormatKind GetKind() const { return fKind; }
  int GetDecimals() const { return fDecimals; }

  // The display text of a value ("" for the system-missing value).
  std::string Format(double value) const { return fpStyle->Format(value); }

 private:
  BpFormatKind fKind;
  int fDecimals;
  std::shared_ptr<const IBpNumberStyle> fpStyle;
};
