// Completion of the distribution and the link once MODEL has been read (this
// step runs whether MODEL was given or not).
#include "frontend/command/KVLDistLinkRules.h"
#include "frontend/command/KVLInterpreters.h"

namespace KVLInterpret {

// The validated factor, covariate and effect lists are copied into the specs first. Any missing
// distribution or link is then filled in, and the pair is checked.
bool DistributionAndLink(KVLParseState& st) {
  KVLValidSpecs& specs = st.fSpecs;
  specs.SetFactors(st.fFactors.GetValidVarInd());
  specs.SetCovariates(st.fCovariates.GetValidVarInd());
  specs.SetModelEffects(st.fvEffects);

  if (!specs.IsDistGiven()) {
    // With the events/trials form the default is binomial; otherwise it is normal.
    specs.SetDist(st.IsEventsTrials() ? QVR::DistributionType::Binomial : QVR::DistributionType::Normal);
  }
  if (!specs.IsLinkGiven()) {
    const auto choice = KVLDistLinkRules::DefaultLink(specs.GetDist(), specs.GetTweedieParam(), specs.GetLink());
    specs.SetLink(choice.fLink);
    specs.SetLinkParam(choice.fLinkParam);
  }
  // The check covers given and defaulted links alike.
  if (!specs.IsLinkPermitted()) {
    st.fMessages.GenericError("Invalid combination of distribution and link ^1 ^2...", "KORVEL", "MODEL");
    return false;
  }
  const QVR::DistributionType dist = specs.GetDist();
  // A single string dependent is allowed only for the binomial or ordinal multinomial
  // distribution.
  if (specs.GetDepForm() == QVR::DependentType::Single && dist != QVR::DistributionType::Binomial &&
      dist != QVR::DistributionType::OrdinalMultinomial &&
      !st.fData.GetVariable(specs.GetDepIndex())->IsNumeric()) {
    st.fMessages.GenericError("Dependent variable must be numeric for distribution ^1...",
                              st.fMessages.GetTranslatedText(KVLDistLinkRules::DistributionNameKey(dist)));
    return false;
  }
  return true;
}

} // namespace KVLInterpret
