/*
 * Writes an XMLElement tree through pugixml. Append copies the tree into a pugixml document
 * recursively. Write adds a declaration, saves the document indented by two spaces in UTF-8 or
 * Latin-1, and reports the stream state. The four public functions differ only in the encoding and
 * in writing to a stream or to a file.
 */
#include "host/math/MCXMLWriter.h"

#include <fstream>

#include <pugixml.hpp>

namespace MCCommonXML {

namespace {

void Append(const XMLElement& element, pugi::xml_node parent) {
  // Attributes keep their stored order, and the text goes in as one data node before the child
  // elements.
  pugi::xml_node node = parent.append_child(element.GetName().c_str());
  for (const auto& [name, value] : element.GetAttributes()) {
    node.append_attribute(name.c_str()).set_value(value.c_str());
  }
  if (!element.GetText().empty()) {
    node.append_child(pugi::node_pcdata).set_value(element.GetText().c_str());
  }
  for (const auto& child : element.GetChildren()) Append(*child, node);
}

bool Write(const XMLElement& root, std::ostream& out, bool utf8) {
  try {
    pugi::xml_document document;
    pugi::xml_node declaration = document.append_child(pugi::node_declaration);
    declaration.append_attribute("version").set_value("1.0");
    // The declared encoding comes from the same flag as the encoding given to save, so the two
    // agree.
    declaration.append_attribute("encoding").set_value(utf8 ? "UTF-8" : "ISO-8859-1");
    Append(root, document);
    document.save(out, "  ", pugi::format_indent, utf8 ? pugi::encoding_utf8 : pugi::encoding_latin1);
    out.flush();
    // The result is the stream state after the flush, so a failed write reports false.
    return static_cast<bool>(out);
  } catch (...) {
    // A stream with exceptions enabled, or memory exhaustion, is a failed write.
    return false;
  }
}

bool WriteFile(const XMLElement& root, const std::string& path, bool utf8) {
  // Binary mode writes the bytes exactly as pugixml produced them, and truncation replaces any
  // earlier file.
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  if (!file) return false;
  return Write(root, file, utf8);
}

} // namespace

bool WriteTree(const XMLElement& root, std::ostream& out) { return Write(root, out, false); }
bool WriteTreeUTF8(const XMLElement& root, std::ostream& out) { return Write(root, out, true); }
bool WriteTree(const XMLElement& root, const std::string& path) {
  return WriteFile(root, path, false);
}
bool WriteTreeUTF8(const XMLElement& root, const std::string& path) {
  return WriteFile(root, path, true);
}

} // namespace MCCommonXML
