// A file that appears complete or not at all. The bytes go to a temporary
// file in the target's directory (a hidden name, created exclusively, with
// the permissions of the file it replaces, or the usual ones for a new file);
// Finish flushes and syncs it, Commit renames it onto the target in one step.
// On any failure, and when the writer is destroyed without Commit, the
// temporary is removed: a reader never sees a partial file, and an earlier
// file of the same name stays as it was until the rename.
//
// The target is what OutputTarget makes of the path: through a symbolic link
// the file replaced is the link's final target (the link stays); a device, a
// pipe, a terminal or a descriptor of the process (/dev/stdout) cannot be
// replaced and is written in place instead, opened by Open and written as
// the bytes come (such a target cannot be held back: Discard then only
// closes it).
//
// Writes are buffered; every write, the sync and the close are checked, and
// the first failure is kept and reported by Finish or Commit with the path's
// name and the system's reason.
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

  // Creates the temporary beside the file `path` names, or opens a target
  // that is written in place.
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
  // True when the target is written in place (not a regular file).
  bool IsInPlace() const { return fbInPlace; }
  // The regular file that Commit replaces (the final target of a link);
  // empty for a target written in place.
  const std::string& ReplacedFile() const { return fReplaced; }

 private:
  bool Flush();
  bool Failed(int error);

  std::string fPath;
  std::string fReplaced;
  std::string fTemporary;
  int fFd = -1;
  std::string fBuffer;
  std::string fError; // the first failure, already worded
  bool fbFinished = false;
  bool fbCommitted = false;
  bool fbInPlace = false;
};
