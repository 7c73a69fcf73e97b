// The defaults that depend on the whole command: the scale method, and the
// tables shown when PRINT is not given.
#include "frontend/command/KVLInterpreters.h"

namespace KVLInterpret {

void ApplyDefaults(KVLParseState& st) {
  KVLValidSpecs& specs = st.fSpecs;
  using D = QVR::DistributionType;
  const D dist = specs.GetDist();
  if (!specs.IsScaleGiven()) {
    // Families with a free dispersion estimate it by maximum likelihood; the
    // others have a scale of 1.
    if (dist == D::Normal || dist == D::Gamma || dist == D::InverseGaussian || dist == D::Tweedie) {
      specs.SetScaleType(QVR::ScaleType::MLE);
    } else {
      specs.SetScaleType(QVR::ScaleType::Fixed);
      specs.SetScaleValue(1.0);
      specs.SetScaleGiven(false);
    }
  }
  if (st.fpPrint == nullptr) {
    for (const KVLPrintOption o : {KVLPrintOption::CPS, KVLPrintOption::ModelInfo, KVLPrintOption::Solution,
                                   KVLPrintOption::Summary, KVLPrintOption::Descriptives}) {
      specs.SetPrint(o, true);
    }
    // A multinomial GEE model has no goodness-of-fit statistics.
    if (!(st.fpRepeated != nullptr && st.IsMultinomial())) specs.SetPrint(KVLPrintOption::Fit, true);
  }
}

} // namespace KVLInterpret
