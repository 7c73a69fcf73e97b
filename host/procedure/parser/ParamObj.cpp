/*
 * Reads a parsed keyword value back in the forms procedures ask for. These are plain text with its
 * qualifier, the variable list as name–qualifier pairs or as crossed terms, the first token, a
 * file or data set specification, and a named alternative. Returned pointers point into this
 * object's own storage, so they are valid only while it lives unchanged.
 */
#include "host/procedure/parser/ParamObj.h"

#include "host/procedure/parser/ParserStrings.h"

ParamObj::ParamObj(std::string name, ValueKind kind, MessageLocation where)
    : fName(std::move(name)), fKind(kind), fWhere(where) {}

ParamObj::~ParamObj() = default;
ParamObj::ParamObj(ParamObj&&) noexcept = default;
ParamObj& ParamObj::operator=(ParamObj&&) noexcept = default;

bool ParamObj::getStringAndQual(std::string& value, std::string& qual) const {
  value = fValueText;
  // The qualifier is cleared first, so a reused string never keeps an old qualifier. The return
  // value tells whether one was written.
  qual.clear();
  if (!fpQualifier) return false;
  qual = fpQualifier->fValueText;
  return true;
}

std::vector<std::pair<VexaVarName, const ParamObj*>> ParamObj::getStringQualList() const {
  std::vector<std::pair<VexaVarName, const ParamObj*>> out;
  for (const VarListTerm& term : fvTerms) {
    // Terms are flattened into one list, so crossing groups are lost. A TO range contributes only
    // its start name here, unlike in getCrossVarList.
    for (const VarListItem& item : term) out.emplace_back(item.fName, item.fpQualifier.get());
  }
  return out;
}

std::pair<const TokenInfoObj*, const ParamObj*> ParamObj::getTokenAndQual() const {
  return {fvTokens.empty() ? nullptr : &fvTokens.front(), fpQualifier.get()};
}

VexaVarName ParamObj::getVarName() const {
  if (fKind == ValueKind::VarList) {
    // For a VarList this is the first name of the first term, or an empty name when there is none.
    // Other kinds wrap the plain string.
    return (fvTerms.empty() || fvTerms.front().empty()) ? VexaVarName() : fvTerms.front().front().fName;
  }
  return VexaVarName(fString);
}

std::vector<std::vector<VexaVarName>> ParamObj::getCrossVarList() const {
  std::vector<std::vector<VexaVarName>> out;
  out.reserve(fvTerms.size());
  for (const VarListTerm& term : fvTerms) {
    std::vector<VexaVarName> names;
    for (const VarListItem& item : term) {
      names.push_back(item.fName);
      // A range adds its start and end names one after the other. A range from x1 to x3 therefore
      // adds {x1, x3}, not the names between them.
      if (item.IsRange()) names.push_back(item.fRangeEnd);
    }
    out.push_back(std::move(names));
  }
  return out;
}

bool ParamObj::processSysFileSpec(SysFileSpec& spec) const {
  spec = SysFileSpec{};
  // A data set is checked before a file. Otherwise only a TokenList of exactly one non-empty
  // literal counts as a path. Any other case returns false with spec left empty.
  if (fbIsDataSet) {
    spec.fbIsDataSet = true;
    spec.fDataSetName = fString;
    return true;
  }
  if (fbIsFile) {
    spec.fPath = fString;
    return true;
  }
  if (fKind == ValueKind::TokenList && fvTokens.size() == 1 && fvTokens.front().IsLiteral() &&
      !fvTokens.front().getString().empty()) {
    spec.fPath = fvTokens.front().getString();
    return true;
  }
  return false;
}

const ParamObj* ParamObj::getAlternative(std::string_view name) const {
  for (const auto& alt : fvAlternatives) {
    // Returns the first alternative whose name matches, with letter case ignored.
    if (AreStringsEqualCase(alt->fName, name)) return alt.get();
  }
  return nullptr;
}
