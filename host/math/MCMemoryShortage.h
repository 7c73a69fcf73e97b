// Memory that a computation needs and cannot get. Where a large need is
// known (a matrix of the model, the columns of a data set), the code that
// meets the allocation failure throws this in place of the bare
// std::bad_alloc, saying what needed the memory and how much; the program
// reports it in one message with what the user can do.
#pragma once

#include <cstdint>
#include <new>
#include <string>
#include <utility>

class MCMemoryShortage : public std::bad_alloc {
 public:
  // `what`: a noun phrase ("a matrix of 8,001 by 8,001 values"); `bytes`:
  // what it needed, exactly or, with `atLeast`, at the least.
  MCMemoryShortage(std::string what, std::uint64_t bytes, bool atLeast = false)
      : fWhat(std::move(what)), fBytes(bytes), fbAtLeast(atLeast) {}
  const char* what() const noexcept override { return fWhat.c_str(); }
  std::uint64_t Bytes() const noexcept { return fBytes; }
  bool IsAtLeast() const noexcept { return fbAtLeast; }

 private:
  std::string fWhat;
  std::uint64_t fBytes;
  bool fbAtLeast;
};

// For a dense matrix of doubles whose storage could not be had.
[[noreturn]] void MCThrowMatrixShortage(long long nRows, long long nCols);

// "512 bytes", "3.4 MB", "1.2 GB" (powers of 1024).
std::string MCMemoryAmountText(std::uint64_t bytes);
// 50000000 -> "50,000,000"
std::string MCGroupedCountText(std::uint64_t n);
