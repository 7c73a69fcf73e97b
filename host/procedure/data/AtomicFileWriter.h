// A file that appears complete or not at all. The bytes go to a temporary
// file in the target's directory (a hidden name, created exclusively, with
// the usual permissions); Finish flushes and syncs it, Commit renames it onto
// the target in one step. On any failure, and when the writer is destroyed
// without Commit, the temporary is removed: a reader never sees a partial
// file, and an earlier file of the same name stays as it was until the rename.
//
// Writes are buffered; the first failure is kept and reported by Finish or
// Commit with the target's name and the system's reason.
#pragma once

#include <string>
#include <string_view>

#include "host/procedure/data/FileResult.h"

class AtomicFileWriter {
 public:
  AtomicFileWriter() = default;
  AtomicFileWriter(const AtomicFileWriter&) = delete;
  AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;
  ~AtomicFileWriter();

  // Creates the temporary beside `path`.
  FileStatus Open(const std::string& path);
  // Appends bytes; false once anything has failed.
  bool Write(std::string_view bytes);
  // Flushes, syncs and closes the temporary (idempotent).
  FileStatus Finish();
  // Finishes if needed, then renames the temporary onto the target.
  FileStatus Commit();
  // Removes the temporary (nothing to do after Commit).
  void Discard();

  const std::string& Path() const { return fPath; }
  const std::string& TemporaryPath() const { return fTemporary; }

 private:
  bool Flush();
  bool Failed(int error);

  std::string fPath;
  std::string fTemporary;
  int fFd = -1;
  std::string fBuffer;
  std::string fError; // the first failure, already worded
  bool fbFinished = false;
  bool fbCommitted = false;
};
