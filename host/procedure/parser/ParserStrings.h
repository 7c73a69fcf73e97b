// String helpers of the command language. Keywords and variable names are
// compared without regard to letter case; only ASCII letters fold (bytes of
// multi-byte UTF-8 characters are compared as they are, so names written in
// other alphabets must match exactly).
#pragma once

#include <string>
#include <string_view>

// The text with ASCII letters in upper case.
std::string GetUpperString(std::string_view text);

// True when the two texts are equal apart from the case of ASCII letters.
bool AreStringsEqualCase(std::string_view a, std::string_view b);

// Variable-name equality: case-insensitive like keywords, and trailing blanks
// (as padded names read from fixed-width files carry) are ignored.
bool AreVarNamesEqualCase(std::string_view a, std::string_view b);

// Decimal text of an integer ("-12").
std::string IntegerToString(long long value);

// A name with a numeric suffix: AppendIndexToString("Mean", 3) is "Mean_3".
// Used to name the members of a group of new variables made from one root.
std::string AppendIndexToString(std::string_view root, long long index);

// The shortest decimal text that reads back as the same double ("0.5",
// "1e-17", "95"). Used for numbers quoted in messages.
std::string NumberToString(double value);
