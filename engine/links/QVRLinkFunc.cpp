#include "engine/links/QVRLinkFunc.h"

#include "engine/links/QVRLinkCumulative.h"
#include "engine/links/QVRLinkFuncs.h"

std::unique_ptr<IQVRLinkFunc> CreateLinkFunc(QVR::LinkType linkType, double parameter) {
  using QVR::LinkType;
  switch (linkType) {
    case LinkType::CLogLog: return std::make_unique<QVRLinkCompLog2>();
    case LinkType::Identity: return std::make_unique<QVRLinkIdentity>();
    case LinkType::Log: return std::make_unique<QVRLinkLog>();
    case LinkType::LogComplement: return std::make_unique<QVRLinkLogComp>();
    case LinkType::Logit: return std::make_unique<QVRLinkLogit>();
    case LinkType::NegativeBinomial: return std::make_unique<QVRLinkNegBinomial>(parameter);
    case LinkType::NegLogLog: return std::make_unique<QVRLinkNegLog2>();
    case LinkType::OddsPower: return std::make_unique<QVRLinkOddsPower>(parameter);
    case LinkType::Power: return std::make_unique<QVRLinkPower>(parameter);
    case LinkType::Probit: return std::make_unique<QVRLinkProbit>();
    case LinkType::CumCauchit: return std::make_unique<QVRLinkCumCauchit>();
    case LinkType::CumCLogLog: return std::make_unique<QVRLinkCumCompLog2>();
    case LinkType::CumLogit: return std::make_unique<QVRLinkCumLogit>();
    case LinkType::CumNegLogLog: return std::make_unique<QVRLinkCumNegLog2>();
    case LinkType::CumProbit: return std::make_unique<QVRLinkCumProbit>();
  }
  return nullptr;
}
