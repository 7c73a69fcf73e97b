/*
 * Builds the shared parse state: the constructor only binds references to the caller's
 * specification record, message channel, data source, host context, parser and INITIAL descriptor,
 * so all of these must outlive the state. It also creates one variable checker per role, each
 * given a role description used in its messages. The two helpers read the dependent form from the
 * record and a variable name from the data source.
 */
#include "frontend/command/KVLParseState.h"

// The last four checkers also receive the subcommand they belong to (MODEL or REPEATED); the
// leading-specification roles are built without one.
KVLParseState::KVLParseState(KVLValidSpecs& specs, ParserMessage& messages, const VEXA_DataSource& data,
                             const KVLHostContext& host, UniversalParser& parser,
                             const ParamDescriptor& initialDesc)
    : fSpecs(specs),
      fMessages(messages),
      fData(data),
      fHost(host),
      fParser(parser),
      fInitialDesc(initialDesc),
      fSplitVars(data, messages, "a SPLIT FILE variable"),
      fWeightVar(data, messages, "the WEIGHT variable"),
      fDependent(data, messages, "the dependent variable"),
      fEvents(data, messages, "the events variable"),
      fTrials(data, messages, "the trials variable"),
      fFactors(data, messages, "a factor"),
      fCovariates(data, messages, "a covariate"),
      fModelVars(data, messages, "a model variable"),
      fOffset(data, messages, "the OFFSET variable", "MODEL"),
      fScaleWeight(data, messages, "the SCALEWEIGHT variable", "MODEL"),
      fSubjects(data, messages, "a SUBJECT variable", "REPEATED"),
      fWithinSubjects(data, messages, "a WITHINSUBJECT variable", "REPEATED") {}

// True for both events/trials forms: a trials variable ("y OF n") and a fixed count ("y OF 10").
bool KVLParseState::IsEventsTrials() const {
  return fSpecs.GetDepForm() == QVR::DependentType::EventsTrials ||
         fSpecs.GetDepForm() == QVR::DependentType::EventsConstTrials;
}

// The returned reference points into the data source's variable, so it stays valid only as long as
// that variable does.
const std::string& KVLParseState::VarName(int index) const {
  return fData.GetVariable(index)->GetName().str();
}
