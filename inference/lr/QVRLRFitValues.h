// What the likelihood-ratio tests read from a fitted model (the full model
// or a restricted one).
//
// The log-likelihoods of a test are compared at one scale: the fit's own
// (estimated by maximum likelihood or fixed), or, when the scale is the
// deviance or Pearson estimate φ̂ of the full model, the value at φ̂. The
// kernel form is used: the non-kernel part is the same for both models at
// one scale and cancels from the difference.
#pragma once

class QVROptimizerForQVRM;
namespace QVR {
class QVRSettings;
}

// The scale is estimated from the deviance or the Pearson chi-square: the
// tests take both log-likelihoods at the full model's φ̂ and have F versions.
bool IsScaleFromDevianceOrPearson(const QVR::QVRSettings& settings);

// The kernel log-likelihood of a fit at the scale of its tests (after
// PostEstimation for the deviance and Pearson scales).
double TestLogLikelihood(const QVROptimizerForQVRM& fit);

// What turns the kernel into the form the settings show (full or kernel): 0
// for the kernel form, missing when unknown; at the scale of the tests, or
// (`atTestScale` false) at the scale the fit iterated at (1 for the deviance
// and Pearson scales, as the iteration histories show it).
double ShownLogLikelihoodConstant(const QVROptimizerForQVRM& fit, bool atTestScale);
