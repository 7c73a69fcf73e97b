// The working state of one parse of the KORVEL command, shared by the
// interpreters of the subcommands: the specification record being filled,
// the message channel, the data dictionary, the host's split and weight
// settings, one variable checker per variable role, and what has been read
// so far (the model effects and the EMMEANS requests).
#pragma once

#include <vector>

#include "frontend/command/KVLEffectSpec.h"
#include "frontend/command/KVLEmmeansRequest.h"
#include "frontend/driver/KVLHostContext.h"
#include "frontend/command/KVLValidSpecs.h"
#include "host/procedure/parser/CommandSpec.h"
#include "host/procedure/parser/ParserMessage.h"
#include "host/procedure/parser/UniversalParser.h"
#include "host/procedure/data/VEXA_DataSource.h"
#include "host/procedure/parser/VarSpecObj.h"

struct KVLParseState {
  KVLParseState(KVLValidSpecs& specs, ParserMessage& messages, const VEXA_DataSource& data,
                const KVLHostContext& host, UniversalParser& parser, const ParamDescriptor& initialDesc);

  bool IsSplitActive() const { return !fHost.fvSplitVars.empty(); }
  bool IsEventsTrials() const;
  bool IsMultinomial() const {
    return fSpecs.GetDist() == QVR::DistributionType::OrdinalMultinomial;
  }
  // The name of a data-source variable, for messages.
  const std::string& VarName(int index) const;

  KVLValidSpecs& fSpecs;
  ParserMessage& fMessages;
  const VEXA_DataSource& fData;
  const KVLHostContext& fHost;
  UniversalParser& fParser;             // re-reads CRITERIA INITIAL
  const ParamDescriptor& fInitialDesc;  // ... with this descriptor

  // Subcommands that other subcommands depend on (nullptr when absent).
  const SubComObj* fpCriteria = nullptr;
  const SubComObj* fpRepeated = nullptr;
  const SubComObj* fpPrint = nullptr;

  // One checker per role.
  VarSpecObj fSplitVars;
  VarSpecObj fWeightVar;
  VarSpecObj fDependent;
  VarSpecObj fEvents;
  VarSpecObj fTrials;
  VarSpecObj fFactors;
  VarSpecObj fCovariates;
  VarSpecObj fModelVars;
  VarSpecObj fOffset;
  VarSpecObj fScaleWeight;
  VarSpecObj fSubjects;
  VarSpecObj fWithinSubjects;

  std::vector<KVLEffectSpec> fvEffects;
  std::vector<KVLEmmeansRequest> fvEmmeans;
};
