// What the system knows about each link function besides its mathematics: one
// descriptor per link, in code order. The command grammar takes the keywords
// from here, the command's checks and the settings' check the distributions a
// link goes with, the tables and the developer display the names, the PMML
// exporter the model's link name, and CreateLinkFunc the class. The
// mathematics is the link's class (QVRLinkFuncs.h, QVRLinkCumulative.h).
//
// A new link is its code in QVR::LinkType, its class and one row of the table
// in QVRLinkDescriptor.cpp.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <span>
#include <string_view>

#include "engine/settings/QVREnums.h"

class IQVRLinkFunc;

namespace QVR {

// A set of distributions, one bit per code.
class DistributionSet {
 public:
  constexpr DistributionSet() = default;
  constexpr DistributionSet(std::initializer_list<DistributionType> distributions) {
    for (const DistributionType d : distributions) fBits |= Bit(d);
  }
  constexpr bool Contains(DistributionType d) const { return (fBits & Bit(d)) != 0; }
  constexpr bool IsEmpty() const { return fBits == 0; }

 private:
  static constexpr uint32_t Bit(DistributionType d) { return uint32_t{1} << static_cast<uint32_t>(d); }
  uint32_t fBits = 0;
};

// Where a link's parameter comes from.
enum class LinkParameterKind {
  None,      // the link has none
  Command,   // written with the keyword, LINK=KEYWORD(value): the power of the power and odds power links
  NegBinK    // the negative binomial distribution's k
};

struct LinkDescriptor {
  LinkType fType;
  // The word of the command's LINK keyword.
  std::string_view fKeyword;
  LinkParameterKind fParameter;
  // The name in tables and displays ("Complementary log-log"); a link whose
  // parameter the command gives shows it after its name: "Power (^1)".
  std::string_view fDisplayName;
  // The name inside a sentence ("complementary log-log"), the key that the
  // host translates.
  std::string_view fNameKey;
  // The link function's name in a PMML general regression model.
  std::string_view fPMMLName;
  // The distributions it may be combined with.
  DistributionSet fPermitted;
  // The distributions of which it is the canonical link (its linear predictor
  // the natural parameter). The power link's canonical powers depend on the
  // distribution and are the settings' rule (QVRSettings::IsCanonicalLink).
  DistributionSet fCanonicalFor;
  // A link on the cumulative probabilities of the ordinal multinomial.
  bool fbCumulative;
  // Builds the link's function object; `parameter` as CreateLinkFunc takes it.
  std::unique_ptr<IQVRLinkFunc> (*fCreate)(double parameter);
};

// Every link, in code order (fType of entry i has code i).
std::span<const LinkDescriptor> LinkDescriptors();

// The descriptor of a code; null for a value outside the enumeration.
const LinkDescriptor* FindLink(LinkType type);

// The descriptor whose keyword is `keyword` (the full word, as the parser
// hands it on); null when no link has it.
const LinkDescriptor* FindLinkByKeyword(std::string_view keyword);

// True for a link on the cumulative probabilities of the ordinal multinomial.
bool IsCumulativeLink(LinkType type);

} // namespace QVR
