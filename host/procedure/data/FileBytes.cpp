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

namespace {

std::string SystemReason(int error) { return std::strerror(error); }

// Closes a descriptor when it goes out of scope.
class FdCloser {
 public:
  explicit FdCloser(int fd) : fFd(fd) {}
  FdCloser(const FdCloser&) = delete;
  FdCloser& operator=(const FdCloser&) = delete;
  ~FdCloser() {
    if (fFd >= 0) ::close(fFd);
  }

 private:
  int fFd;
};

} // namespace

FileResult<FileBytes> FileBytes::Read(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return FileResult<FileBytes>::Failure(fmt::format("{}: cannot open the file ({}).", path, SystemReason(errno)));
  const FdCloser closer(fd);
  struct stat info {};
  if (::fstat(fd, &info) != 0)
    return FileResult<FileBytes>::Failure(fmt::format("{}: cannot read the file ({}).", path, SystemReason(errno)));
  if (S_ISDIR(info.st_mode))
    return FileResult<FileBytes>::Failure(fmt::format("{}: cannot read the file (it is a directory).", path));

  FileBytes bytes;
  if (S_ISREG(info.st_mode) && info.st_size > 0) {
    const auto size = static_cast<std::size_t>(info.st_size);
    void* const mapped = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (mapped != MAP_FAILED) {
      ::madvise(mapped, size, MADV_SEQUENTIAL);
      bytes.fpMapped = mapped;
      bytes.fMappedSize = size;
      return FileResult<FileBytes>::Success(std::move(bytes));
    }
  }
  // Not mappable (a pipe, an empty or special file): read it to the end.
  char buffer[1 << 16];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) continue;
      return FileResult<FileBytes>::Failure(fmt::format("{}: cannot read the file ({}).", path, SystemReason(errno)));
    }
    bytes.fOwned.append(buffer, static_cast<std::size_t>(got));
  }
  return FileResult<FileBytes>::Success(std::move(bytes));
}

void FileBytes::Release(std::size_t begin, std::size_t end) const {
  if (fpMapped == nullptr) return;
  const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  const std::size_t first = (begin + page - 1) / page * page;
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

FileBytes::FileBytes(FileBytes&& other) noexcept
    : fpMapped(std::exchange(other.fpMapped, nullptr)),
      fMappedSize(std::exchange(other.fMappedSize, 0)),
      fOwned(std::move(other.fOwned)) {}

FileBytes& FileBytes::operator=(FileBytes&& other) noexcept {
  if (this != &other) {
    Release();
    fpMapped = std::exchange(other.fpMapped, nullptr);
    fMappedSize = std::exchange(other.fMappedSize, 0);
    fOwned = std::move(other.fOwned);
  }
  return *this;
}

FileBytes::~FileBytes() { Release(); }

void FileBytes::Release() {
  if (fpMapped != nullptr) ::munmap(fpMapped, fMappedSize);
  fpMapped = nullptr;
  fMappedSize = 0;
}

std::string_view FileBytes::View() const {
  if (fpMapped != nullptr) return std::string_view(static_cast<const char*>(fpMapped), fMappedSize);
  return fOwned;
}
