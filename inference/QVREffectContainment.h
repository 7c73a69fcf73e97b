// Containment of model effects, the relation on which Type III hypotheses
// rest: effect B contains effect A when B has more terms than A and every
// factor and covariate of A also occurs in B (A*B contains A and B; x*x
// contains x; B(A) contains A). The intercept, having no terms, is contained
// in every effect.
#pragma once

namespace QVR {
class QVRModelEffect;
}

bool EffectContains(const QVR::QVRModelEffect& b, const QVR::QVRModelEffect& a);
