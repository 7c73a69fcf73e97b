#include "inference/QVRDefaultModelEffectTest.h"

#include <algorithm>
#include <utility>

#include "engine/design/QVRDesignMatrix.h"
#include "engine/design/QVRModelEffect.h"
#include "engine/settings/QVRSettings.h"
#include "host/math/MCComponentDisplay.h"
#include "inference/QVRModelEffectTestTypeI.h"
#include "inference/QVRModelEffectTestTypeIII.h"
#include "inference/QVRModelTests.h"

using QVR::ErrorCode;
using QVR::QVRStatus;

namespace {
// Entries of a swept matrix closer than this to 0 (or to ±1) are taken as
// exactly 0 (±1): elimination noise in coefficients that are integers.
constexpr double kCleanTol = 1e-8;
// Rows of L are independent when their squared residual exceeds this
// fraction of their squared norm.
constexpr double kFullRankTol = 1e-16;
} // namespace

// A is p × n. Its column 0 has a 1 in each of the t threshold rows, and each later column k has a
// 1 at the parameter of row position k, so A′HA adds the threshold rows and columns of H into one
// slot. Only the first p rows of the information are used.
bool ThresholdSummedSSCP(const QVRDesignMatrix& design, const MCSymMatrix& information, MCSymMatrix& sscp) {
  const int32_t p = design.GetParamSize();
  const int32_t t = design.GetNThresholds();
  const int32_t n = design.GetRowSize();
  MCRectMatrix a(p, n);
  for (int32_t j = 0; j < t; ++j) a.SetElem(j, 0, 1.0);
  for (int32_t k = 1; k < n; ++k) a.SetElem(design.GetParamOfRowPosition(k), k, 1.0);
  MCSymMatrix hessian;
  return information.GetNRows() >= p && information.ExtractFirstNRows(p, hessian) &&
         hessian.ComputeRTransSR(a, sscp);
}

// Every column starts as fitted. The multinomial's slot column 0 stays set, and every other column
// takes the non-redundancy of its parameter.
MCBitSet FittedRowColumns(const QVRDesignMatrix& design, const MCBitSet& nonRedundant) {
  MCBitSet columns(design.GetRowSize(), true);
  for (int32_t k = 0; k < design.GetRowSize(); ++k) {
    if (design.IsMultinomial() && k == 0) continue;
    columns.Set(k, nonRedundant.IsIn(design.GetParamOfRowPosition(k)));
  }
  return columns;
}

QVRStatus& RunEffectTests(QVRStatus& status, QVR::AnalysisType analysis, const QVREffectTestData& data,
                          const QVRModelTests* tester, std::unique_ptr<QVRModelTestStats>& typeI,
                          std::unique_ptr<QVRModelTestStats>& typeIII, MCRectMatrix& gef,
                          QVR::QVRWarningList& warnings) {
  const auto run = [&](QVRDefaultModelEffectTest& test, std::unique_ptr<QVRModelTestStats>& result) {
    test.SetSharedData(data, tester);
    test.ComputeTests(status);
    for (const QVRStatus& warning : test.GetWarnings()) QVR::AddWarning(warning, warnings);
    // Only the first test to supply a non-empty GEF fills `gef`.
    if (gef.GetNRows() == 0) gef = test.GetGEFMatrix();
    result = test.ReleaseModelTestStats();
  };
  QVRStatus last;
  if (analysis == QVR::AnalysisType::TypeI || analysis == QVR::AnalysisType::Both) {
    QVRModelEffectTestTypeI test;
    run(test, typeI);
    if (!status.IsOK()) last = status;
  }
  if (analysis == QVR::AnalysisType::TypeIII || analysis == QVR::AnalysisType::Both) {
    QVRModelEffectTestTypeIII test;
    run(test, typeIII);
    if (!status.IsOK()) last = status;
  }
  return status = last;
}

// fbHasData needs the settings, the design and the tester. Without them ComputeTests stops with
// InternalError. The diagonal is cached for the pivot tests in SweepColumns, and each call starts
// a new result record.
void QVRDefaultModelEffectTest::SetSharedData(QVREffectTestData data, const QVRModelTests* tester) {
  fData = std::move(data);
  fpTester = tester;
  fbHasData = fData.fpSettings != nullptr && fData.fpDesignMatrix != nullptr && tester != nullptr;
  fData.fSSCP.GetDiagonal(fvSSCPDiagonal);
  fL.SetNRowsCols(0, GetNColumns());
  fpModelTestStats = std::make_unique<QVRModelTestStats>();
  fGEF.SetNRowsCols(0, 0);
  fvWarnings.clear();
  if (fbHasData && fData.fpSettings->GetEstimableFunctions()) BuildGEF();
}

