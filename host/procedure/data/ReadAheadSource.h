// A text source read ahead by a second thread: while the CSV reader scans
// one piece of a compressed file's text, the next pieces are decompressed.
// On a machine with two cores, reading a compressed file then takes about as
// long as the slower of the two jobs, not their sum. At most a few pieces
// (kPieces of kPieceSize bytes) are held; the thread waits when they are full.
//
// What the source gives, including its failures, arrives in order: the
// pieces before a failure are read first, then the failure. Memory the
// thread cannot get (std::bad_alloc) is thrown again to the reader. The
// thread is stopped and joined by Rewind and when the object is destroyed.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "host/procedure/data/CsvRecordBlocks.h"

class ReadAheadSource final : public CsvTextSource {
 public:
  explicit ReadAheadSource(CsvTextSource& inner);
  ReadAheadSource(const ReadAheadSource&) = delete;
  ReadAheadSource& operator=(const ReadAheadSource&) = delete;
  ~ReadAheadSource() override;

  FileResult<std::size_t> Read(char* out, std::size_t capacity) override;
  FileStatus Rewind() override;

  static constexpr std::size_t kPieceSize = std::size_t{1} << 20;
  static constexpr int kPieces = 4;

 private:
  struct Piece {
    std::unique_ptr<char[]> fpBytes;
    std::size_t fSize = 0;
  };
  void Start();
  void Stop();
  void Run();

  CsvTextSource& fInner;
  std::mutex fMutex;
  std::condition_variable fChanged;
  std::deque<Piece> fvFilled;         // read, in order, not yet taken
  std::vector<Piece> fvFree;          // to be filled
  std::optional<std::string> fError;  // the source's failure, after the filled pieces
  std::exception_ptr fpException;     // memory the thread could not get
  bool fbEnd = false;                 // the source has no more bytes
  bool fbStop = false;                // the thread is asked to end
  Piece fCurrent;                     // the piece being taken by Read
  std::size_t fCurrentPos = 0;
  std::thread fThread;
};
