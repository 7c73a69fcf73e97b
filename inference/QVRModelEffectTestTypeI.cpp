#include "inference/QVRModelEffectTestTypeI.h"

#include <utility>

void QVRModelEffectTestTypeI::SetSharedData(QVREffectTestData data, const QVRModelTests* tester) {
  QVRDefaultModelEffectTest::SetSharedData(std::move(data), tester);
  fSwept = fData.fSSCP;
  fSweptSet = MCBitSet(GetNColumns());
  fNextEffect = 0;
}

bool QVRModelEffectTestTypeI::BuildEffectL(int32_t effect, std::vector<int32_t>& rowIndices) {
  if (effect != fNextEffect || fData.fpDesignMatrix == nullptr) return false;
  if (fNextEffect == 0) {
    const int32_t intercept = GetInterceptColumn();
    if (intercept >= 0) SweepColumns(fSwept, fSweptSet, intercept, 1);
  }
  ++fNextEffect;
  const int32_t first = GetEffectFirst(effect);
  const int32_t count = GetEffectCount(effect);
  if (SweepColumns(fSwept, fSweptSet, first, count) == 0) return true;
  MCRectMatrix rows;
  std::vector<int32_t> columns;
  ExtractRows(fSwept, fSweptSet, first, count, rows, columns);
  AppendToL(rows, columns, rowIndices);
  return true;
}
