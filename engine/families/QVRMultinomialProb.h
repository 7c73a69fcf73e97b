// Category probabilities of one ordinal multinomial record.
//
// With c response categories, thresholds θ_0 … θ_{c−2} and the record's
// location s (the effect part of the linear predictor plus its offset), the
// cumulative probabilities are γ_j = F(θ_j − s) for j = 0 … c − 2 (F the
// inverse of the cumulative link) and γ_{c−1} = 1. A γ_j that cannot be
// computed takes the value of γ_{j−1} (0 for j = 0). The category
// probabilities are π_0 = γ_0 and π_j = γ_j − γ_{j−1}, a negative difference
// (thresholds out of order) becoming 0. Compute returns the smallest π_j.
//
// Storage is sized once per number of categories; Compute allocates nothing.
#pragma once

#include <cstdint>
#include <vector>

class IQVRLinkFunc;

class QVRMultinomialProb {
 public:
  QVRMultinomialProb() = default;
  QVRMultinomialProb(const IQVRLinkFunc* link, int32_t nCategories) { Reset(link, nCategories); }
  void Reset(const IQVRLinkFunc* link, int32_t nCategories);

  double Compute(const double* thresholds, double s);

  int32_t GetNCategories() const { return fNCategories; }
  // γ_j (c values, the last 1) and π_j (c values).
  const std::vector<double>& GetCumulative() const { return fvGamma; }
  const std::vector<double>& GetProbabilities() const { return fvPi; }
  // True when γ_j (j < c − 1) came from the link and not from its neighbour.
  bool IsComputed(int32_t j) const { return fvComputed[j] != 0; }

 private:
  const IQVRLinkFunc* fpLink = nullptr;
  int32_t fNCategories = 0;
  std::vector<double> fvGamma;
  std::vector<double> fvPi;
  std::vector<char> fvComputed;
};
