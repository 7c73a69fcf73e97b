#include "inference/QVRModelEffectTestTypeI.h"

#include <utility>

void QVRModelEffectTestTypeI::SetSharedData(QVREffectTestData data, const QVRModelTests* tester) {
  QVRDefaultModelEffectTest::SetSharedData(std::move(data), tester);
  fSwept = fData.fSSCP;
  fSweptSet = MCBitSet(GetNColumns());
  fNextEffect = 0;
  fbConstantSwept = false;
}

int32_t QVRModelEffectTestTypeI::SweepConstant() {
  const int32_t intercept = GetInterceptColumn();
  if (fbConstantSwept || intercept < 0) return 0;
  fbConstantSwept = true;
  return SweepColumns(fSwept, fSweptSet, intercept, 1);
}

bool QVRModelEffectTestTypeI::BuildConstantL(std::vector<int32_t>& rowIndices) {
  if (fbConstantSwept || fNextEffect != 0 || fData.fpDesignMatrix == nullptr) return false;
  const int32_t intercept = GetInterceptColumn();
  if (intercept < 0) return false;
  return BuildSweptL(intercept, SweepConstant() == 0 ? 0 : 1, rowIndices);
}

bool QVRModelEffectTestTypeI::BuildEffectL(int32_t effect, std::vector<int32_t>& rowIndices) {
  if (effect != fNextEffect || fData.fpDesignMatrix == nullptr) return false;
  // When effect 0 comes without a prior BuildConstantL call, the constant is swept here so that
  // effect 0 is still adjusted for it; SweepConstant does nothing if it has already run.
  if (fNextEffect == 0) SweepConstant();
  ++fNextEffect;
  const int32_t first = GetEffectFirst(effect);
  const int32_t count = GetEffectCount(effect);
  // A count of 0 means every column of the effect was aliased: the call succeeds but appends no
  // rows.
  return BuildSweptL(first, SweepColumns(fSwept, fSweptSet, first, count) == 0 ? 0 : count, rowIndices);
}

bool QVRModelEffectTestTypeI::BuildSweptL(int32_t first, int32_t count, std::vector<int32_t>& rowIndices) {
  if (count == 0) return true;
  MCRectMatrix rows;
  std::vector<int32_t> columns;
  ExtractRows(fSwept, fSweptSet, first, count, rows, columns);
  AppendToL(rows, columns, rowIndices);
  return true;
}
