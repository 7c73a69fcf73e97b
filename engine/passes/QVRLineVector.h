// A vector whose storage has cache lines of its own.
//
// The threads of a pass each write their own slot of partial sums and their
// own row scratch for every record. Small buffers allocated one after another
// sit side by side on the heap, so two threads' buffers could share a cache
// line and every write of one would evict the line from the other's core.
// QVRLineVector rounds its storage out to whole cache lines, aligned on a
// line, so that what one thread writes never shares a line with another's.
#pragma once

#include <cstddef>
#include <new>
#include <vector>

inline constexpr std::size_t kQVRCacheLine = 64;

template <class T>
struct QVRLineAllocator {
  using value_type = T;

  QVRLineAllocator() = default;
  template <class U>
  QVRLineAllocator(const QVRLineAllocator<U>&) noexcept {}

  T* allocate(std::size_t n) {
    return static_cast<T*>(::operator new(Bytes(n), std::align_val_t{kQVRCacheLine}));
  }
  void deallocate(T* p, std::size_t n) noexcept { ::operator delete(p, Bytes(n), std::align_val_t{kQVRCacheLine}); }

  template <class U>
  bool operator==(const QVRLineAllocator<U>&) const noexcept {
    return true;
  }

 private:
  static std::size_t Bytes(std::size_t n) {
    return (n * sizeof(T) + kQVRCacheLine - 1) / kQVRCacheLine * kQVRCacheLine;
  }
};

template <class T>
using QVRLineVector = std::vector<T, QVRLineAllocator<T>>;