int32_t QVRDefaultModelEffectTest::GetNEffects() const { return fData.fpSettings->GetNModelEffects(); }

const QVR::QVRModelEffect& QVRDefaultModelEffectTest::GetEffect(int32_t e) const {
  return fData.fpSettings->GetModelEffects()[static_cast<size_t>(e)];
}

int32_t QVRDefaultModelEffectTest::GetEffectFirst(int32_t e) const {
  return fData.fpDesignMatrix->GetEffect(e).GetStart();
}

int32_t QVRDefaultModelEffectTest::GetEffectCount(int32_t e) const {
  return fData.fpDesignMatrix->GetEffect(e).GetSize();
}

int32_t QVRDefaultModelEffectTest::GetInterceptColumn() const {
  const QVRDesignMatrix& design = *fData.fpDesignMatrix;
  return design.IsMultinomial() || design.HasIntercept() ? 0 : -1;
}

double QVRDefaultModelEffectTest::GetSingularTol() const { return fData.fpSettings->GetSingularTol(); }

// A non-empty fNonRedundant skips redundant columns. Each pivot is tested against the diagonal of
// the original S, not against the current value in w, and Sweep records the columns it pivots on
// in `swept`.
int32_t QVRDefaultModelEffectTest::SweepColumns(MCSymMatrix& w, MCBitSet& swept, int32_t first,
                                                int32_t count) const {
  int32_t n = 0;
  const double tol = GetSingularTol();
  const MCBitSet& fitted = fData.fNonRedundant;
  for (int32_t j = first; j < first + count; ++j) {
    if (fitted.Size() > 0 && !fitted.IsIn(j)) continue;
    if (w.Sweep(j, tol, fvSSCPDiagonal[static_cast<size_t>(j)], swept)) ++n;
  }
  return n;
}

int32_t QVRDefaultModelEffectTest::ExtractRows(const MCSymMatrix& w, const MCBitSet& swept, int32_t first,
                                               int32_t count, MCRectMatrix& rows,
                                               std::vector<int32_t>& columns) const {
  // The cleaning works on a copy, so the caller's w can be swept further afterwards.
  MCSymMatrix clean(w);
  clean.ZeroOutAllSmall(kCleanTol);
  const QVRDesignMatrix& design = *fData.fpDesignMatrix;
  const bool map = fData.fbSSCPTransformed && !design.IsMultinomial() && design.IsTransformed();
  MCRectMatrix h;
  std::vector<int> found;
  const int32_t m = clean.ExtractH(first, count, swept, h, found);
  columns.assign(found.begin(), found.end());
  // Without the transformation map the extracted H is transposed, so that each swept column's
  // hypothesis becomes a row.
  if (!map || m == 0) {
    h.CheckForOnes(kCleanTol);
    h.Transpose();
    rows = std::move(h);
    return m;
  }
  // H = R H̃ T, with H̃ over all rows (those of unswept columns are 0): R's
  // row j is e_j/s_j except the intercept's, which mixes every row.
  const int32_t n = GetNColumns();
  MCRectMatrix all;
  std::vector<int> allColumns;
  // H̃ is extracted over all n columns. The rows of unswept columns are left at zero in `full`,
  // because R's intercept row mixes every row.
  clean.ExtractH(0, n, swept, all, allColumns);
  all.Transpose();
  MCRectMatrix full(n, n);
  for (size_t r = 0; r < allColumns.size(); ++r) {
    const auto source = all.GetRow(static_cast<int>(r));
    std::copy(source.begin(), source.end(), full.GetRow(allColumns[r]).begin());
  }
  MCRectMatrix selected;
  // `rows` = R[columns,·] · H̃ · T. Here m, the count returned, still comes from the first
  // extraction over first … first+count−1.
  selected.CopyRows(design.GetTransformR(), std::vector<int>(columns.begin(), columns.end()));
  MCRectMatrix left;
  selected.ComputeMatrixProduct(full, left);
  left.ComputeMatrixProduct(design.GetTransformT(), rows);
  rows.CheckForOnes(kCleanTol);
  return m;
}

