// libFuzzer target for compressed CSV files: the input (after its first
// byte, whose low bit chooses gzip or zstd) is the compressed file, read
// from a memory file through the decompressing stream and the CSV reader. A
// refused file has one message naming it; an accepted one is a consistent
// data set that writes as CSV and reads back unchanged.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "host/procedure/data/CompressedFileStream.h"
#include "host/procedure/data/CsvReader.h"
#include "tools/fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  if (size == 0) return 0;
  const CompressionCodec codec = (bytes[0] & 1u) != 0 ? CompressionCodec::Zstd : CompressionCodec::Gzip;
  const int fd = ::memfd_create("fuzz", MFD_CLOEXEC);
  fuzz_check::Require(fd >= 0, "no memory file");
  fuzz_check::Require(::write(fd, bytes + 1, size - 1) == static_cast<ssize_t>(size - 1), "a short write");
  const std::string path = "/proc/self/fd/" + std::to_string(fd);
  auto stream = CompressedFileStream::Open(path, codec);
  ::close(fd);
  if (!stream.Ok()) {
    fuzz_check::CheckRefusal(stream.Error(), path);
    return 0;
  }
  const auto data = ReadCsvData(*stream.Value(), path, CsvOptions{}, {}, 1 + size % 97);
  if (!data.Ok()) {
    fuzz_check::CheckRefusal(data.Error(), path);
    return 0;
  }
  fuzz_check::CheckConsistent(*data.Value());
  fuzz_check::CheckRoundTrip(*data.Value(), ',');
  return 0;
}
