// The estimation criteria the fitting benchmarks share: a Poisson model with
// the log link and a fixed scale, fitted by the hybrid method (one scoring
// step) to a parameter change of 1e-6, so that their timings compare.
#pragma once

#include "engine/settings/QVRSettings.h"

inline void SetBenchPoissonEstimation(QVR::QVRSettings& s) {
  s.SetIntercept(true);
  s.SetDistribution(QVR::DistributionType::Poisson);
  s.SetLink(QVR::LinkType::Log);
  s.SetScaleType(QVR::ScaleType::Fixed);
  s.SetOptimMethod(QVR::OptimizationMethod::Hybrid);
  s.SetFisherIters(1);
  s.SetMaxIter(100);
  s.SetMaxStepHalving(5);
  s.SetCheckSepIter(20);
  s.SetLLConvTol(0.0);
  s.SetParamConvTol(1e-6);
  s.SetHessConvTol(0.0);
}
