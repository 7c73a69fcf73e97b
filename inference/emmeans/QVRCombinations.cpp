/*
 * Runs the odometer over category combinations. The constructor caches each variable's category
 * count and starts every free variable at position 0. Each call to Next first checks the free
 * variables against `out`, then either restarts at the first combination (after construction or
 * Reset) or advances by one step, and finally writes the chosen categories into `out`. For
 * example, free variables with 2 and 3 categories give positions (0,0), (0,1), (0,2), (1,0) and so
 * on, six in all.
 */
#include "inference/emmeans/QVRCombinations.h"

#include <utility>

#include "host/math/MCComponentDisplay.h"

QVRCombinations::QVRCombinations(const std::vector<std::vector<int32_t>>& categories, std::vector<int32_t> freeVars)
    : fvCategories(categories), fvFreeVars(std::move(freeVars)) {
  for (const std::vector<int32_t>& list : fvCategories) fvNVarCats.push_back(static_cast<int32_t>(list.size()));
  fNFreeVars = static_cast<int32_t>(fvFreeVars.size());
  fvCurrCat.assign(fvFreeVars.size(), 0);
}

int64_t QVRCombinations::Count() const {
  int64_t count = 1;
  for (const int32_t v : fvFreeVars) {
    // A free-variable index outside the category lists makes the count 0 instead of reading out of
    // range.
    if (v < 0 || v >= static_cast<int32_t>(fvNVarCats.size())) return 0;
    count *= fvNVarCats[static_cast<size_t>(v)];
  }
  return count;
}

bool QVRCombinations::Next(std::vector<int32_t>& out) {
  for (const int32_t v : fvFreeVars) {
    // This check runs on every call: a free variable with no categories ends the walk at once,
    // which agrees with Count returning 0.
    if (v < 0 || v >= static_cast<int32_t>(out.size()) || v >= static_cast<int32_t>(fvNVarCats.size()) ||
        fvNVarCats[static_cast<size_t>(v)] == 0)
      return false;
  }
  if (fbReset) {
    fbReset = false;
    fbDone = false;
    fvCurrCat.assign(fvFreeVars.size(), 0);
  } else {
    // Once done, further calls return false until Reset.
    if (fbDone) return false;
    // The last free variable that can still advance does; those after it
    // return to their first category.
    int32_t i = fNFreeVars - 1;
    while (i >= 0 && fvCurrCat[static_cast<size_t>(i)] >= fvNVarCats[static_cast<size_t>(fvFreeVars[i])] - 1) --i;
    // Every position is at its last category, so the last combination has already been written.
    if (i < 0) {
      fbDone = true;
      return false;
    }
    ++fvCurrCat[static_cast<size_t>(i)];
    for (int32_t j = i + 1; j < fNFreeVars; ++j) fvCurrCat[static_cast<size_t>(j)] = 0;
  }
  for (int32_t i = 0; i < fNFreeVars; ++i) {
    const auto v = static_cast<size_t>(fvFreeVars[static_cast<size_t>(i)]);
    out[v] = fvCategories[v][static_cast<size_t>(fvCurrCat[static_cast<size_t>(i)])];
  }
  return true;
}

void QVRCombinations::Display(const MCComponentDisplay::DisplayContext& display) const {
  if (!display.IsOn()) return;
  display.DisplayStart("QVRCombinations");
  display.DisplayIV("Number of categories", fvNVarCats);
  display.DisplayIV("Free variables", fvFreeVars);
  display.DisplayI("Number of free variables", fNFreeVars);
  display.DisplayIV("Current categories", fvCurrCat);
  display.DisplayB("Reset", fbReset);
  display.DisplayEnd("QVRCombinations");
}
