// One term of the model: a product of factors and covariates as the user
// wrote it, for example A, x, A*B, A*x*x or B(A).
//
// Factors keep their written order (it fixes the order of the effect's
// category combinations, and so of its parameters). Each factor carries its
// nesting level: 0 when it stands outside parentheses, k when it stands inside
// k of them, so that in B(A) the factor A has level 1. A covariate may occur
// more than once (x*x is the square of x); covariates are never inside
// parentheses themselves, but a covariate term may be nested within factors,
// as in x(A), which the covariate-nested flag records. The main vector keeps
// every variable in written order, factors and covariates interleaved, for
// labels that reproduce the effect as written.
//
// Variables are zero-based record columns. A column is either a factor or a
// covariate of the effect, never both.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace MCComponentDisplay {
class DisplayContext;
}

namespace QVR {

class QVRModelEffect {
 public:
  QVRModelEffect() = default;

  // Appends a factor. Refused (false, effect unchanged) for a negative column
  // or nesting level, or a column that already occurs in the effect: a factor
  // crossed with itself is no term.
  bool AddFactor(int32_t column, int32_t nestingLevel = 0);
  // Appends one occurrence of a covariate. Refused for a negative column or a
  // column that is a factor of the effect.
  bool AddCovariate(int32_t column);
  void SetCovariateNested(bool nested) { fbCovNested = nested; }

  // Factor columns in written order, and the nesting level of each.
  const std::vector<int32_t>& GetFactors() const { return fvFactorsInEffect; }
  const std::vector<int32_t>& GetNestingLevels() const { return fvNestingLevels; }
  // Covariate columns in written order, one entry per occurrence.
  const std::vector<int32_t>& GetCovariates() const { return fvCovariatesInEffect; }
  bool IsCovariateNested() const { return fbCovNested; }
  // Every variable of the effect in written order.
  const std::vector<int32_t>& GetMainVector() const { return fvMainVector; }

  int32_t GetNFactors() const { return static_cast<int32_t>(fvFactorsInEffect.size()); }
  int32_t GetNCovariates() const { return static_cast<int32_t>(fvCovariatesInEffect.size()); }
  int32_t GetNTerms() const { return static_cast<int32_t>(fvMainVector.size()); }
  bool IsEmpty() const { return fvMainVector.empty(); }
  bool HasFactor(int32_t column) const;
  bool HasCovariate(int32_t column) const;
  // Number of occurrences of a covariate: its power in the product.
  int32_t GetCovariateMultiplicity(int32_t column) const;
  // Nesting level of a column: its factor's level, 0 for a covariate.
  int32_t GetNestingLevel(int32_t column) const;

  // The effect as written, into `text`: the variables of the main vector in
  // order, each preceded by the parentheses that open or close to its nesting
  // level and, unless it opens a level, by `separator` after the first; the
  // parentheses still open close at the end. `variable(column)` appends the
  // variable's own text and may stop the walk by returning false (WriteNested
  // then returns false, the text unfinished).
  template <class Variable>
  bool WriteNested(std::string& text, std::string_view separator, Variable&& variable) const {
    int32_t depth = 0;
    bool first = true;
    for (const int32_t column : fvMainVector) {
      const int32_t level = GetNestingLevel(column);
      if (level > depth) {
        text.append(static_cast<size_t>(level - depth), '(');
      } else {
        text.append(static_cast<size_t>(depth - level), ')');
        if (!first) text += separator;
      }
      depth = level;
      first = false;
      if (!variable(column)) return false;
    }
    text.append(static_cast<size_t>(depth), ')');
    return true;
  }

  // Developer display of every field.
  void Display(const MCComponentDisplay::DisplayContext& display) const;

  // Two effects are equal when they are written the same way: the same
  // variables in the same order, the same nesting and the same flag.
  bool operator==(const QVRModelEffect& other) const = default;

 private:
  std::vector<int32_t> fvFactorsInEffect;
  std::vector<int32_t> fvNestingLevels;
  std::vector<int32_t> fvCovariatesInEffect;
  bool fbCovNested = false;
  std::vector<int32_t> fvMainVector;
};

} // namespace QVR
