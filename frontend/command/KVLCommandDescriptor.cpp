/*
 * Declares the KORVEL grammar to the host parser and turns a parsed command into the specification
 * record. The constructor names the command and title for messages and declares every subcommand.
 * Parse then lets the host parser check the tokens and requires a leading variable specification.
 * It hands each subcommand to its interpreter in a fixed order through one shared parse state,
 * stopping at the first failure.
 */
#include "frontend/command/KVLCommandDescriptor.h"

#include "frontend/command/KVLDistLinkRules.h"
#include "frontend/command/KVLGrammar.h"
#include "frontend/command/KVLInterpreters.h"
#include "frontend/command/KVLParseState.h"
#include "host/procedure/parser/CommandSpec.h"
#include "host/procedure/parser/UniversalParser.h"

KVLCommandDescriptor::KVLCommandDescriptor(const VEXA_TokenSequence& tokens, KVLValidSpecs& specs,
                                           const VEXA_DataSource& data, KVLHostContext host, IMessageSink& sink,
                                           const ITextCatalogue* catalogue)
    : CommandDescriptor(KVLGrammar::kCommandName, KVLGrammar::kProcedureTitle),
      fTokens(tokens),
      fSpecs(specs),
      fData(data),
      fHost(std::move(host)),
      fMessages(sink, catalogue),
      fInitialDesc(KVLGrammar::InitialDescriptor()) {
  fMessages.SetCommandName(KVLGrammar::kCommandName);
  fMessages.SetProcedureTitle(KVLGrammar::kProcedureTitle);
  KVLGrammar::Declare(*this);
}

bool KVLCommandDescriptor::Parse() {
  CommandSpec spec;
  UniversalParser parser(*this, fMessages);
  // A failure of the host parser ends the parse with no message added here.
  if (parser.getCommandSpecifications(fTokens, spec) != UniversalParser::kSuccess) return false;
  if (spec.getNamedSubComCount() == 0) {
    fMessages.NoSubCom();
    return false;
  }
  // A null leading specification means the command opened straight with a slash subcommand, so the
  // first subcommand is quoted where the dependent was expected.
  const SubComObj* leading = spec.getLeadingSubCom();
  if (leading == nullptr) {
    const SubComObj* first = spec.getSubComObj(0);
    fMessages.VarListNameExpected("/" + first->getSubComExtName(), "the dependent variable", first->Where());
    return false;
  }

  // CRITERIA, REPEATED and PRINT are kept in the state, where every interpreter that receives it
  // can reach them; the rest stay local.
  KVLParseState st(fSpecs, fMessages, fData, fHost, parser, fInitialDesc);
  st.fpCriteria = spec.findSubComObj("CRITERIA");
  st.fpRepeated = spec.findSubComObj("REPEATED");
  st.fpPrint = spec.findSubComObj("PRINT");
  const SubComObj* model = spec.findSubComObj("MODEL");
  const SubComObj* missing = spec.findSubComObj("MISSING");
  const SubComObj* save = spec.findSubComObj("SAVE");
  const SubComObj* outfile = spec.findSubComObj("OUTFILE");
  const std::vector<const SubComObj*> emmeans = spec.findSubComObjs("EMMEANS");

  // The leading specification is read first, since MODEL's effects are looked up among its factors
  // and covariates; distribution and link are completed even without MODEL.
  if (!KVLInterpret::VarSpec(*leading, st)) return false;
  if (model != nullptr && !KVLInterpret::Model(*model, st)) return false;
  if (!KVLInterpret::DistributionAndLink(st)) return false;
  if (st.fpCriteria != nullptr && !KVLInterpret::Criteria(*st.fpCriteria, st)) return false;
  if (st.fpRepeated != nullptr && !KVLInterpret::Repeated(*st.fpRepeated, st)) return false;
  for (const SubComObj* e : emmeans) {
    if (!KVLInterpret::Emmeans(*e, st)) return false;
  }
  // A multinomial model drops every EMMEANS request with one warning, and the emptied list is
  // still stored.
  if (!st.fvEmmeans.empty()) {
    if (st.IsMultinomial()) {
      // Marginal means of an ordinal response are not defined on one scale.
      fMessages.GenericWarning("Ignore subcommand ^1 for distribution ^2...", "EMMEANS",
                               fMessages.GetTranslatedText(KVLDistLinkRules::DistributionNameKey(fSpecs.GetDist())));
      st.fvEmmeans.clear();
    }
    fSpecs.SetEmmeans(st.fvEmmeans);
  }
  if (missing != nullptr && !KVLInterpret::Missing(*missing, st)) return false;
  if (st.fpPrint != nullptr && !KVLInterpret::Print(*st.fpPrint, st)) return false;
  if (save != nullptr && !KVLInterpret::Save(*save, st)) return false;
  if (outfile != nullptr && !KVLInterpret::Outfile(*outfile, st)) return false;
  // Defaults wait until every subcommand is read; the file-clash check then decides the result.
  KVLInterpret::ApplyDefaults(st);
  return KVLInterpret::CheckFileClash(st);
}
