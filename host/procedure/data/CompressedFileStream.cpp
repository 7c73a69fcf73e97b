/*
 * Reads a gzip or zstd file through a Decoder that hides the codec. Read refills an input block
 * with Refill and feeds it to Decode, repeating until the caller's buffer is full or the data end.
 * When a member or frame ends, the decoder is reset so that the next one starts fresh. At end of
 * file the data count as complete only when the decoder stands between members. fConsumed counts
 * the compressed bytes decoded, and the messages use it as the offset. Open records the size and
 * modification time for CheckUnchanged; Rewind restarts only a regular file.
 */
#include "host/procedure/data/CompressedFileStream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include <fmt/format.h>
#include <zlib.h>
#include <zstd.h>
#include <zstd_errors.h>

namespace {

// Compressed bytes are read from the file in blocks of this size.
constexpr std::size_t kInputBlock = std::size_t{1} << 18;

// Example: 5 s and 7 ns give 5000000007.
long long ModificationNs(const struct stat& info) {
  return static_cast<long long>(info.st_mtim.tv_sec) * 1000000000LL + info.st_mtim.tv_nsec;
}

std::string ChangedMessage(const std::string& path) {
  return fmt::format("{}: the file changed while it was read (another program wrote to it or shortened it); "
                     "run again once it is complete.",
                     path);
}

} // namespace

// One codec's state. Decode takes what it can of the input and gives what it
// can of the output; Between says whether the decoder stands between whole
// members (gzip) or frames (zstd), where the data may end.
class CompressedFileStream::Decoder {
 public:
  // Going: more input or output room is needed. MemberEnd: one member or frame is complete. Fault:
  // the data cannot be decoded.
  enum class Step { Going, MemberEnd, Fault };
  virtual ~Decoder() = default;
  virtual Step Decode(const char* in, std::size_t inSize, char* out, std::size_t outSize, std::size_t& consumed,
                      std::size_t& produced, std::string& fault) = 0;
  // Makes ready for the next member, or for the data's first byte again.
  virtual void Reset() = 0;
  virtual bool Between() const = 0;
  virtual const char* Name() const = 0;
};

namespace {

class GzipDecoder final : public CompressedFileStream::Decoder {
 public:
  GzipDecoder() {
    // 15 + 32: the largest window, and a gzip or zlib header recognized.
    fbReady = inflateInit2(&fStream, 15 + 32) == Z_OK;
  }
  ~GzipDecoder() override {
    if (fbReady) inflateEnd(&fStream);
  }
  bool Ready() const { return fbReady; }

  Step Decode(const char* in, std::size_t inSize, char* out, std::size_t outSize, std::size_t& consumed,
              std::size_t& produced, std::string& fault) override {
    // zlib counts in unsigned int: the blocks here are far smaller.
    fStream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in));
    fStream.avail_in = static_cast<uInt>(inSize);
    fStream.next_out = reinterpret_cast<Bytef*>(out);
    fStream.avail_out = static_cast<uInt>(outSize);
    const int rc = inflate(&fStream, Z_NO_FLUSH);
    // Both counts come from how much of each buffer inflate left unused.
    consumed = inSize - fStream.avail_in;
    produced = outSize - fStream.avail_out;
    // Cleared first, so every step other than a member end leaves the decoder inside a member.
    fbBetween = false;
    switch (rc) {
      case Z_OK:
      case Z_BUF_ERROR: // no progress possible with this input: more is needed
        return Step::Going;
      case Z_STREAM_END:
        fbBetween = true;
        return Step::MemberEnd;
      case Z_MEM_ERROR:
        // Out of memory is thrown rather than worded as a fault of the file.
        throw std::bad_alloc();
      default:
        // zlib may leave msg null, hence the fallback text.
        fault = fStream.msg != nullptr ? fStream.msg : "invalid data";
        return Step::Fault;
    }
  }
  void Reset() override {
    // inflateReset readies the stream for a new header without freeing and reallocating its state.
    inflateReset(&fStream);
    fbBetween = true;
  }
  bool Between() const override { return fbBetween; }
  const char* Name() const override { return "gzip"; }

 private:
  z_stream fStream{};
  bool fbReady = false;
  bool fbBetween = true;
};

