/*
 * Parses MODEL's effect list token by token with one cursor shared across effects, so each
 * ReadEffect starts where the previous one stopped. Variables are resolved through the caller's
 * lookup, which decides what counts as a factor or a covariate. Errors quote the effect's text,
 * rebuilt from its tokens.
 */
#include "frontend/command/KVLEffectListReader.h"

#include <algorithm>

#include "host/procedure/parser/GrammarCodes.h"

namespace {

constexpr const char* kSubCom = "MODEL";

// Tokens that need a blank between them when an effect is quoted: two words,
// or a word and the BY operator.
bool IsWordLike(const TokenInfoObj& t) {
  // Example: A BY B is quoted with blanks, while A*B and B(A) are quoted without any.
  return !t.IsOperator() || t.IsOperator(OperatorCode::kBy);
}

} // namespace

KVLEffectListReader::KVLEffectListReader(std::span<const TokenInfoObj> tokens, Lookup lookup,
                                         ParserMessage& messages)
    : fTokens(tokens), fLookup(std::move(lookup)), fMessages(messages) {}

std::string KVLEffectListReader::Text(std::size_t first, std::size_t last) const {
  std::string text;
  // Clamped because an error at the end of the list passes a cursor equal to the token count.
  last = std::min(last, fTokens.size() - 1);
  for (std::size_t i = first; i <= last; ++i) {
    if (i > first && IsWordLike(fTokens[i - 1]) && IsWordLike(fTokens[i])) text += ' ';
    text += fTokens[i].getText();
  }
  return text;
}

bool KVLEffectListReader::Read(std::vector<KVLEffectSpec>& effects) {
  // Duplicates are only flagged inside the loop, so a single warning follows however many there
  // were.
  bool duplicate = false;
  while (!AtEnd()) {
    KVLEffectSpec effect;
    if (!ReadEffect(effect)) return false;
    const bool seen = std::any_of(effects.begin(), effects.end(),
                                  [&effect](const KVLEffectSpec& e) { return e.SameEffect(effect); });
    if (seen) {
      duplicate = true;
    } else {
      effects.push_back(std::move(effect));
    }
  }
  if (duplicate) fMessages.GenericWarning("Duplicate effect in ^1 ...", kSubCom);
  return true;
}

bool KVLEffectListReader::ReadEffect(KVLEffectSpec& effect) {
  const std::size_t start = fCursor;
  const TokenInfoObj& first = fTokens[fCursor];
  const std::optional<ModelVariable> head = fLookup(first);
  if (!head) {
    fMessages.GenericError("Model effect is opening with ^1, subcommand ^2 ...", first.Describe(),
                           kSubCom);
    return false;
  }
  int depth = 0;
  effect.Add(KVLEffectTerm{head->fIndex, head->fbFactor, 0});
  ++fCursor;

  // Crossing keeps the depth and each opening parenthesis adds one, so in C(A*B) C has depth 0
  // while A and B have depth 1.
  while (!AtEnd() && (fTokens[fCursor].IsCrossing() ||
                      fTokens[fCursor].IsOperator(OperatorCode::kOpenParen))) {
    if (fTokens[fCursor].IsOperator(OperatorCode::kOpenParen)) ++depth;
    ++fCursor;
    const std::optional<ModelVariable> next =
        AtEnd() ? std::nullopt : fLookup(fTokens[fCursor]);
    if (!next) {
      fMessages.GenericError("Syntax error in effect ^1, subcommand ^2 ...",
                             Text(start, fCursor), kSubCom);
      return false;
    }
    if (next->fbFactor && effect.HasFactor(next->fIndex)) {
      fMessages.GenericError("Repeated factor in effect ^1, subcommand ^2 ...",
                             Text(start, fCursor), kSubCom);
      return false;
    }
    // X(A) passes, since X stands before the parenthesis at depth 0; A(X) fails here.
    if (!next->fbFactor && depth > 0) {
      fMessages.GenericError("Covariate ^1 nested in effect, subcommand ^2 ...",
                             fTokens[fCursor].getText(), kSubCom);
      return false;
    }
    effect.Add(KVLEffectTerm{next->fIndex, next->fbFactor, depth});
    ++fCursor;
  }

  // Exactly depth closing parentheses are consumed; a surplus one is left for the next effect,
  // whose lookup then rejects it.
  for (int closed = 0; closed < depth; ++closed) {
    if (AtEnd() || !fTokens[fCursor].IsOperator(OperatorCode::kCloseParen)) {
      fMessages.GenericError("Unbalanced parentheses in effect, subcommand ^1 ...", kSubCom);
      return false;
    }
    ++fCursor;
  }
  return true;
}
