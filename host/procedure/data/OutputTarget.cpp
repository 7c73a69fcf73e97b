#include "host/procedure/data/OutputTarget.h"

#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <fmt/format.h>

namespace {

// The kernel's own limit on links followed in one lookup.
constexpr int kMaxLinks = 40;

std::string DirectoryOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// True when the path's directory is inside /proc: its entries there (the
// process's descriptors above all) are links that the kernel resolves to
// open files, not to names a rename could replace.
bool InProcFileSystem(const std::string& path) {
  const std::unique_ptr<char, decltype(&std::free)> real(::realpath(DirectoryOf(path).c_str(), nullptr), &std::free);
  if (!real) return false;
  const std::string_view dir(real.get());
  return dir == "/proc" || dir.starts_with("/proc/");
}

FileResult<OutputTarget> Failure(const std::string& path, const std::string& reason) {
  return FileResult<OutputTarget>::Failure(fmt::format("{}: cannot write the file ({}).", path, reason));
}

} // namespace

FileResult<OutputTarget> ResolveOutputTarget(const std::string& path) {
  if (path.empty() || path.back() == '/') return FileResult<OutputTarget>::Failure(fmt::format("{}: not a file name.", path));
  std::string current = path;
  for (int link = 0; link <= kMaxLinks; ++link) {
    if (InProcFileSystem(current)) return FileResult<OutputTarget>::Success({OutputTarget::Kind::InPlace, path});
    struct stat info {};
    if (::lstat(current.c_str(), &info) != 0) {
      if (errno == ENOENT) return FileResult<OutputTarget>::Success({OutputTarget::Kind::Replace, current});
      return Failure(path, std::strerror(errno));
    }
    if (S_ISREG(info.st_mode)) return FileResult<OutputTarget>::Success({OutputTarget::Kind::Replace, current});
    if (S_ISDIR(info.st_mode)) return Failure(path, std::strerror(EISDIR));
    if (!S_ISLNK(info.st_mode)) return FileResult<OutputTarget>::Success({OutputTarget::Kind::InPlace, path});
    char buffer[PATH_MAX];
    const ssize_t n = ::readlink(current.c_str(), buffer, sizeof buffer);
    if (n < 0) return Failure(path, std::strerror(errno));
    if (static_cast<std::size_t>(n) >= sizeof buffer) return Failure(path, std::strerror(ENAMETOOLONG));
    std::string target(buffer, static_cast<std::size_t>(n));
    // A relative link is relative to the directory that holds the link.
    if (target.empty() || target.front() != '/') target = DirectoryOf(current) + "/" + target;
    current = std::move(target);
  }
  return Failure(path, std::strerror(ELOOP));
}
