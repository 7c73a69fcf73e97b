/*
 * Writes a split's filled record iterator as text under the fixed dump name in the temporary
 * directory.
 */
#include "frontend/driver/KVLRecordDump.h"

bool WriteRecordDump(const UADataFileIter& records, const std::filesystem::path& tempDir) {
  return records.GetTextFile(tempDir / kKVLRecordDumpName);
}
