// Which complete cases suit the model's response, and the flags that say why
// a case was refused. The host's input adapter has already dropped cases with
// missing values; this test sees the record of a complete case (values by
// record column) and refuses responses the distribution cannot take.
//
// One member per response kind, made by CreateCaseValidity from the settings
// (y the dependent, e the events, t the trials; "integer" means a finite
// whole number; a missing value, which listwise deletion normally removes
// first, is refused without a flag):
//
//   KVLValidAny           normal, binomial, multinomial: every case (missing
//                         values and categories are the adapter's business).
//   KVLValidPositive      gamma, inverse Gaussian: y > 0; y <= 0 raises
//                         "non-positive dependent".
//   KVLValidCount         negative binomial, Poisson: y >= 0 and integer; a
//                         negative or fractional y raises "non-integer dependent".
//   KVLValidNonNegative   Tweedie: y >= 0; y < 0 raises "negative dependent".
//   KVLValidEventsTrials  e >= 0 and integer; t > 0.5, integer and t >= e. A
//                         negative or fractional e raises "bad event value";
//                         t <= 0, fractional, or below e raises "bad trials value".
//   KVLValidEventsConst   e >= 0, integer and e <= the fixed trials n; a
//                         negative or fractional e raises "bad event value",
//                         e > n "bad trials number".
//
// When the response passes and a scale weight is used, the case also needs a
// scale weight > 0 (refused silently otherwise).
#pragma once

#include <memory>
#include <span>
#include <vector>

#include "engine/settings/QVREnums.h"
#include "host/procedure/output/BpSplitValue.h"
#include "host/procedure/output/MessageSink.h"
#include "host/procedure/output/TextCatalogue.h"

namespace QVR {
class QVRSettings;
}

struct KVLValidityFlags {
  bool fbBadEventValue = false;
  bool fbBadTrialsValue = false;
  bool fbBadTrialsNumber = false;
  bool fbNonPositiveDep = false;
  bool fbNonIntegerDep = false;
  bool fbNegativeDep = false;

  bool Any() const {
    return fbBadEventValue || fbBadTrialsValue || fbBadTrialsNumber || fbNonPositiveDep || fbNonIntegerDep ||
           fbNegativeDep;
  }
  bool operator==(const KVLValidityFlags&) const = default;
};

class IKVLCaseValidity {
 public:
  virtual ~IKVLCaseValidity() = default;
  // True when the response of the record suits the model; raises flags for
  // refused values as described above.
  virtual bool IsValid(std::span<const double> values, KVLValidityFlags& flags) const = 0;
};

// The member for the settings' dependent form and distribution, wrapped in
// the scale-weight check when the settings have a scale weight.
std::unique_ptr<IKVLCaseValidity> CreateCaseValidity(const QVR::QVRSettings& settings);

// The warning keys, one per flag: plain and split form.
namespace KVLValidityText {
inline constexpr const char* kBadEventValue = "Bad event value...";
inline constexpr const char* kBadEventValueSplit = "Bad event value for split [%1 = %2:,^1 = ^2:]1...";
inline constexpr const char* kBadTrialsValue = "Bad trials value...";
inline constexpr const char* kBadTrialsValueSplit = "Bad trials value for split [%1 = %2:,^1 = ^2:]1...";
inline constexpr const char* kBadTrialsNumber = "Bad trials number...";
inline constexpr const char* kBadTrialsNumberSplit = "Bad trials number for split [%1 = %2:,^1 = ^2:]1...";
inline constexpr const char* kNonPositiveDep = "Non-positive dependent value, distribution ^1...";
inline constexpr const char* kNonPositiveDepSplit =
    "Non-positive dependent value, distribution ^1, split [%1 = %2:,^1 = ^2:]2...";
inline constexpr const char* kNonIntegerDep = "Non-integer dependent value, distribution ^1...";
inline constexpr const char* kNonIntegerDepSplit =
    "Non-integer dependent value, distribution ^1, split [%1 = %2:,^1 = ^2:]2...";
inline constexpr const char* kNegativeDep = "Negative dependent value, distribution ^1...";
inline constexpr const char* kNegativeDepSplit =
    "Negative dependent value, distribution ^1..., split [%1 = %2:,^1 = ^2:]2...";
} // namespace KVLValidityText

// Issues one warning per raised flag, in the order of the fields above; the
// distribution named is `dist` (translated through the catalogue). `split`
// null: the plain forms; otherwise the split forms with these split values.
void IssueCaseValidityWarnings(const KVLValidityFlags& flags, QVR::DistributionType dist,
                               const std::vector<BpSplitValue>* split, IMessageSink& sink,
                               const ITextCatalogue* catalogue);
