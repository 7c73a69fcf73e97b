/*
 * Collects output in a 64 KiB string and hands it to the descriptor with raw write calls. overflow
 * and xsputn fill the buffer and drain it when it fills, and sync drains it on a flush. Finish
 * must run last: it drains, closes, and turns the first recorded errno into a message and a
 * status.
 */
#include "cli/StandardOutput.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

constexpr std::size_t kBufferSize = 1 << 16;
constexpr int kExitFailed = 1;

} // namespace

StandardOutputBuffer::StandardOutputBuffer(int fd) : fFd(fd) { fBuffer.reserve(kBufferSize); }

StandardOutputBuffer::~StandardOutputBuffer() {
  // Without Finish, the buffer is still written out, but nothing is closed or reported.
  if (!fbClosed) Drain();
}

bool StandardOutputBuffer::WriteAll(const char* data, std::size_t size) {
  // Once a failure is recorded, every later write is dropped without calling write.
  if (fError != 0) return false;
  while (size > 0) {
    const ssize_t n = ::write(fFd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      fError = errno;
      return false;
    }
    // A partial write continues with the bytes that remain.
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

bool StandardOutputBuffer::Drain() {
  const bool ok = WriteAll(fBuffer.data(), fBuffer.size());
  // The buffer is emptied even after a failure, so failed bytes are not sent again.
  fBuffer.clear();
  return ok;
}

StandardOutputBuffer::int_type StandardOutputBuffer::overflow(int_type c) {
  // An eof argument is a plain flush request.
  if (traits_type::eq_int_type(c, traits_type::eof())) return Drain() ? traits_type::not_eof(c) : traits_type::eof();
  fBuffer.push_back(traits_type::to_char_type(c));
  if (fBuffer.size() >= kBufferSize && !Drain()) return traits_type::eof();
  return c;
}

std::streamsize StandardOutputBuffer::xsputn(const char* s, std::streamsize n) {
  const auto size = static_cast<std::size_t>(n);
  // With 60000 bytes buffered, 10000 more do not fit (70000 ≥ 65536). The buffer is drained, then
  // the 10000 bytes are written directly.
  if (fBuffer.size() + size < kBufferSize) {
    fBuffer.append(s, size);
    return n;
  }
  // Returning 0 tells the stream that nothing was taken.
  if (!Drain() || !WriteAll(s, size)) return 0;
  return n;
}

int StandardOutputBuffer::sync() { return Drain() ? 0 : -1; }

int StandardOutputBuffer::Finish(std::ostream& err, int status) {
  Drain();
  fbClosed = true;
  // A close that fails with EBADF leaves fError unchanged.
  if (::close(fFd) != 0 && errno != EBADF && fError == 0) fError = errno;
  if (fError == 0) return status;
  err << "Error: The output could not be written to standard output (" << std::strerror(fError)
      << "); what it received is incomplete.\n";
  err.flush();
  // A nonzero status passed in is kept, so 2 stays 2.
  return status == 0 ? kExitFailed : status;
}
