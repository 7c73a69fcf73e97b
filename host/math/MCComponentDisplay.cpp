/*
 * Writes labelled diagnostic lines to an optional stream, and every method does nothing when fpOut
 * is null. Doubles pass through Full, so missing values print as "sysmis". Each value, vector, set
 * or matrix row ends its own line.
 */
#include "host/math/MCComponentDisplay.h"

#include <cstdio>

#include "host/math/MCMV.h"
#include "host/math/MCXMLElement.h"

namespace MCComponentDisplay {

namespace {

// Non-missing values take the XML element's double format.
std::string Full(double value) {
  if (MCMV::IsMissing(value)) return "sysmis";
  return MCCommonXML::XMLElement::FormatDouble(value);
}

} // namespace

void DisplayContext::DisplayStart(std::string_view className) const {
  if (fpOut) *fpOut << className << " display start\n";
}

void DisplayContext::DisplayEnd(std::string_view className) const {
  if (fpOut) *fpOut << className << " display end\n";
}

void DisplayContext::DisplayText(std::string_view text) const {
  if (fpOut) *fpOut << text << '\n';
}

void DisplayContext::DisplayB(std::string_view label, bool value) const {
  if (fpOut) *fpOut << label << ": " << (value ? "true" : "false") << '\n';
}

void DisplayContext::DisplayI(std::string_view label, std::int64_t value) const {
  if (fpOut) *fpOut << label << ": " << value << '\n';
}

void DisplayContext::DisplayD(std::string_view label, double value) const {
  if (fpOut) *fpOut << label << ": " << Full(value) << '\n';
}

void DisplayContext::DisplayDF(std::string_view label, double value, int decimals) const {
  if (!fpOut) return;
  if (MCMV::IsMissing(value)) {
    *fpOut << label << ": sysmis\n";
    return;
  }
  char buffer[400];
  // Decimals are clipped to 0 .. 30. Fixed notation of the largest doubles needs about 309 digits
  // before the point, which still fits the 400-byte buffer.
  std::snprintf(buffer, sizeof buffer, "%.*f", decimals < 0 ? 0 : (decimals > 30 ? 30 : decimals),
                value);
  *fpOut << label << ": " << buffer << '\n';
}

void DisplayContext::DisplayS(std::string_view label, std::string_view value) const {
  if (fpOut) *fpOut << label << ": " << value << '\n';
}

void DisplayContext::DisplayIV(std::string_view label, std::span<const int> values) const {
  if (!fpOut) return;
  *fpOut << label << ":";
  for (const int v : values) *fpOut << ' ' << v;
  *fpOut << '\n';
}

void DisplayContext::DisplayDV(std::string_view label, std::span<const double> values) const {
  if (!fpOut) return;
  *fpOut << label << ":";
  for (const double v : values) *fpOut << ' ' << Full(v);
  *fpOut << '\n';
}

void DisplayContext::DisplayBS(std::string_view label, const MCBitSet& set) const {
  if (!fpOut) return;
  *fpOut << label << " (size " << set.Size() << "):";
  // Prints only the member positions. Example: size 5 with 1 and 3 set gives "label (size 5): 1
  // 3".
  for (int i = set.NextIn(0); i >= 0; i = set.NextIn(i + 1)) *fpOut << ' ' << i;
  *fpOut << '\n';
}

void DisplayContext::DisplaySM(std::string_view label, const MCSymMatrix& matrix) const {
  if (!fpOut) return;
  *fpOut << label << " (" << matrix.GetNRows() << " x " << matrix.GetNRows() << "):\n";
  for (int i = 0; i < matrix.GetNRows(); ++i) {
    // Prints both triangles through GetElem(i, j), each row indented two spaces with one space
    // between values.
    for (int j = 0; j < matrix.GetNRows(); ++j) *fpOut << (j ? " " : "  ") << Full(matrix.GetElem(i, j));
    *fpOut << '\n';
  }
}

void DisplayContext::DisplayRM(std::string_view label, const MCRectMatrix& matrix) const {
  if (!fpOut) return;
  *fpOut << label << " (" << matrix.GetNRows() << " x " << matrix.GetNCols() << "):\n";
  for (int i = 0; i < matrix.GetNRows(); ++i) {
    for (int j = 0; j < matrix.GetNCols(); ++j) *fpOut << (j ? " " : "  ") << Full(matrix.GetElem(i, j));
    *fpOut << '\n';
  }
}

} // namespace MCComponentDisplay
