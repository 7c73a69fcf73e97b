// The post-estimation pass: at the final β (and φ, k) it sums the deviance
// and the Pearson chi-square of the fit and the constant that turns the
// kernel log-likelihood into the full one (the families' non-kernel parts,
// at the φ given).
//
// Responses that come as individual trials (the binomial with a single
// dependent and the ordinal multinomial) are judged on their subpopulations:
// the deviance and Pearson terms are those of each subpopulation's grouped
// counts (events out of trials, or weights per category) at its fitted
// probabilities, matching the degrees of freedom counted in subpopulations.
// Every other response adds its terms record by record with the frequency
// weight f, the omega weight ω (for events/trials the row's ω·trials) and
// m = 1.
#pragma once

#include "host/math/MCComponentDisplay.h"

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "engine/passes/QVRAccumStats.h"
#include "engine/design/QVRDesignMatrixRow.h"
#include "engine/passes/QVRStatFactoryFamily.h"
#include "engine/settings/QVRStatus.h"

class QVRDesignMatrix;
namespace QVR {
class QVRSettings;
}

class QVRPostStatFactory {
 public:
  explicit QVRPostStatFactory(QVRDesignMatrix& designMatrix);
  ~QVRPostStatFactory();
  QVRPostStatFactory(const QVRPostStatFactory&) = delete;
  QVRPostStatFactory& operator=(const QVRPostStatFactory&) = delete;

  QVR::QVRStatus& Compute(QVR::QVRStatus& status, std::span<const double> beta, double phi);
  // The log-likelihood constant alone at φ (and k), by the record pass of
  // Compute without the fitted values: the non-kernel parts depend on the
  // responses, weights, φ and k only, never on β. 0 for the ordinal
  // multinomial, whose individual records have a coefficient of 1.
  QVR::QVRStatus& ComputeConstant(QVR::QVRStatus& status, double phi);
  bool SetK(double k) { return fFamily.SetK(k); }

  double GetDeviance() const { return fDeviance; }   // "Deviance sum"
  double GetPearson() const { return fPearson; }     // "Pearson sum"
  // The non-kernel sum (missing when a log-gamma failed).
  double GetLogLikelihoodConstant() const { return fConstant; }
  // Records (or subpopulations) whose deviance or Pearson term was missing.
  int32_t GetNInvalid() const { return fNInvalid; }

  void Display(const MCComponentDisplay::DisplayContext& display) const;

 private:
  struct Passes;
  // The record pass: the constant and, unless constantOnly, the deviance and
  // Pearson terms of ungrouped responses at β.
  QVR::QVRStatus& RecordPass(QVR::QVRStatus& status, const double* beta, double phi, bool constantOnly);
  bool AddGrouped(const QVRDesignMatrixRow& row, const double* beta, const std::vector<double>& weights, double total);

  QVRDesignMatrix& fDesignMatrix;
  const QVR::QVRSettings& fSettings;
  QVRStatFactoryFamily fFamily;
  std::unique_ptr<QVRAccumStatsPost> fpAccumPost;
  bool fbBinomialSingle;
  double fDeviance = 0.0;
  double fPearson = 0.0;
  double fConstant = 0.0;
  int32_t fNInvalid = 0;
  QVRDesignMatrixRow fRow;
  std::vector<double> fvWeights;
  std::unique_ptr<Passes> fpPasses;
};
