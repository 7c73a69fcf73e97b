#include "host/procedure/data/MappedFileFaults.h"

#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <mutex>

namespace MappedFileFaults {
namespace {

constexpr int kSlots = 16;

struct Slot {
  std::atomic<bool> fbUsed{false};
  std::atomic<std::uintptr_t> fBegin{0};
  std::atomic<std::uintptr_t> fEnd{0}; // 0 while the slot is being filled or emptied
  std::atomic<bool> fbFaulted{false};
};

Slot gSlots[kSlots];
std::uintptr_t gPageSize = 4096;  // set before the handler is installed
struct sigaction gPrevious {};
std::once_flag gInstalled;
static_assert(std::atomic<std::uintptr_t>::is_always_lock_free);
static_assert(std::atomic<bool>::is_always_lock_free);

extern "C" void OnBusError(int signal, siginfo_t* info, void*) {
  const auto address = reinterpret_cast<std::uintptr_t>(info->si_addr);
  for (Slot& slot : gSlots) {
    const std::uintptr_t begin = slot.fBegin.load(std::memory_order_acquire);
    const std::uintptr_t end = slot.fEnd.load(std::memory_order_acquire);
    if (end == 0 || address < begin || address >= end) continue;
    const std::uintptr_t page = address & ~(gPageSize - 1);
    // The file's page becomes a page of zeros at the same address; the
    // faulting read then runs again and succeeds.
    void* const zero = ::mmap(reinterpret_cast<void*>(page), gPageSize, PROT_READ,
                              MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
    if (zero == MAP_FAILED) break;
    slot.fbFaulted.store(true, std::memory_order_release);
    return;
  }
  // Not ours (or no page could be put in place): as if we were not here.
  ::sigaction(signal, &gPrevious, nullptr);
}

void Install() {
  gPageSize = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  struct sigaction action {};
  action.sa_sigaction = OnBusError;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_SIGINFO | SA_RESTART;
  ::sigaction(SIGBUS, &action, &gPrevious);
}

} // namespace

int Watch(const void* begin, std::size_t size) {
  std::call_once(gInstalled, Install);
  for (int i = 0; i < kSlots; ++i) {
    Slot& slot = gSlots[i];
    bool expected = false;
    if (!slot.fbUsed.compare_exchange_strong(expected, true, std::memory_order_acq_rel)) continue;
    slot.fbFaulted.store(false, std::memory_order_relaxed);
    slot.fBegin.store(reinterpret_cast<std::uintptr_t>(begin), std::memory_order_relaxed);
    slot.fEnd.store(reinterpret_cast<std::uintptr_t>(begin) + size, std::memory_order_release);
    return i;
  }
  return -1;
}

bool Faulted(int slot) { return slot >= 0 && gSlots[slot].fbFaulted.load(std::memory_order_acquire); }

void Unwatch(int slot) {
  if (slot < 0) return;
  gSlots[slot].fEnd.store(0, std::memory_order_release);
  gSlots[slot].fBegin.store(0, std::memory_order_relaxed);
  gSlots[slot].fbUsed.store(false, std::memory_order_release);
}

} // namespace MappedFileFaults
