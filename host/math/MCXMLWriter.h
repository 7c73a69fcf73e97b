// Writing an element tree as an XML document with its declaration, indented
// by two blanks, special characters escaped (pugixml). WriteTreeUTF8 writes
// UTF-8; WriteTree writes ISO-8859-1 (characters outside Latin-1 become
// "?"), the single-byte code page of this host. Both return false when the
// stream or file fails; they never throw.
#pragma once

#include <ostream>
#include <string>

#include "host/math/MCXMLElement.h"

namespace MCCommonXML {

bool WriteTree(const XMLElement& root, std::ostream& out);
bool WriteTreeUTF8(const XMLElement& root, std::ostream& out);
bool WriteTree(const XMLElement& root, const std::string& path);
bool WriteTreeUTF8(const XMLElement& root, const std::string& path);

} // namespace MCCommonXML
