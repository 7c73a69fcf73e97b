// libFuzzer target for the data-file reader. The first byte of an input
// chooses the reading options (delimiter, missing-value words, which columns
// the dictionary would declare numeric or string, and a declared string
// width); the rest is the file. The invariants are those of fuzz_check.h:
// one located message for a refused file, a consistent data set that writes
// and reads back unchanged for an accepted one.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "host/procedure/data/CsvReader.h"
#include "tools/fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  if (size == 0) return 0;
  const unsigned control = bytes[0];
  const std::string_view text(reinterpret_cast<const char*>(bytes) + 1, size - 1);

  CsvOptions options;
  static constexpr char kDelimiters[] = {',', ';', '\t', '|'};
  options.fDelimiter = kDelimiters[control & 3u];
  switch ((control >> 2) & 3u) {
    case 0: break; // the defaults, NA and NaN
    case 1: options.fvMissingTokens = {}; break;
    case 2: options.fvMissingTokens = {"-99", ".", "inf", "NULL"}; break;
    default: options.fvMissingTokens = {"NA", "1", "e"}; break;
  }
  const std::string path = "data.csv";

  // Declarations: none, or per column by its position (numeric, string,
  // inferred), strings with a width of 3 or none.
  std::vector<CsvColumnDeclaration> declarations;
  if ((control >> 4) & 1u) {
    const auto header = ReadCsvHeader(text, path, options);
    if (!header.Ok()) {
      fuzz_check::CheckRefusal(header.Error(), path);
      return 0;
    }
    const bool narrow = (control >> 5) & 1u;
    for (std::size_t c = 0; c < header.Value().size(); ++c) {
      CsvColumnDeclaration d;
      if ((c + (control >> 6)) % 3 == 0) d.fType = VEXA_VarType::Numeric;
      if ((c + (control >> 6)) % 3 == 1) d.fType = VEXA_VarType::String;
      if (narrow && d.fType != VEXA_VarType::Numeric) d.fStringWidth = 3;
      declarations.push_back(d);
    }
  }

  const auto data = ReadCsvData(text, path, options, declarations);
  if (!data.Ok()) {
    fuzz_check::CheckRefusal(data.Error(), path);
    return 0;
  }
  const IndependentDataStore& store = *data.Value();
  fuzz_check::CheckDataSet(store, text);
  for (std::size_t c = 0; c < declarations.size(); ++c) {
    if (declarations[c].fType)
      fuzz_check::Require(store.GetVariable(static_cast<int>(c))->GetType() == *declarations[c].fType,
                          "a column of another type than declared");
    if (declarations[c].fStringWidth > 0 && !store.GetVariable(static_cast<int>(c))->IsNumeric())
      fuzz_check::Require(store.GetVariable(static_cast<int>(c))->GetStringWidth() == declarations[c].fStringWidth,
                          "a string width other than declared");
  }
  fuzz_check::CheckRoundTrip(store, options.fDelimiter);
  return 0;
}
