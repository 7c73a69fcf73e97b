/*
 * Writes a file either by filling a hidden temporary beside the target and renaming it into place,
 * or, when ResolveOutputTarget says the target cannot be replaced, by appending to it directly.
 * Open resets every field and picks one of the two paths. Write collects bytes in fBuffer and
 * flushes them once it reaches kBufferSize. Finish flushes, syncs and closes, and Commit then
 * renames. Failed keeps only the first error in fError, and every later step checks it. Discard,
 * which the destructor and each failure path run, closes the descriptor and unlinks an uncommitted
 * temporary.
 */
#include "host/procedure/data/AtomicFileWriter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>

#include <fmt/format.h>

#include "host/procedure/data/OutputTarget.h"

namespace {

constexpr std::size_t kBufferSize = 1 << 20;

// "dir/name.csv" -> "dir/.name.csv.<suffix>.tmp"
std::string TemporaryName(const std::string& path, std::uint64_t suffix) {
  const std::size_t slash = path.rfind('/');
  const std::size_t base = slash == std::string::npos ? 0 : slash + 1;
  return fmt::format("{}.{}.{:016x}.tmp", path.substr(0, base), path.substr(base), suffix);
}

} // namespace

AtomicFileWriter::~AtomicFileWriter() { Discard(); }

// Returns false so that a caller can write `return Failed(errno);`, and a later failure never
// overwrites the first message.
bool AtomicFileWriter::Failed(int error) {
  if (fError.empty()) fError = fmt::format("{}: cannot write the file ({}).", fPath, std::strerror(error));
  return false;
}

FileStatus AtomicFileWriter::Open(const std::string& path) {
  // Reopening a writer that still holds a descriptor or a temporary first closes the one and
  // removes the other, before the fields are reset.
  Discard();
  fPath = path;
  fReplaced.clear();
  fError.clear();
  fBuffer.clear();
  fbFinished = false;
  fbCommitted = false;
  fbInPlace = false;
  const FileResult<OutputTarget> target = ResolveOutputTarget(path);
  if (!target.Ok()) return FileStatus::Failure(target.Error());
  if (target.Value().fKind == OutputTarget::Kind::InPlace) {
    // No O_CREAT and no O_TRUNC: the target exists and is not a file one
    // could empty; O_APPEND keeps what a descriptor opened by `>>` holds.
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
      Failed(errno);
      return FileStatus::Failure(fError);
    }
    fFd = fd;
    fbInPlace = true;
    fBuffer.reserve(kBufferSize);
    return FileStatus::Success();
  }
  fReplaced = target.Value().fFile;
  // A file that is replaced keeps its permissions (a private file stays private).
  struct stat replaced {};
  // A missing target, or one that is not a regular file, leaves keepMode false, and the new file
  // gets 0666 filtered by the umask.
  const bool keepMode = ::stat(fReplaced.c_str(), &replaced) == 0 && S_ISREG(replaced.st_mode);
  std::random_device entropy;
  std::mt19937_64 generator((static_cast<std::uint64_t>(entropy()) << 32) ^ entropy() ^
                            static_cast<std::uint64_t>(::getpid()));
  // An exclusive create never takes over another file; a clash of names
  // (vanishingly rare) is tried again with another suffix.
  for (int attempt = 0; attempt < 16; ++attempt) {
    const std::string name = TemporaryName(fReplaced, generator());
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      fFd = fd;
      fTemporary = name;
      fBuffer.reserve(kBufferSize);
      // Set after open because open's mode is filtered by the umask; fTemporary is already set, so
      // Discard unlinks the file just created.
      if (keepMode && ::fchmod(fd, replaced.st_mode & 07777) != 0) {
        Failed(errno);
        Discard();
        return FileStatus::Failure(fError);
      }
      return FileStatus::Success();
    }
    // Any error other than a name clash (no permission, no directory) would repeat with every
    // name, so Open gives up at once.
    if (errno != EEXIST) {
      Failed(errno);
      return FileStatus::Failure(fError);
    }
  }
  // Reached only after 16 clashes in a row.
  Failed(EEXIST);
  return FileStatus::Failure(fError);
}

bool AtomicFileWriter::Flush() {
  std::size_t done = 0;
  while (done < fBuffer.size()) {
    // write may take fewer bytes than asked, so the loop resumes at `done`; the buffer is left as
    // it is on failure, and fError then blocks further writes.
    const ssize_t n = ::write(fFd, fBuffer.data() + done, fBuffer.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return Failed(errno);
    }
    done += static_cast<std::size_t>(n);
  }
  fBuffer.clear();
  return true;
}

bool AtomicFileWriter::Write(std::string_view bytes) {
  if (fFd < 0 || fbFinished) {
    if (fError.empty()) fError = fmt::format("{}: cannot write the file (it is not open).", fPath);
    return false;
  }
  if (!fError.empty()) return false;
  fBuffer.append(bytes);
  // Example: with kBufferSize - 10 bytes held, a 20-byte write takes the size past the limit and
  // Flush writes the whole buffer.
  return fBuffer.size() < kBufferSize || Flush();
}

FileStatus AtomicFileWriter::Finish() {
  if (fFd < 0 && !fbFinished && fError.empty())
    fError = fmt::format("{}: cannot write the file (it is not open).", fPath);
  if (fFd >= 0 && !fbFinished) {
    // A device or a pipe has nothing to sync (and says so with EINVAL).
    if (fError.empty() && Flush() && !fbInPlace && ::fsync(fFd) != 0) Failed(errno);
    if (::close(fFd) != 0) Failed(errno);
    fFd = -1;
    fbFinished = true;
  }
  // A second call after success skips the block above and succeeds again, while any failure
  // discards the temporary.
  if (!fError.empty()) {
    Discard();
    return FileStatus::Failure(fError);
  }
  return FileStatus::Success();
}

FileStatus AtomicFileWriter::Commit() {
  if (const FileStatus finished = Finish(); !finished.Ok()) return finished;
  if (fbCommitted) return FileStatus::Success();
  if (fbInPlace) {
    fbCommitted = true;
    return FileStatus::Success();
  }
  // rename replaces the target in one step; if it fails, fbCommitted is still false, so Discard
  // unlinks the temporary and the old file stays.
  if (::rename(fTemporary.c_str(), fReplaced.c_str()) != 0) {
    Failed(errno);
    Discard();
    return FileStatus::Failure(fError);
  }
  fbCommitted = true;
  fTemporary.clear();
  return FileStatus::Success();
}

void AtomicFileWriter::Discard() {
  if (fFd >= 0) {
    ::close(fFd);
    fFd = -1;
  }
  // Errors from close and unlink are ignored here: Discard only clears things away.
  if (!fbCommitted && !fTemporary.empty()) ::unlink(fTemporary.c_str());
  fTemporary.clear();
  fBuffer.clear();
}
