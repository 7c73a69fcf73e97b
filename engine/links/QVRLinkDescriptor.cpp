/*
 * Holds the constant table of link descriptors, one per link code. Each entry carries the code, a
 * keyword, the parameter kind, three display names, the distributions allowed, a second
 * distribution set, the cumulative flag and a factory pointer. FindLink indexes the table directly
 * by code, FindLinkByKeyword scans it linearly, and IsCumulativeLink reads the flag through
 * FindLink. A compile-time check ties each entry's position to its code.
 */
#include "engine/links/QVRLinkDescriptor.h"

#include <array>
#include <cstddef>

#include "engine/links/QVRLinkCumulative.h"
#include "engine/links/QVRLinkFuncs.h"

namespace QVR {
namespace {

template <class Link>
std::unique_ptr<IQVRLinkFunc> Make(double) {
  return std::make_unique<Link>();
}

template <class Link>
std::unique_ptr<IQVRLinkFunc> MakeWithParameter(double parameter) {
  // Passes the parameter to the link's constructor. The table uses it for the negative binomial,
  // odds power and power links.
  return std::make_unique<Link>(parameter);
}

using D = DistributionType;
using P = LinkParameterKind;

// The probability links suit the binomial alone; identity, log and power every
// distribution but the ordinal multinomial, which takes only the cumulative
// links; the negative binomial link, log(mu / (mu + 1/k)), needs the negative
// binomial's k.
constexpr DistributionSet kBinomial{D::Binomial};
// Every distribution code except the ordinal multinomial, seven in all.
constexpr DistributionSet kAllButMultinomial{D::Normal,           D::Binomial, D::Gamma,  D::InverseGaussian,
                                             D::NegativeBinomial, D::Poisson,  D::Tweedie};
constexpr DistributionSet kMultinomial{D::OrdinalMultinomial};

// Entries must stay in code order, which the static_assert below enforces. A new link needs its
// entry at its code's position and the array size raised from 15.
constexpr std::array<LinkDescriptor, 15> kLinks{{
    {LinkType::CLogLog, "CLOGLOG", P::None, "Complementary log-log", "complementary log-log", "cloglog", kBinomial,
     {}, false, &Make<QVRLinkCompLog2>},
    {LinkType::Identity, "IDENTITY", P::None, "Identity", "identity", "identity", kAllButMultinomial, {D::Normal},
     false, &Make<QVRLinkIdentity>},
    {LinkType::Log, "LOG", P::None, "Log", "log", "log", kAllButMultinomial, {D::Poisson}, false, &Make<QVRLinkLog>},
    {LinkType::LogComplement, "LOGC", P::None, "Log complement", "log complement", "logc", kBinomial, {}, false,
     &Make<QVRLinkLogComp>},
    {LinkType::Logit, "LOGIT", P::None, "Logit", "logit", "logit", kBinomial, {D::Binomial}, false,
     &Make<QVRLinkLogit>},
    {LinkType::NegativeBinomial, "NEGBIN", P::NegBinK, "Negative binomial", "negative binomial", "negbin",
     {D::NegativeBinomial}, {D::NegativeBinomial}, false, &MakeWithParameter<QVRLinkNegBinomial>},
    {LinkType::NegLogLog, "NLOGLOG", P::None, "Negative log-log", "negative log-log", "loglog", kBinomial, {}, false,
     &Make<QVRLinkNegLog2>},
    {LinkType::OddsPower, "ODDSPOWER", P::Command, "Odds power", "odds power", "oddspower", kBinomial, {}, false,
     &MakeWithParameter<QVRLinkOddsPower>},
    {LinkType::Power, "POWER", P::Command, "Power", "power", "power", kAllButMultinomial, {}, false,
     &MakeWithParameter<QVRLinkPower>},
    {LinkType::Probit, "PROBIT", P::None, "Probit", "probit", "probit", kBinomial, {}, false, &Make<QVRLinkProbit>},
    {LinkType::CumCauchit, "CUMCAUCHIT", P::None, "Cumulative Cauchit", "cumulative Cauchit", "cauchit",
     kMultinomial, {}, true, &Make<QVRLinkCumCauchit>},
    {LinkType::CumCLogLog, "CUMCLOGLOG", P::None, "Cumulative complementary log-log",
     "cumulative complementary log-log", "cloglog", kMultinomial, {}, true, &Make<QVRLinkCumCompLog2>},
    {LinkType::CumLogit, "CUMLOGIT", P::None, "Cumulative logit", "cumulative logit", "logit", kMultinomial,
     {D::OrdinalMultinomial}, true, &Make<QVRLinkCumLogit>},
    {LinkType::CumNegLogLog, "CUMNLOGLOG", P::None, "Cumulative negative log-log", "cumulative negative log-log",
     "loglog", kMultinomial, {}, true, &Make<QVRLinkCumNegLog2>},
    {LinkType::CumProbit, "CUMPROBIT", P::None, "Cumulative probit", "cumulative probit", "probit", kMultinomial,
     {}, true, &Make<QVRLinkCumProbit>},
}};

// The table is indexed by code: entry i describes the link of code i.
constexpr bool InCodeOrder() {
  for (std::size_t i = 0; i < kLinks.size(); ++i) {
    // The first entry whose type differs from its position makes the whole check false.
    if (static_cast<std::size_t>(kLinks[i].fType) != i) return false;
  }
  return true;
}
// A misordered table fails to compile, so FindLink can never return another link's descriptor.
static_assert(InCodeOrder());

} // namespace

// The span views the static table, so it stays valid for the whole run.
std::span<const LinkDescriptor> LinkDescriptors() { return kLinks; }

const LinkDescriptor* FindLink(LinkType type) {
  const auto code = static_cast<int32_t>(type);
  // Negative codes and codes at or past the table size give null.
  if (code < 0 || static_cast<std::size_t>(code) >= kLinks.size()) return nullptr;
  return &kLinks[static_cast<std::size_t>(code)];
}

const LinkDescriptor* FindLinkByKeyword(std::string_view keyword) {
  for (const LinkDescriptor& link : kLinks) {
    // The match is exact and case-sensitive, so only the uppercase keywords match: "logit" finds
    // nothing, "LOGIT" finds the logit. All 15 keywords differ, so at most one entry can match.
    if (link.fKeyword == keyword) return &link;
  }
  return nullptr;
}

bool IsCumulativeLink(LinkType type) {
  const LinkDescriptor* link = FindLink(type);
  // An unknown code gives false rather than failing.
  return link != nullptr && link->fbCumulative;
}

} // namespace QVR
