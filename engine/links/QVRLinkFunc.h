// Link functions: the map g between the mean mu of the response and the linear
// predictor eta = x'beta (+ offset), eta = g(mu), mu = g^-1(eta).
//
// Contract shared by every link:
//   Link(mu)                 -> g(mu)
//   InverseLink(eta)         -> g^-1(eta)
//   Derivative(x)            ordinary link: g'(mu) at mu = x;
//                            cumulative link: F'(eta) written through the
//                            cumulative probability gamma = x (F = g^-1)
//   SecondDerivative(x)      ordinary link: g''(mu) at mu = x;
//                            cumulative link: F''(eta) through gamma = x
//   SetParameter(value)      replaces the ancillary parameter (only the
//                            negative binomial link has one that changes)
//
// Every operation writes a LinkStatus through `status` when it is not null and
// returns either a finite, usable value (status 0) or a documented fallback:
// MCMV::gMissingValue, or 0.0 at the boundary points named per member. No
// operation throws, allocates, or hands an infinity or NaN back as a value.
// A NaN argument fails every domain test and gets kLinkOutsideDomain.
//
// Exponential guards: exp is never called with an argument above 709; an
// argument below -708 stands for the limit of the formula (0 for exp itself).
// Powers go through MCPower::Power; a failed power gives kLinkNumericalFailure.
//
// Whether an unusable value makes a record invalid is the caller's decision.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/settings/QVREnums.h"
#include "host/math/MCMV.h"

enum LinkStatus : uint32_t {
  kLinkOK = 0,
  kLinkOutsideDomain = 1,    // argument outside the domain: missing (or 0.0 at an edge)
  kLinkNumericalFailure = 2, // power, exponent or normal function failed, or overflow guard hit
  kLinkMeanOutOfRange = 3,   // the inverse link produced an inadmissible mean
};

class IQVRLinkFunc {
 public:
  virtual ~IQVRLinkFunc() = default;

  virtual double Link(double mu, uint32_t* status) const = 0;
  virtual double InverseLink(double eta, uint32_t* status) const = 0;
  virtual double Derivative(double x, uint32_t* status) const = 0;
  virtual double SecondDerivative(double x, uint32_t* status) const = 0;
  virtual void SetParameter(double value) {}
};

// Builds the link named by the code (`fLinkType` of the settings), through its
// descriptor (QVRLinkDescriptor.h). `parameter` is the power (Power), the odds
// power (OddsPower) or k (NegativeBinomial) and is ignored by the other links.
// Returns null for a value outside the enumeration.
std::unique_ptr<IQVRLinkFunc> CreateLinkFunc(QVR::LinkType linkType, double parameter);

// A value returned by a link function that a pass can use: computed (status
// kLinkOK) and not the missing value.
inline bool IsUsableLinkValue(double value, uint32_t status) {
  return status == kLinkOK && !MCMV::IsMissing(value);
}
