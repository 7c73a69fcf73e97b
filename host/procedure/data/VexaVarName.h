// A variable name of the data set. Names compare without regard to the case
// of ASCII letters ("Age" and "AGE" are the same variable) while keeping the
// spelling the user gave for display.
//
// A valid name starts with a letter, '@', '#' or a non-ASCII character, goes
// on with letters, digits, '_', '.', '@', '#', '$' or non-ASCII characters,
// does not end with '.', has at most kMaxLength bytes and is not one of the
// reserved words of the command language (ALL AND BY EQ GE GT LE LT NE NOT OR
// TO WITH).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

class VexaVarName {
 public:
  static constexpr std::size_t kMaxLength = 64;

  VexaVarName() = default;
  explicit VexaVarName(std::string_view name) : fName(name) {}

  const std::string& str() const { return fName; }
  std::string GetUpper() const;
  bool empty() const { return fName.empty(); }

  // Case-insensitive equality.
  bool operator==(const VexaVarName& other) const;

  static bool IsValidName(std::string_view name);
  static bool IsReservedWord(std::string_view word);

 private:
  std::string fName;
};
