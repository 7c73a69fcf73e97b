// Wald tests of the model effects. For every effect a contrast matrix L over
// the parameters states the hypothesis that the effect contributes nothing;
// the subclasses build it (Type I sequential, Type III adjusted for every
// effect that does not contain the effect), this class reduces it to full
// row rank and tests it with the tester (QVRModelTests).
//
// Hypothesis rows come from the sweep operator on the cross-product matrix
// S = X′WX of the fit: after sweeping a set of columns, the row of a swept
// column j of H = S⁻S has 1 at j, 0 at every other swept column and the
// coefficients of the regression of each unswept column on the swept ones
// elsewhere; H β is estimable whatever generalized inverse the fit used.
//
// Coordinates. S is given in the design's row coordinates: the parameter
// positions of an ordinary model, or, for the ordinal multinomial, one
// threshold slot (column 0) followed by the effect positions. When S is on
// the transformed scale of the design (X̃ = X R, centered and scaled
// columns), the hypothesis row of column j is carried back to the original
// parameters as (1/s_j) H̃_j T with T = R⁻¹: with the intercept swept first
// (R is triangular in that order) H = R H̃ T, and R's row j is e_j/s_j. The
// multinomial's thresholds are inserted in place of the slot at the end:
// the slot's column becomes the last threshold's and the others get
// coefficient 0 (the slot itself is always swept first, so its coefficient
// is 0 in every effect's hypothesis row); the general estimable function
// has the slot's row once for every threshold.
//
// The constant term. The intercept is tested as an effect with one column
// and no factors or covariates: every effect contains it. Its Type I
// hypothesis (nothing before it) is the linear predictor at the weighted
// centroid of the design, β₀ + Σ_k (S_0k/S_00) β_k = 0; its Type III one is
// the linear predictor averaged over the cells of the factors with the
// covariates at 0. The ordinal multinomial's thresholds are the effect of
// the slot: its hypothesis row is taken once for every threshold (the
// slot's coefficient on that threshold), J − 1 rows stating that every
// cumulative linear predictor is 0 at the same point, so that no threshold
// is singled out.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "engine/settings/QVREnums.h"
#include "engine/settings/QVRStatus.h"
#include "host/math/MCBitSet.h"
#include "host/math/MCRectMatrix.h"
#include "host/math/MCSymMatrix.h"
#include "inference/QVRModelTestStats.h"

class QVRDesignMatrix;
class QVRModelTests;
namespace QVR {
class QVRModelEffect;
class QVRSettings;
}
namespace MCComponentDisplay {
class DisplayContext;
}

// Everything the effect tests read, given once.
struct QVREffectTestData {
  const QVR::QVRSettings* fpSettings = nullptr;       // effects, singularity tolerance, estimable functions
  const QVRDesignMatrix* fpDesignMatrix = nullptr;    // effect positions, layout, transformation maps
  MCSymMatrix fSSCP;                                  // "The original SSCP matrix X'*W*X" (row coordinates)
  // S is on the transformed scale of the design (ordinary models only; the
  // multinomial's matrix is always on the original scale).
  bool fbSSCPTransformed = false;
  // The columns the fit estimated (row coordinates; empty: all). A column the
  // fit found redundant is never swept, so that every effect keeps the
  // degrees of freedom of the fitted parameterisation whatever the order of
  // the sweeps (a covariate aliased with a later-swept factor must not take
  // that factor's degrees of freedom in a Type III sweep).
  MCBitSet fNonRedundant;
};

// The cross-product matrix of the ordinal multinomial in row coordinates
// from the information H of its parameters (original scale, p × p): the
// thresholds share one location column, S = A′HA with A summing the
// threshold rows (whose block plays the part of the intercept). False when
// H is smaller than the parameters.
bool ThresholdSummedSSCP(const QVRDesignMatrix& design, const MCSymMatrix& information, MCSymMatrix& sscp);

// The row-coordinate columns a fit estimated, from its set of non-redundant
// parameters (the multinomial's threshold slot always counts as estimated).
MCBitSet FittedRowColumns(const QVRDesignMatrix& design, const MCBitSet& nonRedundant);

// The Wald tests of an analysis type (Type I, Type III or both; none does
// nothing) on the shared data with the tester: the results of each type in
// typeI and typeIII, every effect's warning in `warnings`, the general
// estimable function (when asked for) in `gef`. Returns the last non-OK
// status of the two, or success.
QVR::QVRStatus& RunEffectTests(QVR::QVRStatus& status, QVR::AnalysisType analysis, const QVREffectTestData& data,
                               const QVRModelTests* tester, std::unique_ptr<QVRModelTestStats>& typeI,
                               std::unique_ptr<QVRModelTestStats>& typeIII, MCRectMatrix& gef,
                               QVR::QVRWarningList& warnings);

class QVRDefaultModelEffectTest {
 public:
  // The term index of the constant (intercept or thresholds) in warnings.
  static constexpr int32_t kConstantTerm = -1;

