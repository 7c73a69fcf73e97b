// SAVE: the case-level variables to add to the data set, with their names,
// the group sizes of multinomial root names, and the number of new variable
// slots the host must make room for.
#include "frontend/command/KVLInterpreters.h"
#include "frontend/command/KVLSaveKeywords.h"
#include "host/procedure/parser/ParserStrings.h"

namespace KVLInterpret {
namespace {

constexpr const char* kSubCom = "SAVE";

const KVLSaveKeywords::Entry* FindKeyword(const std::string& name) {
  for (const KVLSaveKeywords::Entry& e : KVLSaveKeywords::Table()) {
    if (name == e.fName) return &e;
  }
  return nullptr;
}

// Slots of the predicted category: it takes the dependent's values, so a long
// string dependent needs several 8-byte slots.
int PredictedValueSlots(const KVLParseState& st) {
  const int width = st.fData.GetVariable(st.fSpecs.GetDepIndex())->GetFormat().fWidth;
  return width <= 8 ? 1 : (width + 7) / 8;
}

} // namespace

bool Save(const SubComObj& sub, KVLParseState& st) {
  KVLValidSpecs& specs = st.fSpecs;
  const bool multinomial = st.IsMultinomial();
  const bool single = specs.GetDepForm() == QVR::DependentType::Single;
  const bool repeated = st.fpRepeated != nullptr;
  VarSpecObj names(st.fData, st.fMessages, "a new variable", kSubCom);
  int nNew = 0;

  for (int i = 0; i < sub.getParamListSize(); ++i) {
    const ParamObj& p = *sub.getParamObj(i);
    const KVLSaveKeywords::Entry* entry = FindKeyword(p.getParamName());
    if (entry == nullptr) continue;
    const char* keyword = entry->fName;
    const bool categorical = specs.GetDist() == QVR::DistributionType::Binomial || multinomial;
    if ((entry->fbBinomialOrMultinomialOnly && !(single && categorical)) ||
        (entry->fbNotMultinomial && multinomial)) {
      st.fMessages.IgnoredParam(keyword, kSubCom);
      continue;
    }
    if (entry->fbNotRepeated && repeated) {
      st.fMessages.IgnoredParamOtherSubcom(keyword, kSubCom, "REPEATED");
      continue;
    }

    KVLSaveEntry saved;
    const bool grouped = KVLSaveKeywords::IsGrouped(entry->fKeyword);
    if (grouped && !multinomial && p.getRootCount() >= 0) {
      st.fMessages.GenericError("Parameter ^1 should use variable for non-multinomial, subcommand ^2...", keyword,
                                kSubCom);
      return false;
    }
    saved.fName = p.hasValue() ? p.getVarName().str()
                               : std::string(multinomial ? entry->fMultinomialName : entry->fDefaultName);
    if (!names.CheckNewVariable(saved.fName, keyword, kSubCom, p.Where())) return false;
    if (grouped && multinomial) {
      // A root name: one variable per category, named root_1, root_2, ...
      saved.fbSuffixAllowed = true;
      saved.fGroupSize = p.getRootCount() > 0 ? p.getRootCount() : KVLSaveKeywords::kDefaultGroupSize;
      nNew += saved.fGroupSize;
    } else {
      if (grouped) saved.fGroupSize = 1;
      nNew += entry->fKeyword == KVLSaveKeyword::PredVal ? PredictedValueSlots(st) : 1;
    }
    specs.SetSaveEntry(entry->fKeyword, std::move(saved));
  }
  specs.SetNNewVars(nNew);
  return true;
}

} // namespace KVLInterpret
