// libFuzzer target for the dictionary (JSON) file reader, with the data file
// it describes. An input is the dictionary text; when it holds a NUL byte,
// the text after the first one is the data file, else a fixed file of
// numeric and string columns is used. The invariants are those of
// fuzz_check.h: one message naming the dictionary or the data file for a
// refused pair, and for an accepted one a consistent data set whose
// dictionary holds what was applied (missing values and value labels of the
// variable's type, formats valid) and that writes and reads back unchanged.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "host/procedure/data/DataSetFile.h"
#include "host/procedure/data/DictionaryFile.h"
#include "tools/fuzz/fuzz_check.h"

namespace {

constexpr std::string_view kData =
    "id,name,score,group,when\n"
    "1,Ann,2.5,1,x\n"
    "2,\"Bo, Jr.\",,2,NA\n"
    "3,,-9,1,\n"
    "4,Cy,1e3,3,y\n";

void CheckDictionaryApplied(const IndependentDataStore& data) {
  for (int c = 0; c < data.ColumnCount(); ++c) {
    const VEXA_Variable& v = *data.GetVariable(c);
    for (const OBS& m : v.GetMissingValues().GetDiscrete()) {
      fuzz_check::Require(m.IsString() != v.IsNumeric(), "a missing value of the wrong type");
      fuzz_check::Require(!m.IsSystemMissing(), "the system-missing value as a user-missing value");
    }
    fuzz_check::Require(v.IsNumeric() || !v.GetMissingValues().GetRange(), "a missing-value range on a string");
    for (const auto& [value, label] : v.GetValueLabels().Pairs())
      fuzz_check::Require(value.IsString() != v.IsNumeric(), "a value label of the wrong type");
    fuzz_check::Require(v.IsNumeric() || v.GetMeasurementLevel() != VEXA_MeasurementLevel::Scale,
                        "a string variable at the scale level");
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(bytes), size);
  const std::size_t nul = input.find('\0');
  const std::string_view dictionary = input.substr(0, nul);
  const std::string_view csv = nul == std::string_view::npos ? kData : input.substr(nul + 1);

  const auto data = ReadDataSetText(csv, "data.csv", dictionary, "dict.json");
  if (!data.Ok()) {
    fuzz_check::CheckRefusal(data.Error(), "dict.json", "data.csv");
    return 0;
  }
  const IndependentDataStore& store = *data.Value();
  fuzz_check::CheckDataSet(store, csv);
  CheckDictionaryApplied(store);
  fuzz_check::CheckRoundTrip(store, ',');
  return 0;
}