// rows and columns must have equal length, row for row. Each index stored is the parameter index
// plus 1.
void QVRDefaultModelEffectTest::AppendToL(const MCRectMatrix& rows, const std::vector<int32_t>& columns,
                                          std::vector<int32_t>& rowIndices) {
  const QVRDesignMatrix& design = *fData.fpDesignMatrix;
  for (int32_t r = 0; r < rows.GetNRows(); ++r) {
    fL.AddRow(rows.GetRow(r));
    rowIndices.push_back(design.GetParamOfRowPosition(columns[static_cast<size_t>(r)]) + 1);
  }
}

// With a single threshold the slot already is the threshold's column, so nothing moves.
void QVRDefaultModelEffectTest::WidenToParameters(MCRectMatrix& rows) const {
  const QVRDesignMatrix& design = *fData.fpDesignMatrix;
  if (design.IsMultinomial() && design.GetNThresholds() > 1) rows.ShiftColumns(design.GetNThresholds() - 1, 0);
}

// Row-position k ≥ 1 goes to its parameter index, and the slot's value goes to the threshold's
// column. For example, with 3 thresholds and threshold 1, the slot coefficient goes to column 1,
// and columns 0 and 2 stay 0.
void QVRDefaultModelEffectTest::SlotRowForThreshold(std::span<const double> source, int32_t threshold,
                                                    std::vector<double>& row) const {
  const QVRDesignMatrix& design = *fData.fpDesignMatrix;
  row.assign(static_cast<size_t>(design.GetParamSize()), 0.0);
  for (int32_t k = 1; k < GetNColumns(); ++k) row[static_cast<size_t>(design.GetParamOfRowPosition(k))] = source[k];
  row[static_cast<size_t>(threshold)] = source[0];
}

// Outside the multinomial, the rows and indices are left as they are. Otherwise each row becomes t
// rows: one constant row with t = 3 gives 3 rows indexed 1, 2 and 3, replacing the parameter
// indices.
void QVRDefaultModelEffectTest::WidenConstantToParameters(MCRectMatrix& rows,
                                                          std::vector<int32_t>& rowIndices) const {
  const QVRDesignMatrix& design = *fData.fpDesignMatrix;
  if (!design.IsMultinomial()) return;
  MCRectMatrix widened(0, design.GetParamSize());
  std::vector<int32_t> indices;
  std::vector<double> row;
  for (int32_t r = 0; r < rows.GetNRows(); ++r) {
    for (int32_t c = 0; c < design.GetNThresholds(); ++c) {
      SlotRowForThreshold(rows.GetRow(r), c, row);
      widened.AddRow(row);
      indices.push_back(c + 1);
    }
  }
  rows = std::move(widened);
  rowIndices = std::move(indices);
}

// The sweep works on a copy of S, so fData.fSSCP keeps the original matrix for the term tests.
void QVRDefaultModelEffectTest::BuildGEF() {
  // Sweeping every column in order leaves H = S⁻S for the whole model: its
  // rows at the non-redundant parameters span every estimable function.
  MCSymMatrix w(fData.fSSCP);
  MCBitSet swept(GetNColumns());
  SweepColumns(w, swept, 0, GetNColumns());
  std::vector<int32_t> columns;
  MCRectMatrix rows;
  ExtractRows(w, swept, 0, GetNColumns(), rows, columns);
  const QVRDesignMatrix& design = *fData.fpDesignMatrix;
  if (!design.IsMultinomial()) {
    fGEF = std::move(rows);
    return;
  }
  // Every threshold is estimable in the same way as the location slot.
  const int32_t t = design.GetNThresholds();
  fGEF.SetNRowsCols(0, design.GetParamSize());
  std::vector<double> row;
  for (int32_t r = 0; r < rows.GetNRows(); ++r) {
    const auto source = rows.GetRow(r);
    // A slot row is repeated once for each threshold. Every other row puts the slot's coefficient
    // on the last threshold, as WidenToParameters does.
    if (columns[static_cast<size_t>(r)] == 0) {
      for (int32_t c = 0; c < t; ++c) {
        SlotRowForThreshold(source, c, row);
        fGEF.AddRow(row);
      }
    } else {
      SlotRowForThreshold(source, t - 1, row);
      fGEF.AddRow(row);
    }
  }
}

