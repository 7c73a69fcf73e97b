// The quasi-likelihood criteria of a GEE fit (Pan 2001):
//   QIC  = 2 (trace(Ω_I V_R) − QBetaI),
//   QICC = 2 (fD − QBetaI),          (shown as the corrected criterion)
// with QBetaI the quasi-likelihood under independence at the GEE estimates,
// V_R the robust covariance of the estimates, Ω_I the information of the
// independence model and fD the number of non-redundant parameters. Both
// stay missing when QBetaI is; a trace that cannot be formed (orders that
// differ) is PostEstimation.
#pragma once

#include <cstdint>

#include "engine/settings/QVRStatus.h"
#include "host/math/MCBitSet.h"
#include "host/math/MCMV.h"
#include "host/math/MCSymMatrix.h"

namespace QVR {
class QVRSettings;
}
namespace MCComponentDisplay {
class DisplayContext;
}

class GEEGoodnessOfFit {
 public:
  GEEGoodnessOfFit(const QVR::QVRSettings& settings, double qBetaI, const MCBitSet& nonRedundant, int32_t nParams);

  // trace(Ω_I V_R) from the two matrices (the same coordinates, p × p),
  // then both criteria.
  QVR::QVRStatus& Compute(QVR::QVRStatus& status, const MCSymMatrix& omegaI, const MCSymMatrix& robust);
  void ComputeQIC();
  void ComputeQICU();

  double GetQBetaI() const { return fQBetaI; }
  double GetQIC() const { return fQIC; }
  double GetQICU() const { return fQICU; }
  double GetTrace() const { return fTrace; }
  int32_t GetD() const { return fD; }
  void Display(const MCComponentDisplay::DisplayContext& display) const;

 private:
  const QVR::QVRSettings& fSettings;
  double fQBetaI;                      // "QBetaI"
  double fQIC = MCMV::gMissingValue;   // "QIC"
  double fQICU = MCMV::gMissingValue;  // "QICU"
  int32_t fD;                          // "fD"
  double fTrace = MCMV::gMissingValue;
};
