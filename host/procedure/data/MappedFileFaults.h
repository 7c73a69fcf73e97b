// Faults of files mapped into memory. Reading a mapped file that another
// process has shortened, or whose disk fails, raises SIGBUS at the first
// byte that is no longer there, which would end the program. While a mapping
// is watched here, such a fault is caught instead: the page that faulted is
// replaced by a page of zero bytes (a private anonymous page at the same
// address), the mapping is marked, and the read goes on. The owner of the
// mapping asks Faulted() when it has finished reading and treats the bytes
// as unusable when it says yes (FileBytes::CheckUnchanged).
//
// The handler does no more than compare addresses, map one page and set a
// flag. A SIGBUS outside every watched mapping restores the action that was
// there before and returns, so the same fault comes again and is handled as
// it would have been without us (the default ends the program).
//
// A signal handler has no context of its own, so the watched mappings live
// in one fixed table for the process; Watch returns -1 when it is full, and
// the caller then reads the file instead of mapping it.
#pragma once

#include <cstddef>

namespace MappedFileFaults {

// Watches [begin, begin + size); returns the slot, or -1.
int Watch(const void* begin, std::size_t size);
// True when a fault in the slot's mapping has been caught since Watch.
bool Faulted(int slot);
// Stops watching (before the mapping is removed).
void Unwatch(int slot);

} // namespace MappedFileFaults
