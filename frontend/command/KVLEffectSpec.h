// One model effect as the command states it: its variables in the order
// written, each a factor or a covariate, with the depth of parentheses it
// stands in (a factor at depth > 0 is nested within the factors before the
// parenthesis). Variables are data-source indices.
//
// Two effects are the same effect when they hold the same variables at the
// same depths, whatever the order of crossing: A*B and B*A span the same
// columns of the design, whereas A(B) and B(A) do not.
#pragma once

#include <algorithm>
#include <functional>
#include <tuple>
#include <vector>

#include "engine/design/QVRModelEffect.h"

struct KVLEffectTerm {
  int fVarIndex = -1;
  bool fbFactor = true;
  int fNestDepth = 0;  // 0: not nested

  bool IsNested() const { return fNestDepth > 0; }
  friend bool operator==(const KVLEffectTerm&, const KVLEffectTerm&) = default;
};

class KVLEffectSpec {
 public:
  void Add(const KVLEffectTerm& term) { fvTerms.push_back(term); }

  const std::vector<KVLEffectTerm>& Terms() const { return fvTerms; }
  bool Empty() const { return fvTerms.empty(); }

  bool HasFactor(int varIndex) const {
    return std::any_of(fvTerms.begin(), fvTerms.end(), [varIndex](const KVLEffectTerm& t) {
      return t.fbFactor && t.fVarIndex == varIndex;
    });
  }

  bool SameEffect(const KVLEffectSpec& other) const { return Canonical() == other.Canonical(); }

  // The component's effect, in record columns (`toColumn` maps a data-source
  // index to its column). A covariate term with a nested factor, such as
  // X(A), is a covariate nested within factors.
  QVR::QVRModelEffect ToModelEffect(const std::function<int(int)>& toColumn) const {
    QVR::QVRModelEffect effect;
    bool anyNested = false;
    bool anyCovariate = false;
    for (const KVLEffectTerm& t : fvTerms) {
      if (t.fbFactor) {
        effect.AddFactor(toColumn(t.fVarIndex), t.fNestDepth);
        anyNested = anyNested || t.IsNested();
      } else {
        effect.AddCovariate(toColumn(t.fVarIndex));
        anyCovariate = true;
      }
    }
    effect.SetCovariateNested(anyCovariate && anyNested);
    return effect;
  }

 private:
  std::vector<KVLEffectTerm> Canonical() const {
    std::vector<KVLEffectTerm> sorted = fvTerms;
    std::sort(sorted.begin(), sorted.end(), [](const KVLEffectTerm& a, const KVLEffectTerm& b) {
      return std::tie(a.fNestDepth, a.fVarIndex, a.fbFactor) <
             std::tie(b.fNestDepth, b.fVarIndex, b.fbFactor);
    });
    return sorted;
  }

  std::vector<KVLEffectTerm> fvTerms;
};