class ZstdDecoder final : public CompressedFileStream::Decoder {
 public:
  ZstdDecoder() : fpContext(ZSTD_createDCtx()) {}
  ~ZstdDecoder() override { ZSTD_freeDCtx(fpContext); }
  bool Ready() const { return fpContext != nullptr; }

  Step Decode(const char* in, std::size_t inSize, char* out, std::size_t outSize, std::size_t& consumed,
              std::size_t& produced, std::string& fault) override {
    ZSTD_inBuffer input{in, inSize, 0};
    ZSTD_outBuffer output{out, outSize, 0};
    // A return of 0 means a frame is finished and flushed; anything else hints at more input to
    // come.
    const std::size_t rc = ZSTD_decompressStream(fpContext, &output, &input);
    consumed = input.pos;
    produced = output.pos;
    if (ZSTD_isError(rc)) {
      if (ZSTD_getErrorCode(rc) == ZSTD_error_memory_allocation) throw std::bad_alloc();
      fault = ZSTD_getErrorName(rc);
      return Step::Fault;
    }
    // 0: a frame is decoded and wholly given out.
    fbBetween = rc == 0;
    return fbBetween ? Step::MemberEnd : Step::Going;
  }
  void Reset() override {
    // A session-only reset clears the frame in progress but keeps the context's parameters.
    ZSTD_DCtx_reset(fpContext, ZSTD_reset_session_only);
    fbBetween = true;
  }
  bool Between() const override { return fbBetween; }
  const char* Name() const override { return "zstd"; }

 private:
  ZSTD_DCtx* fpContext;
  bool fbBetween = true;
};

} // namespace

CompressedFileStream::CompressedFileStream(std::string path, int fd, long long size, long long mtimeNs,
                                           std::unique_ptr<Decoder> decoder)
    : fPath(std::move(path)),
      fFd(fd),
      fSize(size),
      fMTimeNs(mtimeNs),
      fpDecoder(std::move(decoder)),
      fpInput(new char[kInputBlock]) {}

CompressedFileStream::~CompressedFileStream() {
  if (fFd >= 0) ::close(fFd);
}

FileResult<std::unique_ptr<CompressedFileStream>> CompressedFileStream::Open(const std::string& path,
                                                                             CompressionCodec codec) {
  using Result = FileResult<std::unique_ptr<CompressedFileStream>>;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return Result::Failure(fmt::format("{}: cannot open the file ({}).", path, std::strerror(errno)));
  struct stat info {};
  // When fstat fails, info stays zeroed, so S_ISDIR is false and the reason is strerror(errno),
  // taken before close can change errno.
  if (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
    const std::string reason = S_ISDIR(info.st_mode) ? "it is a directory" : std::strerror(errno);
    ::close(fd);
    return Result::Failure(fmt::format("{}: cannot read the file ({}).", path, reason));
  }
  std::unique_ptr<Decoder> decoder;
  if (codec == CompressionCodec::Gzip) {
    auto gzip = std::make_unique<GzipDecoder>();
    // No object owns the descriptor yet, so it is closed before the throw.
    if (!gzip->Ready()) {
      ::close(fd);
      throw std::bad_alloc();
    }
    decoder = std::move(gzip);
  } else {
    auto zstd = std::make_unique<ZstdDecoder>();
    if (!zstd->Ready()) {
      ::close(fd);
      throw std::bad_alloc();
    }
    decoder = std::move(zstd);
  }
  // Only a regular file can be read a second time.
  const long long size = S_ISREG(info.st_mode) ? static_cast<long long>(info.st_size) : -1;
  return Result::Success(std::unique_ptr<CompressedFileStream>(
      new CompressedFileStream(path, fd, size, ModificationNs(info), std::move(decoder))));
}

