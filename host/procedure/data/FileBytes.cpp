/*
 * Turns a path into bytes held either as a read-only private mapping or as an owned string, and
 * later tells whether those bytes were the file's. Read opens and stats the file; a regular file
 * of at least kMapFrom bytes is mapped and registered with MappedFileFaults, and its descriptor,
 * size, modification time and path are kept so that CheckUnchanged can compare them with a fresh
 * fstat once scanning is done. When mapping or watching fails, or the file is small or not
 * regular, it is read to the end and checked for change at once. The private Release undoes the
 * watch, the mapping and the descriptor, and runs on destruction and on move assignment.
 */
#include "host/procedure/data/FileBytes.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include <fmt/format.h>

#include "host/procedure/data/MappedFileFaults.h"

namespace {

// Smaller files are read: a mapping saves nothing on them.
constexpr std::size_t kMapFrom = std::size_t{1} << 20;

std::string SystemReason(int error) { return std::strerror(error); }

std::string ChangedMessage(const std::string& path) {
  return fmt::format("{}: the file changed while it was read (another program wrote to it or shortened it); "
                     "run again once it is complete.",
                     path);
}

// Whole nanoseconds since the epoch, so that two stats compare in one integer test: 5 s and 7 ns
// give 5000000007.
long long ModificationNs(const struct stat& info) {
  return static_cast<long long>(info.st_mtim.tv_sec) * 1000000000LL + info.st_mtim.tv_nsec;
}

// Closes a descriptor when it goes out of scope, unless it was taken.
class FdCloser {
 public:
  explicit FdCloser(int fd) : fFd(fd) {}
  FdCloser(const FdCloser&) = delete;
  FdCloser& operator=(const FdCloser&) = delete;
  ~FdCloser() {
    if (fFd >= 0) ::close(fFd);
  }
  // Hands the descriptor over and leaves -1, so the destructor closes nothing; only the mapped
  // path takes it.
  int Take() { return std::exchange(fFd, -1); }

 private:
  int fFd;
};

} // namespace

FileResult<FileBytes> FileBytes::Read(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return FileResult<FileBytes>::Failure(fmt::format("{}: cannot open the file ({}).", path, SystemReason(errno)));
  // From here every early return closes fd, and so does the read path's final return.
  FdCloser closer(fd);
  struct stat info {};
  if (::fstat(fd, &info) != 0)
    return FileResult<FileBytes>::Failure(fmt::format("{}: cannot read the file ({}).", path, SystemReason(errno)));
  if (S_ISDIR(info.st_mode))
    return FileResult<FileBytes>::Failure(fmt::format("{}: cannot read the file (it is a directory).", path));

  FileBytes bytes;
  // A file of 1048576 bytes (1 MiB) or more is mapped; one of 1048575 bytes is read.
  if (S_ISREG(info.st_mode) && static_cast<std::size_t>(info.st_size) >= kMapFrom) {
    const auto size = static_cast<std::size_t>(info.st_size);
    void* const mapped = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (mapped != MAP_FAILED) {
      // When the watch table is full this gives -1, and the mapping is dropped so the file is read
      // instead.
      const int slot = MappedFileFaults::Watch(mapped, size);
      if (slot >= 0) {
        ::madvise(mapped, size, MADV_SEQUENTIAL);
        bytes.fpMapped = mapped;
        bytes.fMappedSize = size;
        bytes.fFaultSlot = slot;
        // The descriptor stays open while the file is mapped, so that CheckUnchanged stats the
        // same open file.
        bytes.fFd = closer.Take();
        bytes.fMTimeNs = ModificationNs(info);
        bytes.fPath = path;
        return FileResult<FileBytes>::Success(std::move(bytes));
      }
      ::munmap(mapped, size);
    }
  }
  // Not mapped (small, a pipe, a special file): read it to the end.
  if (S_ISREG(info.st_mode)) bytes.fOwned.reserve(static_cast<std::size_t>(info.st_size));
  // Reads 64 KiB at a time; only a count of 0 ends the loop, and a short count just reads again.
  char buffer[1 << 16];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got == 0) break;
    if (got < 0) {
      // A read cut short by a signal is retried rather than reported.
      if (errno == EINTR) continue;
      return FileResult<FileBytes>::Failure(fmt::format("{}: cannot read the file ({}).", path, SystemReason(errno)));
    }
    bytes.fOwned.append(buffer, static_cast<std::size_t>(got));
  }
  // Only a regular file has a size to check against; the bytes of a pipe or a terminal are
  // accepted as read.
  if (S_ISREG(info.st_mode)) {
    struct stat after {};
    if (::fstat(fd, &after) != 0)
      return FileResult<FileBytes>::Failure(fmt::format("{}: cannot read the file ({}).", path, SystemReason(errno)));
    // Any of three signs fails the read: the size moved, the bytes read differ in number from the
    // size at open, or the modification time changed.
    if (after.st_size != info.st_size || static_cast<off_t>(bytes.fOwned.size()) != info.st_size ||
        ModificationNs(after) != ModificationNs(info)) {
      return FileResult<FileBytes>::Failure(ChangedMessage(path));
    }
  }
  return FileResult<FileBytes>::Success(std::move(bytes));
}

