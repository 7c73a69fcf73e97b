// A data file's text read in pieces (from a decompressing stream) and handed
// on as blocks of whole records, so that the CSV reader can scan each block
// in place as it scans a whole file, and the text is never held whole.
//
// A block ends right after the line end of a record that is not blank, where
// the quotes before it pair up (a line end inside a quoted field is no
// record's end; a doubled quote inside one counts twice; a line of the
// text's byte-order mark alone is blank). A block therefore
// never ends inside a field, nor with blank lines, which the tokenizer reads
// as the end of the data when nothing follows them: a blank line between
// records stays a record of one empty field, as in the whole text. The last
// block holds whatever remains. A record longer than the buffer grows it.
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

#include "host/procedure/data/FileResult.h"

// Where the text comes from: a stream of bytes that can start again.
class CsvTextSource {
 public:
  virtual ~CsvTextSource() = default;
  // Up to `capacity` bytes into `out`: how many, 0 only at the end.
  virtual FileResult<std::size_t> Read(char* out, std::size_t capacity) = 0;
  // Starts again from the first byte.
  virtual FileStatus Rewind() = 0;
};

class CsvRecordBlocks {
 public:
  explicit CsvRecordBlocks(CsvTextSource& source, std::size_t blockSize = kDefaultBlockSize);

  // The next block into `block` (empty once the text is done: the block
  // before was the last); a failure of the source ends the reading.
  FileStatus Next(std::string_view& block);
  // Starts again from the text's first byte.
  FileStatus Rewind();

  static constexpr std::size_t kDefaultBlockSize = std::size_t{4} << 20;

 private:
  // Where the last whole record of fBuffer[0, fFill) ends; 0 if none does.
  std::size_t LastRecordEnd() const;

  CsvTextSource& fSource;
  std::unique_ptr<char[]> fpBuffer;
  std::size_t fCapacity;
  std::size_t fFill = 0;  // bytes in the buffer
  std::size_t fBlock = 0; // bytes of the buffer handed out as the last block
  bool fbSourceEnd = false;
  bool fbTextStart = true; // the buffer begins at the text's first byte
};
