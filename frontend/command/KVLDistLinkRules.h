// The distributions' side of the combination of distribution and link: the
// link each distribution takes when the command names none, the links it
// permits (read from the links' descriptors, QVRLinkDescriptor.h), and the
// English keys of the names.
#pragma once

#include <string>
#include <vector>

#include "engine/settings/QVREnums.h"

namespace KVLDistLinkRules {

inline constexpr int kNDistributions = 8;

// The link a distribution takes by default, with its parameter (system-missing
// for links without one). The Tweedie power link is 1 - p; with p missing the
// Tweedie keeps `current` (the link already in the record).
struct DefaultLinkChoice {
  QVR::LinkType fLink;
  double fLinkParam;
};
DefaultLinkChoice DefaultLink(QVR::DistributionType dist, double tweedieParam,
                              QVR::LinkType current);

// The links permitted with one distribution, in code order (the negative
// binomial link is listed for the negative binomial; its k > 0 condition is
// checked by IsPermitted).
std::vector<QVR::LinkType> PermittedLinks(QVR::DistributionType dist);

// True when `link` is one of `permitted` and, for the negative binomial link,
// the stored negative binomial parameter is above 0.
bool IsPermitted(const std::vector<QVR::LinkType>& permitted, QVR::LinkType link,
                 double negBinParam);

// English message keys of the names ("normal", "binomial", ...; "complementary
// log-log", "identity", ...). The host translates them.
const std::string& DistributionNameKey(QVR::DistributionType dist);
// The link's key is its descriptor's; the empty text outside the codes.
std::string LinkNameKey(QVR::LinkType link);

} // namespace KVLDistLinkRules
