// An XML element tree, built in memory and written in one go (the PMML
// document). Names, attribute values and text are UTF-8; they are stored
// cleaned for XML 1.0: invalid UTF-8 bytes become U+FFFD and the control
// characters XML forbids (below U+0020 other than tab, line feed and
// carriage return) are dropped. Escaping of &, <, >, quotes and line breaks
// happens when the tree is written (MCXMLWriter.h).
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace MCCommonXML {

class XMLElement {
 public:
  // A new element with the given tag name.
  static std::unique_ptr<XMLElement> Create(std::string_view name);

  // Creates a child element at the end of the children and returns it; the
  // parent owns it.
  XMLElement* AddChild(std::string_view name);
  // Adopts an element built elsewhere as the last child; returns it.
  XMLElement* AddChild(std::unique_ptr<XMLElement> child);

  // Adds an attribute (attributes keep their order; a repeated name replaces
  // the earlier value).
  void AddAttribute(std::string_view name, std::string_view value);
  // A double in the shortest form that reads back as the same double
  // ("0.1", "1e-300", "3"); NaN and infinities as "NaN", "INF", "-INF".
  void AddAttribute(std::string_view name, double value);
  void AddAttribute(std::string_view name, int value);
  void AddAttribute(std::string_view name, const char* value) {
    AddAttribute(name, std::string_view(value));
  }

  // Character content (written before the children).
  void SetText(std::string_view text);

  const std::string& GetName() const { return fName; }
  const std::string& GetText() const { return fText; }
  const std::vector<std::pair<std::string, std::string>>& GetAttributes() const {
    return fvAttributes;
  }
  // The value of an attribute, or null.
  const std::string* FindAttribute(std::string_view name) const;
  const std::vector<std::unique_ptr<XMLElement>>& GetChildren() const { return fvChildren; }

  // The text form of a double used by AddAttribute.
  static std::string FormatDouble(double value);
  // The cleaning applied to every stored string.
  static std::string CleanText(std::string_view text);

 private:
  explicit XMLElement(std::string_view name) : fName(CleanText(name)) {}

  std::string fName;
  std::string fText;
  std::vector<std::pair<std::string, std::string>> fvAttributes;
  std::vector<std::unique_ptr<XMLElement>> fvChildren;
};

} // namespace MCCommonXML
