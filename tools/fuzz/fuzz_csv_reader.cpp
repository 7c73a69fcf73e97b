// libFuzzer target for the data-file reader. The first byte of an input
// chooses the reading options (delimiter, missing-value words, which columns
// the dictionary would declare numeric or string, and a declared string
// width); the rest is the file. The invariants are those of fuzz_check.h:
// one located message for a refused file, a consistent data set that writes
// and reads back unchanged for an accepted one. The text is read a second
// time in pieces, as a compressed file's text is (small pieces and blocks,
// their sizes from the input's length), and must give the same data set or
// the same message.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include <algorithm>
#include <string>

#include "host/procedure/data/CsvReader.h"
#include "host/procedure/data/CsvRecordBlocks.h"
#include "tools/fuzz/fuzz_check.h"

namespace {

// The text handed out a few bytes at a time.
class PieceSource final : public CsvTextSource {
 public:
  PieceSource(std::string_view text, std::size_t step) : fText(text), fStep(step) {}
  FileResult<std::size_t> Read(char* out, std::size_t capacity) override {
    const std::size_t n = std::min({capacity, fStep, fText.size() - fPos});
    std::copy_n(fText.data() + fPos, n, out);
    fPos += n;
    return FileResult<std::size_t>::Success(n);
  }
  FileStatus Rewind() override {
    fPos = 0;
    return FileStatus::Success();
  }

 private:
  std::string_view fText;
  std::size_t fStep;
  std::size_t fPos = 0;
};

} // namespace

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
  PieceSource source(text, 1 + size % 7);
  const auto pieces = ReadCsvData(source, path, options, declarations, 1 + size % 61);
  fuzz_check::Require(pieces.Ok() == data.Ok(), "a text read in pieces accepted or refused unlike the whole");
  if (!data.Ok()) {
    fuzz_check::CheckRefusal(data.Error(), path);
    fuzz_check::Require(pieces.Error() == data.Error(), "a text read in pieces refused with another message");
    return 0;
  }
  fuzz_check::CheckSame(*data.Value(), *pieces.Value(), "when read in pieces");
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
