/*
 * Wraps an inner text source so that a second thread reads it ahead in fixed-size pieces. The
 * pieces move between the free list and the filled queue under one mutex, and fChanged wakes
 * whichever side waits. Run takes a free piece, fills it from the inner source and queues it. Read
 * copies from the current piece; when that piece is used up, Read hands it back and waits for the
 * next filled piece, a failure, a thrown exception or the end. Rewind joins the thread before it
 * touches the queues, rewinds the inner source, and starts a fresh thread.
 */
#include "host/procedure/data/ReadAheadSource.h"

#include <algorithm>
#include <cstring>
#include <utility>

ReadAheadSource::ReadAheadSource(CsvTextSource& inner) : fInner(inner) {
  // All kPieces buffers are made here and only reused, so the read-ahead never holds more than 4 ×
  // 1 MiB.
  for (int i = 0; i < kPieces; ++i) fvFree.push_back(Piece{std::make_unique<char[]>(kPieceSize), 0});
  Start();
}

ReadAheadSource::~ReadAheadSource() { Stop(); }

void ReadAheadSource::Start() {
  fbStop = false;
  fbEnd = false;
  fError.reset();
  fpException = nullptr;
  fThread = std::thread([this] { Run(); });
}

void ReadAheadSource::Stop() {
  {
    const std::lock_guard<std::mutex> lock(fMutex);
    fbStop = true;
  }
  fChanged.notify_all();
  if (fThread.joinable()) fThread.join();
}

void ReadAheadSource::Run() {
  for (;;) {
    Piece piece;
    {
      std::unique_lock<std::mutex> lock(fMutex);
      fChanged.wait(lock, [this] { return fbStop || !fvFree.empty(); });
      if (fbStop) return;
      piece = std::move(fvFree.back());
      fvFree.pop_back();
    }
    // A piece is filled until it is full, so a short read from the inner source does not end it;
    // only a read of zero bytes marks the end.
    piece.fSize = 0;
    std::optional<std::string> error;
    bool end = false;
    try {
      while (piece.fSize < kPieceSize) {
        const FileResult<std::size_t> got = fInner.Read(piece.fpBytes.get() + piece.fSize, kPieceSize - piece.fSize);
        if (!got.Ok()) {
          error = got.Error();
          break;
        }
        if (got.Value() == 0) {
          end = true;
          break;
        }
        piece.fSize += got.Value();
      }
    } catch (...) {
      const std::lock_guard<std::mutex> lock(fMutex);
      fpException = std::current_exception();
      fChanged.notify_all();
      return;
    }
    {
      const std::lock_guard<std::mutex> lock(fMutex);
      // A piece that got no bytes, because the end or a failure came first, goes back to the free
      // list instead of being queued.
      if (piece.fSize > 0) {
        fvFilled.push_back(std::move(piece));
      } else {
        fvFree.push_back(std::move(piece));
      }
      fError = std::move(error);
      fbEnd = end;
    }
    fChanged.notify_all();
    // The thread exits after the end or a failure; fbEnd and fError stay set, so every later Read
    // sees them again.
    if (error || end) return;
  }
}

FileResult<std::size_t> ReadAheadSource::Read(char* out, std::size_t capacity) {
  while (fCurrentPos == fCurrent.fSize) {
    std::unique_lock<std::mutex> lock(fMutex);
    // The used piece goes back to the free list before the wait, and the thread is woken to refill
    // it.
    if (fCurrent.fpBytes) {
      fvFree.push_back(std::move(fCurrent));
      fCurrent = Piece{};
      fCurrentPos = 0;
      fChanged.notify_all();
    }
    fChanged.wait(lock, [this] { return !fvFilled.empty() || fError || fpException || fbEnd; });
    // Filled pieces are taken before any failure is looked at, so bytes read before a failure
    // reach the caller first.
    if (!fvFilled.empty()) {
      fCurrent = std::move(fvFilled.front());
      fvFilled.pop_front();
      fCurrentPos = 0;
      continue;
    }
    if (fpException) std::rethrow_exception(fpException);
    if (fError) return FileResult<std::size_t>::Failure(*fError);
    return FileResult<std::size_t>::Success(0);
  }
  const std::size_t n = std::min(capacity, fCurrent.fSize - fCurrentPos);
  std::memcpy(out, fCurrent.fpBytes.get() + fCurrentPos, n);
  fCurrentPos += n;
  return FileResult<std::size_t>::Success(n);
}

FileStatus ReadAheadSource::Rewind() {
  // The thread must be joined first, because the queues below are changed without the lock.
  Stop();
  // Every piece is free again.
  if (fCurrent.fpBytes) fvFree.push_back(std::move(fCurrent));
  fCurrent = Piece{};
  fCurrentPos = 0;
  while (!fvFilled.empty()) {
    fvFree.push_back(std::move(fvFilled.front()));
    fvFilled.pop_front();
  }
  const FileStatus rewound = fInner.Rewind();
  Start();
  return rewound;
}
