/*
 * Runs one command: it parses the tokens into specs, converts the settings to the record layout's
 * columns, and keeps the cancel object attached for the rest of the call. It then opens the
 * procedure output, shows the model information, and hands everything to the driver run. Parse or
 * conversion failures return Refused, a data set without columns returns Failed, and a stop
 * requested before the run returns Cancelled; otherwise the outcome is the run's.
 */
#include "frontend/KORVEL.h"

#include "frontend/command/KVLCommandDescriptor.h"
#include "frontend/driver/KVLDriverMessageGate.h"
#include "frontend/driver/KVLDriverRun.h"
#include "frontend/driver/KVLRecordLayout.h"
#include "frontend/command/KVLSettingsConversion.h"
#include "frontend/tables/KVLTableModelInformation.h"
#include "frontend/command/KVLValidSpecs.h"
#include "host/math/MCComponentDisplay.h"
#include "host/procedure/output/BpProcedure.h"
#include "host/procedure/adapter/UAInpAdaptMsg.h"

namespace {

constexpr const char* kProcedureTitle = "Generalized Linear Models";

// Keeps the cancel object attached to the host's cancellation while it lives.
class CancelAttachment {
 public:
  CancelAttachment(KVLDriverCancellation* cancellation, MCStopProcessor* cancelObject)
      : fpCancellation(cancellation) {
    if (fpCancellation != nullptr) fpCancellation->Attach(cancelObject);
  }
  ~CancelAttachment() {
    if (fpCancellation != nullptr) fpCancellation->Detach();
  }
  CancelAttachment(const CancelAttachment&) = delete;
  CancelAttachment& operator=(const CancelAttachment&) = delete;

 private:
  KVLDriverCancellation* fpCancellation;
};

} // namespace

KVLRunOutcome KORVEL(const VEXA_TokenSequence& tokens, KVLDriverHost& host) {
  KVLDriverMessageGate messages(*host.fpMessages);
  const ITextCatalogue* catalogue = host.fpDocument->GetCatalogue();

  // Parse and conversion: a refused command leaves nothing but the parser's messages.
  KVLValidSpecs specs;
  KVLCommandDescriptor descriptor(tokens, specs, host.fpData->Dictionary(), host.fContext, messages, catalogue);
  // A command is refused when the parse fails, and also when it succeeds but an error message was
  // recorded.
  if (!descriptor.Parse() || messages.HasError()) return KVLRunOutcome::Refused;
  const KVLRecordLayout layout(specs);
  if (!KVLSettingsConversion::Convert(specs, layout.ColumnMap())) {
    descriptor.Messages().GenericError("Component Settings are invalid...");
    return KVLRunOutcome::Refused;
  }
  // The attachment lives until KORVEL returns, so the whole driver run below can be stopped.
  const CancelAttachment attachment(host.fpCancellation, specs.GetStopProcessor());
  // The settings are shown only when the switch is set and a display target exists.
  if (host.fSwitches.fbShowSpecs && host.fSwitches.fpDisplay != nullptr) {
    specs.GetSettings()->Display(MCComponentDisplay::DisplayContext(host.fSwitches.fpDisplay));
  }

  BpProcedure procedure(kProcedureTitle, *host.fpDocument, messages);
  // Checked before any data pass, after the procedure output has been opened.
  if (host.fpData->ColumnCount() == 0) {
    UAInpAdaptMsg(messages, catalogue).NoValidCasesForSelect();
    return KVLRunOutcome::Failed;
  }
  // The model information is shown before any data are read; each split
  // group adds its rows after its fit.
  const std::unique_ptr<KVLTableModelInformation> modelInfo =
      KVLTableModelInformation::Make(procedure, specs, *specs.GetSettings(), host.fpData->Dictionary());
  // This checks only for a stop requested before the data passes; later requests are seen by the
  // run through the attached cancel object.
  if (host.fpCancellation != nullptr && host.fpCancellation->IsStopRequested()) return KVLRunOutcome::Cancelled;
  // The model information table is owned here, and it outlives the run, since Run returns before
  // the pointer is destroyed.
  KVLDriverRun run(specs, layout, host, messages, descriptor.Messages(), procedure, modelInfo.get());
  return run.Run();
}
