#include "host/procedure/data/CsvTokenizer.h"

#include <algorithm>
#include <cstring>

CsvTokenizer::CsvTokenizer(std::string_view bytes, char delimiter) : fBytes(bytes), fDelimiter(delimiter) {
  if (fBytes.substr(0, 3) == "\xEF\xBB\xBF") fPos = 3;
  fbvStop[static_cast<unsigned char>(delimiter)] = true;
  fbvStop[static_cast<unsigned char>('"')] = true;
  fbvStop[static_cast<unsigned char>('\n')] = true;
  fbvStop[static_cast<unsigned char>('\r')] = true;
}

bool CsvTokenizer::AtEnd() const {
  // The first byte ahead that is not a line end is remembered, so that a run
  // of blank lines is scanned once, not once per line.
  if (fContentAhead != std::string_view::npos && fContentAhead >= fPos) return false;
  for (std::size_t p = fPos; p < fBytes.size(); ++p) {
    if (fBytes[p] != '\n' && fBytes[p] != '\r') {
      fContentAhead = p;
      return false;
    }
  }
  return true;
}

void CsvTokenizer::Restore(const Mark& mark) {
  fPos = mark.fPos;
  fLine = mark.fLine;
  fContentAhead = std::string_view::npos;
  fError = CsvScanError::None;
  fErrorLine = 0;
}

void CsvTokenizer::Continue(std::string_view bytes) {
  fBytes = bytes;
  fPos = 0;
  fContentAhead = std::string_view::npos;
  fError = CsvScanError::None;
  fErrorLine = 0;
}

bool CsvTokenizer::Fail(CsvScanError error, long long line) {
  fError = error;
  fErrorLine = line;
  return false;
}

bool CsvTokenizer::Next(CsvField& field) {
  const char* const data = fBytes.data();
  const std::size_t n = fBytes.size();
  field.fLine = fLine;

  if (fPos < n && data[fPos] == '"') {
    // Quoted field: find each quote; a doubled one is kept as one quote.
    std::size_t segment = fPos + 1;
    std::size_t p = segment;
    bool unquoted = false;
    for (;;) {
      const void* const hit = p < n ? std::memchr(data + p, '"', n - p) : nullptr;
      if (hit == nullptr) return Fail(CsvScanError::UnterminatedQuote, field.fLine);
      const std::size_t q = static_cast<std::size_t>(static_cast<const char*>(hit) - data);
      fLine += std::count(data + p, data + q, '\n');
      if (q + 1 < n && data[q + 1] == '"') {
        if (!unquoted) fUnquoted.clear();
        unquoted = true;
        fUnquoted.append(data + segment, q + 1 - segment);
        p = q + 2;
        segment = p;
        continue;
      }
      if (unquoted) {
        fUnquoted.append(data + segment, q - segment);
        field.fText = fUnquoted;
      } else {
        field.fText = std::string_view(data + segment, q - segment);
      }
      fPos = q + 1;
      break;
    }
    if (fPos < n && data[fPos] != fDelimiter && data[fPos] != '\n' &&
        !(data[fPos] == '\r' && fPos + 1 < n && data[fPos + 1] == '\n'))
      return Fail(CsvScanError::TextAfterClosingQuote, fLine);
  } else {
    // Unquoted field: run to the delimiter or the line end.
    const std::size_t start = fPos;
    std::size_t p = fPos;
    for (;;) {
      while (p < n && !fbvStop[static_cast<unsigned char>(data[p])]) ++p;
      if (p < n && data[p] == '"') return Fail(CsvScanError::QuoteInUnquotedField, fLine);
      if (p < n && data[p] == '\r' && !(p + 1 < n && data[p + 1] == '\n')) {
        ++p; // a lone CR is text
        continue;
      }
      break;
    }
    field.fText = std::string_view(data + start, p - start);
    fPos = p;
  }

  // The terminator: delimiter, line end or end of text.
  if (fPos >= n) {
    field.fbEndsRecord = true;
  } else if (data[fPos] == fDelimiter) {
    ++fPos;
    field.fbEndsRecord = false;
  } else if (data[fPos] == '\n') {
    ++fPos;
    ++fLine;
    field.fbEndsRecord = true;
  } else { // CR LF
    fPos += 2;
    ++fLine;
    field.fbEndsRecord = true;
  }
  return true;
}
