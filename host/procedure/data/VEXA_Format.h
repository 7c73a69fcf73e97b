// Display formats of a variable. A numeric variable shows as Fw.d (w
// characters wide with d decimals; 1 <= w <= 40, 0 <= d <= min(16, w - 1)),
// a string variable as Aw (w its width in bytes, 1 <= w <= 32767). Every
// variable has a print format (used in output) and a write format (used when
// the data are written to a file).
#pragma once

enum class VEXA_FormatType { F, A };

struct VEXA_Format {
  VEXA_FormatType fType = VEXA_FormatType::F;
  int fWidth = 8;
  int fDecimals = 2;

  bool IsValid() const {
    if (fType == VEXA_FormatType::A) return fWidth >= 1 && fWidth <= 32767 && fDecimals == 0;
    return fWidth >= 1 && fWidth <= 40 && fDecimals >= 0 && fDecimals <= 16 && fDecimals < fWidth;
  }
  bool operator==(const VEXA_Format&) const = default;
};

struct VEXA_FormatEx {
  VEXA_Format fPrint;
  VEXA_Format fWrite;
};
