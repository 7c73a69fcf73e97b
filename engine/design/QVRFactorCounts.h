// Case counts gathered in the first data pass over the complete records.
//
// QVRFactorCounts: weighted (by frequency weight) and unweighted counts per
// category of a list of factors and, optionally, of the response categories.
// QVREventsCount: the totals of events and trials of an events/trials model.
#pragma once

#include "host/math/MCComponentDisplay.h"

#include <cstddef>
#include <cstdint>
#include <vector>

#include "host/math/MCMV.h"

class QVRFactorCounts {
 public:
  QVRFactorCounts() = default;
  // nDepCats = 0 keeps no response counts.
  QVRFactorCounts(std::vector<int32_t> factorIndices, const std::vector<int32_t>& factorSizes, int32_t nDepCats);

  // codes[i] is the category of factor i (already validated); depCategory is
  // the response category or −1 when the response is not categorical.
  void Add(const int32_t* codes, int32_t depCategory, double weight);

  int32_t GetNFactors() const { return static_cast<int32_t>(fvFactorIndices.size()); }
  int32_t GetFactorIndex(int32_t i) const { return fvFactorIndices[i]; }
  // "Vector of weighted case counts for categories of this factor"
  const std::vector<double>& GetWeighted(int32_t i) const { return fvvWeighted[i]; }
  // "Vector of unweighted case counts for categories of this factor"
  const std::vector<double>& GetUnweighted(int32_t i) const { return fvvUnweighted[i]; }
  // "Vector of weighted case counts for categories of the dependent variable"
  const std::vector<double>& GetDepWeighted() const { return fvDepWeighted; }
  // "Vector of unweighted case counts for categories of the dependent variable"
  const std::vector<double>& GetDepUnweighted() const { return fvDepUnweighted; }
  // Position of column varIndex in the factor list, or −1.
  int32_t FindFactor(int32_t varIndex) const;

  void Display(const MCComponentDisplay::DisplayContext& display) const;

 private:
  std::vector<int32_t> fvFactorIndices;
  std::vector<std::vector<double>> fvvWeighted;
  std::vector<std::vector<double>> fvvUnweighted;
  std::vector<double> fvDepWeighted;
  std::vector<double> fvDepUnweighted;
};

struct QVREventsCount {
  int32_t fEventsIndex = -1;
  int32_t fTrialsIndex = -1;
  double fConstTrials = MCMV::gMissingValue;
  double fWeightedEvents = 0.0;    // Σ f·events
  double fUnweightedEvents = 0.0;  // Σ events
  double fWeightedTrials = 0.0;    // Σ f·trials
  double fUnweightedTrials = 0.0;  // Σ trials

  void Add(double events, double trials, double weight) {
    fWeightedEvents += weight * events;
    fUnweightedEvents += events;
    fWeightedTrials += weight * trials;
    fUnweightedTrials += trials;
  }
};