  QVRDefaultModelEffectTest() = default;
  virtual ~QVRDefaultModelEffectTest() = default;
  QVRDefaultModelEffectTest(const QVRDefaultModelEffectTest&) = delete;
  QVRDefaultModelEffectTest& operator=(const QVRDefaultModelEffectTest&) = delete;

  // The shared data and the tester (not owned; both must outlive the
  // tests). Creates a fresh result record and, when the settings ask for
  // estimable functions, the general estimable function matrix.
  virtual void SetSharedData(QVREffectTestData data, const QVRModelTests* tester);
  // Builds and tests the L matrix of the constant term (when the model has
  // one) and then of every effect in model order. Returns
  // InternalError without shared data, GEFMatrixEmpty (warning) for an empty
  // general estimable function, LMatrixNCols from the tester, otherwise the
  // last warning of the effects (InternalError for an effect whose L failed,
  // LMatrixEmpty for one without hypothesis rows) or success.
  virtual QVR::QVRStatus& ComputeTests(QVR::QVRStatus& status);
  virtual void Display(const MCComponentDisplay::DisplayContext& display) const;
  // The hypothesis rows of effect `effect` into the working matrix (row
  // coordinates), with the 1-based parameter index each row came from.
  virtual bool BuildEffectL(int32_t effect, std::vector<int32_t>& rowIndices) = 0;
  // The same for the constant term (the intercept column or the threshold
  // slot); called before any effect.
  virtual bool BuildConstantL(std::vector<int32_t>& rowIndices) = 0;

  const QVRModelTestStats* GetModelTestStats() const { return fpModelTestStats.get(); }
  std::unique_ptr<QVRModelTestStats> ReleaseModelTestStats() { return std::move(fpModelTestStats); }
  // The general estimable function: one row per non-redundant parameter
  // (parameter coordinates); empty unless the settings ask for it.
  const MCRectMatrix& GetGEFMatrix() const { return fGEF; }
  // Every warning of the last ComputeTests (LMatrixEmpty carries the
  // effect index as integer detail 0, −1 for the constant term).
  const QVR::QVRWarningList& GetWarnings() const { return fvWarnings; }

 protected:
  int32_t GetNEffects() const;
  const QVR::QVRModelEffect& GetEffect(int32_t e) const;
  // Row-coordinate columns of effect e.
  int32_t GetEffectFirst(int32_t e) const;
  int32_t GetEffectCount(int32_t e) const;
  // The intercept column (the multinomial's threshold slot), or −1.
  int32_t GetInterceptColumn() const;
  int32_t GetNColumns() const { return fData.fSSCP.GetNRows(); }
  double GetSingularTol() const;

  // Sweeps columns first … first+count−1 of w (pivot test against S's own
  // diagonal); returns the number swept (not aliased).
  int32_t SweepColumns(MCSymMatrix& w, MCBitSet& swept, int32_t first, int32_t count) const;
  // The hypothesis rows of the swept columns first … first+count−1 of w, as
  // rows in original row coordinates; `columns` receives their columns.
  // Entries of the swept matrix below 1e-8 count as 0 and entries within
  // 1e-8 of ±1 as ±1, so that coefficients print as the integers they are.
  int32_t ExtractRows(const MCSymMatrix& w, const MCBitSet& swept, int32_t first, int32_t count,
                      MCRectMatrix& rows, std::vector<int32_t>& columns) const;
  // Appends rows to the working matrix, with 1-based parameter indices.
  void AppendToL(const MCRectMatrix& rows, const std::vector<int32_t>& columns,
                 std::vector<int32_t>& rowIndices);

  QVREffectTestData fData;
  const QVRModelTests* fpTester = nullptr;                  // not owned
  MCRectMatrix fL;                                          // "The contrast L matrix"
  std::vector<double> fvSSCPDiagonal;                       // diagonal of S
  std::unique_ptr<QVRModelTestStats> fpModelTestStats;
  MCRectMatrix fGEF;
  QVR::QVRWarningList fvWarnings;

 private:
  // Builds and tests the L of one term (an effect index, or kConstantTerm);
  // `stopped` is set, and later terms are left untested, once an L fails to
  // build or the tester fails.
  QVREffectTestResult TestTerm(int32_t term, QVR::QVRStatus& status, bool& stopped);
  // Rows in row coordinates → parameter coordinates (threshold columns
  // inserted for the multinomial).
  void WidenToParameters(MCRectMatrix& rows) const;
  // The constant's rows in parameter coordinates: for the multinomial each
  // slot row once per threshold, with that threshold's 1-based index.
  void WidenConstantToParameters(MCRectMatrix& rows, std::vector<int32_t>& rowIndices) const;
  // A row-coordinate row in parameter coordinates with the slot's
  // coefficient on threshold `threshold` (multinomial only).
  void SlotRowForThreshold(std::span<const double> source, int32_t threshold, std::vector<double>& row) const;
  void BuildGEF();
  bool fbHasData = false;
};
