/*
 * Renders a data set as delimited text, row by row, into one reused chunk buffer. The chunk is
 * handed to a callback whenever it reaches kChunk bytes, and once more at the end. WriteCaseFile's
 * callback checks the stop request and then writes through the AtomicFileWriter, so a stop or a
 * failed write ends the whole write. CaseFileText's callback appends every piece to one string and
 * never stops.
 */
#include "host/procedure/data/CaseFileWriter.h"

#include <cmath>
#include <string>
#include <string_view>

#include "host/math/MCMV.h"
#include "host/procedure/data/FastNumber.h"

namespace {

constexpr std::size_t kChunk = 1 << 20;

void AppendString(std::string& out, std::string_view value, char delimiter) {
  // Example with ',' as delimiter: `say "hi"` holds a quote and becomes `"say ""hi"""`, while
  // `plain` is written as it is.
  const bool quote = value.find_first_of(std::string{delimiter, '"', '\r', '\n'}) != std::string_view::npos;
  if (!quote) {
    out.append(value);
    return;
  }
  out.push_back('"');
  for (const char c : value) {
    if (c == '"') out.push_back('"');
    out.push_back(c);
  }
  out.push_back('"');
}

void AppendNumber(std::string& out, double value) {
  // Appending nothing leaves the field empty.
  if (MCMV::IsMissing(value) || !std::isfinite(value)) return;
  char buffer[kMaxNumberTextLength];
  out.append(buffer, static_cast<std::size_t>(FormatNumberText(value, buffer)));
}

// The text in pieces of about kChunk bytes, each handed to `write`; `chunk`
// is the buffer they are made in.
template <class Write>
bool WriteCaseText(const IndependentDataStore& data, char delimiter, std::string& chunk, Write write) {
  const int n = data.ColumnCount();
  for (int c = 0; c < n; ++c) {
    if (c > 0) chunk.push_back(delimiter);
    AppendString(chunk, data.GetVariable(c)->GetName().str(), delimiter);
  }
  chunk.push_back('\n');

  for (long long row = 0; row < data.CaseCount(); ++row) {
    const std::size_t rowStart = chunk.size();
    for (int c = 0; c < n; ++c) {
      if (c > 0) chunk.push_back(delimiter);
      if (data.GetVariable(c)->IsNumeric()) {
        AppendNumber(chunk, data.GetNumericValue(row, c));
      } else {
        AppendString(chunk, data.GetStringValue(row, c), delimiter);
      }
    }
    if (chunk.size() == rowStart) chunk.append("\"\""); // one empty field: not a blank line
    chunk.push_back('\n');
    // A chunk is handed on only after a whole row, so it may pass kChunk by one row; WriteCaseFile
    // reserves 4096 bytes beyond it for that.
    if (chunk.size() >= kChunk) {
      if (!write(chunk)) return false;
      chunk.clear();
    }
  }
  // The last call happens even when the chunk is empty, so the stop request is asked once more at
  // the end.
  return write(chunk);
}

} // namespace

bool WriteCaseFile(const IndependentDataStore& data, char delimiter, AtomicFileWriter& out,
                   const std::function<bool()>& stopRequested) {
  std::string chunk;
  chunk.reserve(kChunk + 4096);
  return WriteCaseText(data, delimiter, chunk, [&out, &stopRequested](std::string_view piece) {
    if (stopRequested && stopRequested()) return false;
    return out.Write(piece);
  });
}

std::string CaseFileText(const IndependentDataStore& data, char delimiter) {
  std::string chunk;
  std::string text;
  // The callback always returns true, so the text holds the whole data set.
  WriteCaseText(data, delimiter, chunk, [&text](std::string_view piece) {
    text.append(piece);
    return true;
  });
  return text;
}