FileStatus FileBytes::CheckUnchanged() const {
  // Owned bytes were checked as they were read, so they pass here.
  if (fpMapped == nullptr) return FileStatus::Success();
  struct stat now {};
  if (::fstat(fFd, &now) != 0)
    return FileStatus::Failure(fmt::format("{}: cannot read the file ({}).", fPath, SystemReason(errno)));
  // The comparison is with the size that was mapped, the range the fault handler watched.
  const bool shortened = static_cast<std::size_t>(now.st_size) < fMappedSize;
  // A caught fault means some bytes read as zeros; whether the file also shrank decides which
  // message is given.
  if (MappedFileFaults::Faulted(fFaultSlot)) {
    // Bytes that were there and still are, yet could not be read: the disk.
    if (!shortened) return FileStatus::Failure(fmt::format("{}: cannot read the file ({}).", fPath, SystemReason(EIO)));
    return FileStatus::Failure(ChangedMessage(fPath));
  }
  // With no fault, a file rewritten in place at the same length is still caught by its
  // modification time.
  if (static_cast<std::size_t>(now.st_size) != fMappedSize || ModificationNs(now) != fMTimeNs)
    return FileStatus::Failure(ChangedMessage(fPath));
  return FileStatus::Success();
}

void FileBytes::Release(std::size_t begin, std::size_t end) const {
  if (fpMapped == nullptr) return;
  const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  // Rounds begin up and end down to page boundaries, so only whole pages inside the range are
  // dropped: with 4096-byte pages, [100, 9000) gives first 4096 and last 8192, one page.
  const std::size_t first = (begin + page - 1) / page * page;
  // end is capped at the mapped size, so a range that runs past the mapping drops nothing beyond
  // it.
  const std::size_t last = std::min(end, fMappedSize) / page * page;
  if (first >= last) return;
  // A private, read-only mapping of a file: the dropped pages are read from
  // the file again on the next access, unchanged.
  ::madvise(static_cast<char*>(fpMapped) + first, last - first, MADV_DONTNEED);
}

FileBytes FileBytes::FromText(std::string text) {
  FileBytes bytes;
  bytes.fOwned = std::move(text);
  return bytes;
}

// The source is left with no mapping, slot or descriptor, so its destructor releases nothing this
// object now holds.
FileBytes::FileBytes(FileBytes&& other) noexcept
    : fpMapped(std::exchange(other.fpMapped, nullptr)),
      fMappedSize(std::exchange(other.fMappedSize, 0)),
      fFaultSlot(std::exchange(other.fFaultSlot, -1)),
      fFd(std::exchange(other.fFd, -1)),
      fMTimeNs(other.fMTimeNs),
      fPath(std::move(other.fPath)),
      fOwned(std::move(other.fOwned)) {}

FileBytes& FileBytes::operator=(FileBytes&& other) noexcept {
  if (this != &other) {
    // The target's own mapping, watch and descriptor go before it takes the other's; the self
    // check keeps an object from releasing what it would then keep.
    Release();
    fpMapped = std::exchange(other.fpMapped, nullptr);
    fMappedSize = std::exchange(other.fMappedSize, 0);
    fFaultSlot = std::exchange(other.fFaultSlot, -1);
    fFd = std::exchange(other.fFd, -1);
    fMTimeNs = other.fMTimeNs;
    fPath = std::move(other.fPath);
    fOwned = std::move(other.fOwned);
  }
  return *this;
}

FileBytes::~FileBytes() { Release(); }

// Unwatch comes before munmap, so the fault handler never puts a page at an address that no longer
// belongs to this mapping.
void FileBytes::Release() {
  MappedFileFaults::Unwatch(fFaultSlot);
  fFaultSlot = -1;
  if (fpMapped != nullptr) ::munmap(fpMapped, fMappedSize);
  fpMapped = nullptr;
  fMappedSize = 0;
  if (fFd >= 0) ::close(fFd);
  fFd = -1;
}

// The view points into the mapping or into fOwned, so it is valid only while this object holds
// those bytes.
std::string_view FileBytes::View() const {
  if (fpMapped != nullptr) return std::string_view(static_cast<const char*>(fpMapped), fMappedSize);
  return fOwned;
}
