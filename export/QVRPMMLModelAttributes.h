// The attributes of a GeneralRegressionModel element that name the model's
// family, in the words of PMML 4.3:
//
//   modelType       "ordinalMultinomial" for the multinomial, else
//                   "generalizedLinear"
//   functionName    "classification" for the multinomial and for a binomial
//                   model with one dependent variable, else "regression"
//   linkFunction    identity, log, logc (log(1 − μ)), logit, probit,
//                   cloglog (log(−log(1 − μ))), loglog (−log(−log μ)),
//                   negbin (log(μ/(μ + 1/a))), oddspower
//                   (((μ/(1 − μ))^a − 1)/a), power (μ^a, a = 0 the log);
//   cumulativeLink  instead, for the multinomial: logit, probit, cloglog,
//                   loglog, cauchit, as F⁻¹ of P(Y ≤ c)
//   linkParameter   a of power and oddspower; the negative binomial k of
//                   negbin (whose link is log(kμ/(1 + kμ)), the same
//                   function with a = k); 0 for the negative binomial with
//                   k fixed at 0, which is fitted as the Poisson model
//   distribution    normal, binomial, gamma, igauss, negbin, poisson, tweedie
//                   (none for the multinomial; poisson for k fixed at 0)
//   distParameter   the negative binomial k, or the Tweedie power
#pragma once

#include "export/QVRPMMLModel.h"
#include "host/math/MCXMLElement.h"

namespace QVRPMMLModelAttributes {

bool IsClassification(const QVR::QVRSettings& settings);
void Add(MCCommonXML::XMLElement& element, const QVRPMMLModel& model);

} // namespace QVRPMMLModelAttributes