FileStatus CompressedFileStream::Refill() {
  // Emptied first, so a failed read leaves no stale bytes to decode.
  fInputBegin = 0;
  fInputEnd = 0;
  for (;;) {
    const ssize_t got = ::read(fFd, fpInput.get(), kInputBlock);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return FileStatus::Failure(fmt::format("{}: cannot read the file ({}).", fPath, std::strerror(errno)));
    // A read of 0 bytes marks the end of the file and leaves the block empty.
    if (got == 0) fbFileEnd = true;
    fInputEnd = static_cast<std::size_t>(got);
    return FileStatus::Success();
  }
}

FileResult<std::size_t> CompressedFileStream::Read(char* out, std::size_t capacity) {
  using Result = FileResult<std::size_t>;
  std::size_t total = 0;
  while (total < capacity && !fbDataEnd) {
    if (fInputBegin == fInputEnd && !fbFileEnd) {
      if (const FileStatus read = Refill(); !read.Ok()) return Result::Failure(read.Error());
    }
    if (fInputBegin == fInputEnd && fbFileEnd) {
      // No compressed byte was decoded before the file ended: the file has no data at all.
      if (fConsumed == 0)
        return Result::Failure(
            fmt::format("{}: the file is empty; a {} file holds at least the compressed form of an empty text.",
                        fPath, fpDecoder->Name()));
      // Example: a gzip file cut in the middle of a member ends with Between false and is
      // reported, with fConsumed as its length.
      if (!fpDecoder->Between())
        return Result::Failure(fmt::format("{}: the compressed data end early, after {} bytes of the file (is the "
                                           "file cut short?).",
                                           fPath, fConsumed));
      // From here on, every Read returns 0.
      fbDataEnd = true;
      break;
    }
    std::size_t consumed = 0;
    std::size_t produced = 0;
    std::string fault;
    const Decoder::Step step = fpDecoder->Decode(fpInput.get() + fInputBegin, fInputEnd - fInputBegin, out + total,
                                                 capacity - total, consumed, produced, fault);
    if (step == Decoder::Step::Fault) {
      // A fault at the very first bytes means the file is not in this format at all.
      if (fConsumed == 0)
        return Result::Failure(fmt::format("{}: the file is not {} data ({}), though its name says so.", fPath,
                                           fpDecoder->Name(), fault));
      // The offset counts from 1: with fConsumed 1000 and 20 bytes consumed in this call, the
      // message says byte 1021.
      return Result::Failure(fmt::format("{}: the compressed data are corrupt near byte {} of the file ({}).", fPath,
                                         fConsumed + static_cast<long long>(consumed) + 1, fault));
    }
    // Input and room for output, and neither used: the decoder is stuck on
    // data it can make nothing of.
    if (consumed == 0 && produced == 0 && step == Decoder::Step::Going)
      return Result::Failure(fmt::format("{}: the compressed data are corrupt near byte {} of the file.", fPath,
                                         fConsumed + 1));
    fInputBegin += consumed;
    fConsumed += static_cast<long long>(consumed);
    total += produced;
    // A member (frame) has ended: the next one, if any, starts from a fresh state.
    if (step == Decoder::Step::MemberEnd) fpDecoder->Reset();
  }
  return Result::Success(total);
}

FileStatus CompressedFileStream::Rewind() {
  if (fSize < 0 || ::lseek(fFd, 0, SEEK_SET) != 0)
    return FileStatus::Failure(
        fmt::format("{}: the file cannot be read a second time (it is not a regular file).", fPath));
  // The counters return to zero as well, so the offsets in messages and the empty-file check start
  // over.
  fpDecoder->Reset();
  fInputBegin = 0;
  fInputEnd = 0;
  fConsumed = 0;
  fbFileEnd = false;
  fbDataEnd = false;
  return FileStatus::Success();
}

FileStatus CompressedFileStream::CheckUnchanged() const {
  // A pipe or device has no size to compare, so it always passes.
  if (fSize < 0) return FileStatus::Success();
  struct stat now {};
  if (::fstat(fFd, &now) != 0)
    return FileStatus::Failure(fmt::format("{}: cannot read the file ({}).", fPath, std::strerror(errno)));
  if (static_cast<long long>(now.st_size) != fSize || ModificationNs(now) != fMTimeNs)
    return FileStatus::Failure(ChangedMessage(fPath));
  return FileStatus::Success();
}
