// Formatting of catalogue texts. A text of the procedure is an English key
// with placeholders; once the catalogue has given the user's text, the
// arguments are put in:
//
//   ^n               argument n (1-based) as it is.
//   [FIRST:REST:]n   argument n is a list; its first element is written with
//                    the template FIRST, every further element with REST.
//                    Inside the templates %k and ^k stand for field k of the
//                    element (elements are tuples such as variable and value).
//   \:               a literal colon (the colon delimits list templates).
//
// "Split [%1 = %2:,^1 = ^2:]1" with the list ((region, North), (year, 2020))
// reads "Split region = North, year = 2020". The host writes list separators
// tightly; readable text puts one space after a comma or semicolon, and none
// around "*" (effects read "a*b"). Other separators stay as written.
//
// Substitution is one pass: an argument that itself contains "^2" or "[" is
// shown as written. A placeholder without an argument becomes empty; a list
// argument used as a plain placeholder reads "region = North, year = 2020";
// a plain argument used as a list is a list of one element of one field. A
// "[" that does not open a complete construct is an ordinary character.
#pragma once

#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class TextArgument {
 public:
  TextArgument(std::string text) : fText(std::move(text)) {}
  TextArgument(std::string_view text) : fText(text) {}
  TextArgument(const char* text) : fText(text) {}

  // A list argument: each element is a tuple of fields.
  static TextArgument List(std::vector<std::vector<std::string>> elements);

  bool IsList() const { return fbList; }
  const std::string& GetText() const { return fText; }
  // The elements of a list; a plain argument is one element of one field.
  std::vector<std::vector<std::string>> GetElements() const;
  // The argument as one text: a list reads "a = b, c = d".
  std::string Joined() const;

 private:
  TextArgument() = default;

  bool fbList = false;
  std::string fText;
  std::vector<std::vector<std::string>> fvElements;
};

// Puts the arguments into a (translated) text as described above.
std::string FormatText(std::string_view text, std::span<const TextArgument> args);
std::string FormatText(std::string_view text, std::initializer_list<TextArgument> args);
