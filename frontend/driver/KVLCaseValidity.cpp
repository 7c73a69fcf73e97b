/*
 * Builds, from the finished settings, the per-case test that decides whether a record enters the
 * fit, and turns the flags that test raises into warnings. CreateCaseValidity picks a response
 * test by dependent form first, then by distribution, and wraps it in a scale-weight test when the
 * settings name a scale-weight column. Each test reads columns by record position and treats an
 * out-of-range column as missing. A missing value rejects the case silently, while a present but
 * unsuitable value also sets a flag in the caller's KVLValidityFlags. IssueCaseValidityWarnings
 * then issues one warning for each raised flag.
 */
#include "frontend/driver/KVLCaseValidity.h"

#include <cmath>

#include "engine/settings/QVRSettings.h"
#include "frontend/command/KVLDistLinkRules.h"
#include "host/math/MCMV.h"
#include "host/procedure/output/BpComposite.h"
#include "host/procedure/output/BpError.h"

namespace {

using QVR::DistributionType;

// A value counts as present when it is neither the missing-value marker nor NaN. Tests reject a
// value that is not present without setting a flag.
bool IsPresent(double v) { return !MCMV::IsMissing(v) && !std::isnan(v); }
// 3.0 passes; 2.5 and infinity fail.
bool IsInteger(double v) { return std::isfinite(v) && std::floor(v) == v; }
// A negative or too-large column reads as the missing-value marker, so an unset index of -1
// rejects the case instead of reading out of bounds.
double At(std::span<const double> values, int column) {
  return column >= 0 && column < static_cast<int>(values.size()) ? values[static_cast<std::size_t>(column)]
                                                                 : MCMV::gMissingValue;
}

// Every complete case.
class KVLValidAny final : public IKVLCaseValidity {
 public:
  // Reads no column and accepts whatever it is given.
  bool IsValid(std::span<const double>, KVLValidityFlags&) const override { return true; }
};

// y > 0; a present y <= 0 raises the non-positive flag.
class KVLValidPositive final : public IKVLCaseValidity {
 public:
  explicit KVLValidPositive(int dep) : fDep(dep) {}
  bool IsValid(std::span<const double> values, KVLValidityFlags& flags) const override {
    const double y = At(values, fDep);
    // A missing y rejects without a flag. A y of 0 or -2 reaches the flag and is rejected.
    if (!IsPresent(y)) return false;
    if (y > 0.0) return true;
    flags.fbNonPositiveDep = true;
    return false;
  }

 private:
  int fDep;
};

// y >= 0 and integer; a present negative or fractional y raises the non-integer flag.
class KVLValidCount final : public IKVLCaseValidity {
 public:
  explicit KVLValidCount(int dep) : fDep(dep) {}
  bool IsValid(std::span<const double> values, KVLValidityFlags& flags) const override {
    const double y = At(values, fDep);
    if (!IsPresent(y)) return false;
    // 4 passes. Both -1 and 2.5 raise the non-integer flag, since the flag covers negatives too.
    if (y >= 0.0 && IsInteger(y)) return true;
    flags.fbNonIntegerDep = true;
    return false;
  }

 private:
  int fDep;
};

// y >= 0; a present y < 0 raises the negative flag.
class KVLValidNonNegative final : public IKVLCaseValidity {
 public:
  explicit KVLValidNonNegative(int dep) : fDep(dep) {}
  bool IsValid(std::span<const double> values, KVLValidityFlags& flags) const override {
    const double y = At(values, fDep);
    if (!IsPresent(y)) return false;
    if (y >= 0.0) return true;
    flags.fbNegativeDep = true;
    return false;
  }

 private:
  int fDep;
};

// e >= 0 integer, t > 0.5 integer, t >= e; bad e and bad t raise their own flags.
class KVLValidEventsTrials final : public IKVLCaseValidity {
 public:
  KVLValidEventsTrials(int events, int trials) : fEvents(events), fTrials(trials) {}
  bool IsValid(std::span<const double> values, KVLValidityFlags& flags) const override {
    const double e = At(values, fEvents);
    const double t = At(values, fTrials);
    const bool eOk = IsPresent(e) && e >= 0.0 && IsInteger(e);
    // The requirement t > 0.5 together with integer means t >= 1. When e is missing, t is judged
    // alone, so a bad t is still flagged. For example, e = 3 and t = 2 passes the events test but
    // raises the trials flag.
    const bool tOk = IsPresent(t) && t > 0.5 && IsInteger(t) && (!IsPresent(e) || t >= e);
    if (IsPresent(e) && !eOk) flags.fbBadEventValue = true;
    if (IsPresent(t) && !tOk) flags.fbBadTrialsValue = true;
    return eOk && tOk;
  }

