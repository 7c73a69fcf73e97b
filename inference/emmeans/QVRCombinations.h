// An odometer over the category combinations of some variables: the free
// variables run through their category lists, the last one fastest, and each
// combination is written into a vector indexed by variable. Variables that
// are not free keep whatever the caller put in their places.
#pragma once

#include <cstdint>
#include <vector>

namespace MCComponentDisplay {
class DisplayContext;
}

class QVRCombinations {
 public:
  // `categories[v]` is the category list of variable v (not owned: it must
  // outlive the odometer); `freeVars` are the variables that vary, slowest
  // first.
  QVRCombinations(const std::vector<std::vector<int32_t>>& categories, std::vector<int32_t> freeVars);

  // The number of combinations: the product of the free variables' numbers
  // of categories (1 without free variables, 0 when one has no category).
  int64_t Count() const;
  // The next Next starts again from the first combination.
  void Reset() { fbReset = true; }
  // Writes the next combination into `out` (indexed by variable). False when
  // the combinations are exhausted, or a free variable lies outside `out`.
  bool Next(std::vector<int32_t>& out);

  void Display(const MCComponentDisplay::DisplayContext& display) const;

 private:
  const std::vector<std::vector<int32_t>>& fvCategories;
  std::vector<int32_t> fvNVarCats;  // categories per variable
  std::vector<int32_t> fvFreeVars;
  int32_t fNFreeVars = 0;
  std::vector<int32_t> fvCurrCat;   // current position per free variable
  bool fbReset = true;
  bool fbDone = false;
};
