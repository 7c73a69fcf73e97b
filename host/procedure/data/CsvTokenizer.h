// The fields of a delimited text file (RFC 4180), one at a time, in place.
//
// A record ends at LF or CRLF (a CR not followed by LF is ordinary text);
// fields are separated by the delimiter. A field that begins with a quote is
// quoted: it runs to the next lone quote, a doubled quote inside it stands for
// one quote, and it may hold delimiters and line ends; after the closing quote
// only the delimiter or the end of the record may follow. A quote inside an
// unquoted field is an error. A UTF-8 byte-order mark at the start of the
// text is skipped. Line ends after the last record (blank lines at the end of
// the file) end the data; a blank line anywhere else is a record of one empty
// field.
//
// A field's text is a view into the file's bytes, except for a quoted field
// with doubled quotes, whose text sits in a buffer that the tokenizer reuses;
// either stays valid until the next call of Next. Nothing is allocated per
// field.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

struct CsvField {
  std::string_view fText; // the content: quotes removed, doubled quotes undone
  long long fLine = 0;    // the line (counted from 1) where the field begins
  bool fbEndsRecord = false;
};

enum class CsvScanError {
  None,
  UnterminatedQuote,     // a quoted field still open at the end of the text
  QuoteInUnquotedField,  // a quote inside a field that does not begin with one
  TextAfterClosingQuote, // something other than a delimiter or line end after a closing quote
};

class CsvTokenizer {
 public:
  CsvTokenizer(std::string_view bytes, char delimiter);

  // True at the start of a record when no record remains.
  bool AtEnd() const;
  // Reads the next field of the current record (or begins the next record).
  // False on a malformed field: Error() says what, ErrorLine() where.
  bool Next(CsvField& field);

  CsvScanError Error() const { return fError; }
  long long ErrorLine() const { return fErrorLine; }
  // The line the scan has reached.
  long long Line() const { return fLine; }

  // A position to come back to (the start of a record) and the return to it.
  struct Mark {
    std::size_t fPos;
    long long fLine;
  };
  Mark GetMark() const { return Mark{fPos, fLine}; }
  void Restore(const Mark& mark);

  // Goes on with the next piece of a text read in pieces (CsvRecordBlocks):
  // `bytes` begins where a record begins, and the line count carries on.
  void Continue(std::string_view bytes);

 private:
  bool Fail(CsvScanError error, long long line);

  std::string_view fBytes;
  std::size_t fPos = 0;
  long long fLine = 1;
  char fDelimiter;
  std::array<bool, 256> fbvStop{}; // bytes that end the fast scan of an unquoted field
  std::string fUnquoted;           // the text of a quoted field with doubled quotes
  mutable std::size_t fContentAhead = std::string_view::npos; // see AtEnd
  CsvScanError fError = CsvScanError::None;
  long long fErrorLine = 0;
};