// The stats come fresh from the tester for each term. Once `stopped` is set, later terms still
// build, widen and reduce their L, so each result carries its rows and indices, but they return
// before the tester runs.
QVREffectTestResult QVRDefaultModelEffectTest::TestTerm(int32_t term, QVRStatus& status, bool& stopped) {
  QVREffectTestResult result;
  result.fStats = fpTester->NewTestStats();
  fL.SetNRowsCols(0, GetNColumns());
  std::vector<int32_t> rowIndices;
  const bool constant = term == kConstantTerm;
  if (!(constant ? BuildConstantL(rowIndices) : BuildEffectL(term, rowIndices))) {
    QVRStatus failed(ErrorCode::InternalError, true);
    failed.SetIntParam(0, term);
    QVR::AddWarning(failed, fvWarnings);
    // An error already in `status` is not replaced by this warning.
    if (!status.IsError()) status = failed;
    stopped = true;
  }
  if (constant) {
    WidenConstantToParameters(fL, rowIndices);
  } else {
    WidenToParameters(fL);
  }
  std::vector<int> kept;
  // `kept` holds the indices of the surviving rows, so each parameter label stays with its own row
  // after the dependent ones are dropped.
  fL.ExtractFullRank(kFullRankTol, kept);
  for (const int k : kept) result.fvRowIndices.push_back(rowIndices[static_cast<size_t>(k)]);
  result.fL = fL;
  if (stopped) return result;
  QVRStatus tested;
  // A tester error replaces `status` and stops the later terms. A warning is tagged with the term
  // and recorded, but testing goes on.
  fpTester->TestLMatrix(tested, fL, result.fStats);
  if (tested.IsError()) {
    status = tested;
    stopped = true;
  } else if (tested.IsWarning()) {
    tested.SetIntParam(0, term);
    QVR::AddWarning(tested, fvWarnings);
    if (!status.IsError()) status = tested;
  }
  return result;
}

// An empty GEF that the settings asked for is only a warning, and the tests still run.
QVRStatus& QVRDefaultModelEffectTest::ComputeTests(QVRStatus& status) {
  status = QVRStatus();
  fvWarnings.clear();
  if (!fbHasData || !fpModelTestStats) return status = QVRStatus(ErrorCode::InternalError, false);
  if (fData.fpSettings->GetEstimableFunctions() && fGEF.GetNCols() == 0) {
    status = QVRStatus(ErrorCode::GEFMatrixEmpty, true);
    QVR::AddWarning(status, fvWarnings);
  }
  bool stopped = false;  // an L failed to build: later terms are not tested
  // The constant is tested only when there is an intercept column or a threshold slot. Each effect
  // adds a result in model order, even after a stop.
  if (GetInterceptColumn() >= 0) fpModelTestStats->SetConstant(TestTerm(kConstantTerm, status, stopped));
  for (int32_t e = 0; e < GetNEffects(); ++e) fpModelTestStats->Add(TestTerm(e, status, stopped));
  return status;
}

void QVRDefaultModelEffectTest::Display(const MCComponentDisplay::DisplayContext& display) const {
  display.DisplayStart("QVRDefaultModelEffectTest");
  // The model effects and the intercept flag come from the settings, so they are shown only when
  // shared data is present.
  if (fbHasData) {
    for (const QVR::QVRModelEffect& effect : fData.fpSettings->GetModelEffects()) effect.Display(display);
    display.DisplayB("Intercept used", fData.fpSettings->GetIntercept());
  }
  display.DisplaySM("The original SSCP matrix X'*W*X", fData.fSSCP);
  display.DisplayDV("The diagonal of the SSCP matrix", fvSSCPDiagonal);
  display.DisplayRM("The general estimable function matrix", fGEF);
  display.DisplayRM("The contrast L matrix", fL);
  display.DisplayI("Number of parameter columns", GetNColumns());
  if (fpTester != nullptr) fpTester->Display(display);
  if (fpModelTestStats) fpModelTestStats->Display(display);
  display.DisplayEnd("QVRDefaultModelEffectTest");
}
