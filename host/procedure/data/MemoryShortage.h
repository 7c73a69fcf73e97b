// Memory a run needs and cannot get. Where a large need is known (the data
// set's columns, for instance), the code that meets an allocation failure
// throws this in place of the bare std::bad_alloc, saying what needed the
// memory and about how much; the program reports it as one message with
// what the user can do, and ends without writing any result file.
#pragma once

#include <cstdint>
#include <new>
#include <string>
#include <utility>

class MemoryShortage : public std::bad_alloc {
 public:
  // `what`: a phrase such as "the 50,000,000 cases of 12 variables of the
  // data file big.csv need about 4.5 GB"; `bytes`: that amount.
  MemoryShortage(std::string what, std::uint64_t bytes) : fWhat(std::move(what)), fBytes(bytes) {}
  const char* what() const noexcept override { return fWhat.c_str(); }
  std::uint64_t Bytes() const noexcept { return fBytes; }

 private:
  std::string fWhat;
  std::uint64_t fBytes;
};

// "512 bytes", "3.4 MB", "1.2 GB" (powers of 1024).
std::string MemoryAmountText(std::uint64_t bytes);
// 50000000 -> "50,000,000"
std::string GroupedCountText(std::uint64_t n);
