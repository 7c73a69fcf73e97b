#include "host/procedure/adapter/UAInpAdaptMsg.h"

#include "host/procedure/output/BpComposite.h"
#include "host/procedure/output/BpError.h"

void UAInpAdaptMsg::NoValidCases() const {
  BpError(fSink, fpCatalogue, MessageLevel::Note).Show(BpComposite(kNoValidCases).Finish());
}

void UAInpAdaptMsg::NoValidCasesSplit(const std::vector<BpSplitValue>& split) const {
  BpError(fSink, fpCatalogue, MessageLevel::Note).Show(BpComposite(kNoValidCasesSplit).SplitList(split).Finish());
}

void UAInpAdaptMsg::NoValidCasesForSelect() const {
  BpError(fSink, fpCatalogue, MessageLevel::Note).Show(BpComposite(kNoValidCasesForSelect).Finish());
}