 private:
  int fEvents;
  int fTrials;
};

// e >= 0 integer and e <= n; a bad e raises the event flag, e > n the trials-number flag.
class KVLValidEventsConst final : public IKVLCaseValidity {
 public:
  KVLValidEventsConst(int events, double trials) : fEvents(events), fTrials(trials) {}
  bool IsValid(std::span<const double> values, KVLValidityFlags& flags) const override {
    const double e = At(values, fEvents);
    if (!IsPresent(e)) return false;
    // A negative or fractional e is flagged before the limit is checked.
    if (e < 0.0 || !IsInteger(e)) {
      flags.fbBadEventValue = true;
      return false;
    }
    // With 10 constant trials, e = 11 raises the trials-number flag.
    if (e > fTrials) {
      flags.fbBadTrialsNumber = true;
      return false;
    }
    return true;
  }

 private:
  int fEvents;
  double fTrials;
};

// The response test, then a scale weight > 0 (no flag).
class KVLValidScaleWeight final : public IKVLCaseValidity {
 public:
  KVLValidScaleWeight(std::unique_ptr<IKVLCaseValidity> response, int weight)
      : fpResponse(std::move(response)), fWeight(weight) {}
  bool IsValid(std::span<const double> values, KVLValidityFlags& flags) const override {
    // The response test runs first, so its flags are raised even when the weight would also reject
    // the case. A missing or non-positive weight rejects without a flag.
    if (!fpResponse->IsValid(values, flags)) return false;
    const double w = At(values, fWeight);
    return IsPresent(w) && w > 0.0;
  }

 private:
  std::unique_ptr<IKVLCaseValidity> fpResponse;
  int fWeight;
};

std::unique_ptr<IKVLCaseValidity> CreateResponseValidity(const QVR::QVRSettings& settings) {
  // The events/trials forms take precedence over the distribution.
  switch (settings.GetDepType()) {
    case QVR::DependentType::EventsTrials:
      return std::make_unique<KVLValidEventsTrials>(settings.GetEventsIndex(), settings.GetTrialsIndex());
    case QVR::DependentType::EventsConstTrials:
      return std::make_unique<KVLValidEventsConst>(settings.GetEventsIndex(), settings.GetConstTrials());
    case QVR::DependentType::Single:
    case QVR::DependentType::Unknown:
      break;
  }
  const int dep = settings.GetDepIndex();
  // Normal, Binomial and ordinal multinomial fall through to the test that accepts every case.
  switch (settings.GetDistType()) {
    case DistributionType::Gamma:
    case DistributionType::InverseGaussian:
      return std::make_unique<KVLValidPositive>(dep);
    case DistributionType::NegativeBinomial:
    case DistributionType::Poisson:
      return std::make_unique<KVLValidCount>(dep);
    case DistributionType::Tweedie:
      return std::make_unique<KVLValidNonNegative>(dep);
    case DistributionType::Normal:
    case DistributionType::Binomial:
    case DistributionType::OrdinalMultinomial:
      break;
  }
  return std::make_unique<KVLValidAny>();
}

} // namespace

std::unique_ptr<IKVLCaseValidity> CreateCaseValidity(const QVR::QVRSettings& settings) {
  std::unique_ptr<IKVLCaseValidity> response = CreateResponseValidity(settings);
  // A negative scale-weight column means there is none, and the response test is returned
  // unwrapped.
  if (settings.GetOmegaIndex() < 0) return response;
  return std::make_unique<KVLValidScaleWeight>(std::move(response), settings.GetOmegaIndex());
}

void IssueCaseValidityWarnings(const KVLValidityFlags& flags, QVR::DistributionType dist,
                               const std::vector<BpSplitValue>* split, IMessageSink& sink,
                               const ITextCatalogue* catalogue) {
  namespace T = KVLValidityText;
  const BpError warning(sink, catalogue, MessageLevel::Warning);
  const std::string& distKey = KVLDistLinkRules::DistributionNameKey(dist);
  // Without a catalogue, the warning shows the untranslated key.
  const std::string distName = catalogue != nullptr ? catalogue->LookUp(distKey) : distKey;
  struct Entry {
    bool fbRaised;
    const char* fPlain;
    const char* fSplit;
    bool fbNamesDistribution;
  };
  // The order of this table fixes the order in which the warnings appear.
  const Entry entries[] = {
      {flags.fbBadEventValue, T::kBadEventValue, T::kBadEventValueSplit, false},
      {flags.fbBadTrialsValue, T::kBadTrialsValue, T::kBadTrialsValueSplit, false},
      {flags.fbBadTrialsNumber, T::kBadTrialsNumber, T::kBadTrialsNumberSplit, false},
      {flags.fbNonPositiveDep, T::kNonPositiveDep, T::kNonPositiveDepSplit, true},
      {flags.fbNonIntegerDep, T::kNonIntegerDep, T::kNonIntegerDepSplit, true},
      {flags.fbNegativeDep, T::kNegativeDep, T::kNegativeDepSplit, true},
  };
  for (const Entry& e : entries) {
    if (!e.fbRaised) continue;
    // Given a split list, the split form of the text is used and the split values are appended to
    // it.
    BpComposite message(split != nullptr ? e.fSplit : e.fPlain);
    if (e.fbNamesDistribution) message.Add(distName);
    if (split != nullptr) message.SplitList(*split);
    warning.Show(message.Finish());
  }
}
