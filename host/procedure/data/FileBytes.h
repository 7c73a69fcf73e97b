// The bytes of a whole input file, read once: a regular file is mapped into
// memory read-only (no copy, the kernel pages it in as it is scanned); any
// other file (a pipe, a terminal) is read into memory. Text given directly
// (tests, data made in memory) is held the same way. Move-only; the view
// stays valid as long as the object lives.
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
  std::string fOwned;       // the bytes when not mapped
};
