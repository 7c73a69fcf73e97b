// The tokens of one command in the order written, the command name first.
// The terminating period is not a token; HasTerminator tells whether one was
// written.
#pragma once

#include <span>
#include <vector>

#include "host/procedure/parser/TokenInfoObj.h"

class VEXA_TokenSequence {
 public:
  void Add(TokenInfoObj token) { fvTokens.push_back(std::move(token)); }
  void SetTerminator(bool written) { fbTerminator = written; }
  void Clear() {
    fvTokens.clear();
    fbTerminator = false;
  }

  std::size_t Size() const { return fvTokens.size(); }
  bool Empty() const { return fvTokens.empty(); }
  const TokenInfoObj& operator[](std::size_t i) const { return fvTokens[i]; }
  std::span<const TokenInfoObj> Tokens() const { return fvTokens; }
  bool HasTerminator() const { return fbTerminator; }

 private:
  std::vector<TokenInfoObj> fvTokens;
  bool fbTerminator = false;
};
