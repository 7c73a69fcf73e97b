// libFuzzer target for the reader of statistics packages' data files
// (StatDataFile, with ReadStat's parsers). The first byte of an input chooses
// the format (.dta, .sas7bdat, .xpt, .sav, .por); the rest is the file. A
// refused file has one message naming it; an accepted one is a consistent
// data set that writes as CSV with its dictionary and reads back unchanged,
// and reads the same again.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "host/procedure/data/StatDataFile.h"
#include "tools/fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  if (size == 0) return 0;
  static constexpr DataFileFormat kFormats[] = {DataFileFormat::Dta, DataFileFormat::Sas7bdat, DataFileFormat::Xpt,
                                                DataFileFormat::Sav, DataFileFormat::Por};
  const DataFileFormat format = kFormats[bytes[0] % 5];
  const std::string_view file(reinterpret_cast<const char*>(bytes) + 1, size - 1);
  const std::string path = "data.file";
  const auto data = ReadStatDataBytes(file, path, format, nullptr);
  if (!data.Ok()) {
    fuzz_check::CheckRefusal(data.Error(), path);
    return 0;
  }
  fuzz_check::CheckConsistent(*data.Value());
  fuzz_check::CheckRoundTrip(*data.Value(), ',');
  const auto again = ReadStatDataBytes(file, path, format, nullptr);
  fuzz_check::Require(again.Ok(), "a file accepted once and refused the second time");
  fuzz_check::CheckSame(*data.Value(), *again.Value(), "when read again");
  return 0;
}
