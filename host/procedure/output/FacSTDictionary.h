// The host's translated-text table. Every title, label, footnote and message
// of a procedure is an English key; the table gives the user's text for it.
// English is the only language: most keys are their own text, while a key
// that ends in "..." or abbreviates has a fuller English sentence here. Each
// procedure has its own entries (selected with SetProcedure by the command
// name, without regard to case); a key that neither the procedure's entries
// nor the host's common entries know is its own text.
//
// A full text keeps the placeholders of its key with the same numbering
// ("^1".."^9" and the list constructs of TextFormat.h), so the arguments a
// procedure passes with a key fit the text.
#pragma once

#include <initializer_list>
#include <map>
#include <span>
#include <string>
#include <string_view>

#include "host/procedure/output/TextCatalogue.h"
#include "host/procedure/output/TextFormat.h"

class FacSTDictionary final : public ITextCatalogue {
 public:
  // The host's common entries and the entries of the procedures it knows.
  FacSTDictionary();

  // Selects the entries of a procedure by its command name ("KORVEL").
  // Returns false (and selects only the common entries) for an unknown one.
  bool SetProcedure(std::string_view procedure);
  const std::string& GetProcedure() const { return fProcedure; }

  // The user's text for a key; the key itself when no entry has it.
  std::string LookUp(std::string_view key) const override;
  // The same with the arguments put in (TextFormat.h).
  std::string LookUp(std::string_view key, std::span<const TextArgument> args) const;
  std::string LookUp(std::string_view key, std::initializer_list<TextArgument> args) const;

  // Adds or replaces an entry of a procedure ("" for the common entries).
  void AddText(std::string_view procedure, std::string_view key, std::string_view text);

 private:
  using Table = std::map<std::string, std::string, std::less<>>;

  const std::string* Find(std::string_view procedure, std::string_view key) const;

  std::map<std::string, Table, std::less<>> fTables; // by upper-case procedure name
  std::string fProcedure;
};
