// The developer listing of a split's encoded records: the records as the
// component reads them (sorted by subject when the records are), written as
// text to "korvel_sorted_encoded_records.txt" in the temporary directory.
// It is no product output; a developer switch of the host turns it on.
#pragma once

#include <filesystem>

#include "host/procedure/adapter/UADataFileIter.h"

inline constexpr const char* kKVLRecordDumpName = "korvel_sorted_encoded_records.txt";

// Writes the dump of `records` (filled) into `tempDir`, replacing an earlier
// one; false when it cannot be written.
bool WriteRecordDump(const UADataFileIter& records, const std::filesystem::path& tempDir);
