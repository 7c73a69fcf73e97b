// The bytes of a whole input file, read once: a regular file of a megabyte
// or more is mapped into memory read-only (no copy, the kernel pages it in as
// it is scanned); a smaller one, and any other file (a pipe, a terminal), is
// read into memory. Text given directly (tests, data made in memory) is held
// the same way. Move-only; the view stays valid as long as the object lives.
//
// A file may change while it is read: another process shortens it, rewrites
// it, or its disk fails. Reading a mapping past the new end of a file would
// raise SIGBUS; the mapping is watched (MappedFileFaults), so such bytes read
// as zeros instead, and CheckUnchanged, asked once the bytes have been used,
// says whether they were the file's: a caught fault or a file whose size or
// modification time is no longer the one it had when it was opened is a
// failure that names the file. A file read into memory is checked the same
// way as it is read.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "host/procedure/data/FileResult.h"

class FileBytes {
 public:
  // Maps or reads the file; the failure names the file and the system's reason.
  static FileResult<FileBytes> Read(const std::string& path);
  static FileBytes FromText(std::string text);

  FileBytes(FileBytes&& other) noexcept;
  FileBytes& operator=(FileBytes&& other) noexcept;
  FileBytes(const FileBytes&) = delete;
  FileBytes& operator=(const FileBytes&) = delete;
  ~FileBytes();

  std::string_view View() const;
  // Success when the bytes seen were the file's from first to last (always
  // for text in memory); else the message that names the file and says it
  // changed while it was read, or could not be read.
  FileStatus CheckUnchanged() const;
  // Tells that the bytes in [begin, end) will not be read for a while: the
  // pages of a mapped file that lie wholly inside leave the process's memory
  // (they come back from the file if read again), so that a scan of a large
  // file does not hold all of it at once. Text held in memory is kept.
  void Release(std::size_t begin, std::size_t end) const;

 private:
  FileBytes() = default;
  void Release();

  void* fpMapped = nullptr; // the mapping of a regular file, or null
  std::size_t fMappedSize = 0;
  int fFaultSlot = -1;      // the mapping's MappedFileFaults slot
  int fFd = -1;             // the mapped file, open while it is mapped
  long long fMTimeNs = 0;   // the mapped file's modification time when opened
  std::string fPath;        // the mapped file's name, for messages
  std::string fOwned;       // the bytes when not mapped
};
