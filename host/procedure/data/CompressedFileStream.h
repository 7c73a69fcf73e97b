// A compressed data file read as a stream of its decompressed bytes: gzip
// (zlib's inflate; several members one after another, as `cat a.gz b.gz`
// makes, read as one text) or zstd (one or more frames). The file is read and
// decompressed in blocks: neither the file nor its text is ever held whole,
// in memory or on disk.
//
// Faults end the stream with a message that names the file and, where it is
// known, the offset in the compressed file: bytes that are not of the format
// ("not gzip data"), corrupt data, data that end before the stream does (a
// file cut short in a copy), a failed read. A file whose size or modification
// time changes while it is read is a fault too (CheckUnchanged), with the
// message FileBytes gives for a plain file.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "host/procedure/data/CsvRecordBlocks.h"
#include "host/procedure/data/FileResult.h"

enum class CompressionCodec { Gzip, Zstd };

class CompressedFileStream final : public CsvTextSource {
 public:
  // Opens the file; the failure names the file and the system's reason.
  static FileResult<std::unique_ptr<CompressedFileStream>> Open(const std::string& path, CompressionCodec codec);

  CompressedFileStream(const CompressedFileStream&) = delete;
  CompressedFileStream& operator=(const CompressedFileStream&) = delete;
  ~CompressedFileStream() override;

  // Up to `capacity` decompressed bytes into `out`: how many were written,
  // 0 only at the end of the data.
  FileResult<std::size_t> Read(char* out, std::size_t capacity) override;
  // Starts again from the first byte of the data (a second reading).
  FileStatus Rewind() override;
  // Success when the file has kept the size and modification time it had
  // when it was opened.
  FileStatus CheckUnchanged() const;
  const std::string& Path() const { return fPath; }

  // One codec's decoder (defined with the stream).
  class Decoder;

 private:
  CompressedFileStream(std::string path, int fd, long long size, long long mtimeNs, std::unique_ptr<Decoder> decoder);
  FileStatus Refill();

  std::string fPath;
  int fFd = -1;
  long long fSize = 0;    // the file's size when opened
  long long fMTimeNs = 0; // its modification time when opened
  std::unique_ptr<Decoder> fpDecoder;
  std::unique_ptr<char[]> fpInput; // compressed bytes read but not yet decoded
  std::size_t fInputBegin = 0;
  std::size_t fInputEnd = 0;
  long long fConsumed = 0; // compressed bytes decoded so far (the offset in messages)
  bool fbFileEnd = false;  // the file has no more bytes
  bool fbDataEnd = false;  // the decoder reached the end of the data
};

