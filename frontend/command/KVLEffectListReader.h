// Reads the effect list of MODEL from its tokens, left to right.
//
// An effect is a model variable followed by any number of (crossing
// operator | opening parenthesis, model variable) pairs, and then one closing
// parenthesis for every opening one: A, A*B, A BY B, X*X, B(A), C(A*B),
// X(A). A parenthesis nests every factor after it one level deeper. A factor
// may occur once per effect; a covariate may repeat (X*X is a quadratic term)
// but may not stand inside parentheses. An effect equal to an earlier one is
// dropped, and one warning names the duplicates after the whole list is read.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "frontend/command/KVLEffectSpec.h"
#include "host/procedure/parser/ParserMessage.h"
#include "host/procedure/parser/TokenInfoObj.h"

class KVLEffectListReader {
 public:
  // A variable of the model (a factor or covariate of the leading
  // specification), looked up by its token; nullopt for anything else.
  struct ModelVariable {
    int fIndex = -1;
    bool fbFactor = true;
  };
  using Lookup = std::function<std::optional<ModelVariable>(const TokenInfoObj&)>;

  KVLEffectListReader(std::span<const TokenInfoObj> tokens, Lookup lookup, ParserMessage& messages);

  // Reads every effect; false after the first error (already reported).
  bool Read(std::vector<KVLEffectSpec>& effects);

 private:
  bool ReadEffect(KVLEffectSpec& effect);
  bool AtEnd() const { return fCursor >= fTokens.size(); }
  // The tokens from `first` up to and including `last`, as written.
  std::string Text(std::size_t first, std::size_t last) const;

  std::span<const TokenInfoObj> fTokens;
  std::size_t fCursor = 0;
  Lookup fLookup;
  ParserMessage& fMessages;
};
