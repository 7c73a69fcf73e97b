/*
 * Resolves a key in two steps: the selected procedure's table, then the common table, and
 * otherwise the key itself. The formatted look-ups put the arguments into whichever text was
 * found.
 */
#include "host/procedure/output/FacSTDictionary.h"

#include "host/procedure/output/FacSTDictionaryTexts.h"
#include "host/procedure/parser/ParserStrings.h"

FacSTDictionary::FacSTDictionary() {
  // Makes the common table exist even while empty, so Find for "" always reaches a table.
  fTables[""];
  // Loading these entries also makes KORVEL a name that SetProcedure accepts.
  for (const FacSTEntry& e : KorvelEnglishTexts()) AddText("KORVEL", e.fKey, e.fText);
}

bool FacSTDictionary::SetProcedure(std::string_view procedure) {
  const std::string upper = GetUpperString(procedure);
  // An unknown or empty name clears the selection, so later look-ups use only the common entries.
  if (upper.empty() || fTables.find(upper) == fTables.end()) {
    fProcedure.clear();
    return false;
  }
  fProcedure = upper;
  return true;
}

const std::string* FacSTDictionary::Find(std::string_view procedure, std::string_view key) const {
  const auto table = fTables.find(procedure);
  if (table == fTables.end()) return nullptr;
  const auto entry = table->second.find(key);
  return entry == table->second.end() ? nullptr : &entry->second;
}

std::string FacSTDictionary::LookUp(std::string_view key) const {
  if (!fProcedure.empty()) {
    if (const std::string* text = Find(fProcedure, key)) return *text;
  }
  // A procedure entry shadows a common entry with the same key; the common table is reached only
  // when the procedure has none.
  if (const std::string* text = Find("", key)) return *text;
  return std::string(key);
}

std::string FacSTDictionary::LookUp(std::string_view key, std::span<const TextArgument> args) const {
  return FormatText(LookUp(key), args);
}

std::string FacSTDictionary::LookUp(std::string_view key, std::initializer_list<TextArgument> args) const {
  return FormatText(LookUp(key), std::span<const TextArgument>(args.begin(), args.size()));
}

void FacSTDictionary::AddText(std::string_view procedure, std::string_view key, std::string_view text) {
  // Procedure names are stored in upper case to match SetProcedure; keys keep their case, and a
  // repeated key replaces the text.
  fTables[GetUpperString(procedure)].insert_or_assign(std::string(key), std::string(text));
}
