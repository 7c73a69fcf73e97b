// The contrasts of a marginal-means request: one block per combination of
// the request's other factors, over the compared factor's levels that have a
// cell in it.
#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "engine/settings/QVRSettings.h"
#include "inference/QVRModelTests.h"
#include "inference/emmeans/QVRContrastGenerator.h"
#include "inference/emmeans/QVRMarginals.h"
#include "inference/emmeans/QVRSequentialAdjust.h"

using QVR::ContrastType;
using QVR::ErrorCode;
using QVR::QVRStatus;

namespace {

constexpr double kMissing = MCMV::gMissingValue;

bool IsSequential(QVR::PAdjustType method) {
  return method == QVR::PAdjustType::SequentialBonferroni || method == QVR::PAdjustType::SequentialSidak;
}

} // namespace

// Blocks in ascending order of the other factors' categories; within a block
// the levels in category order. A block with fewer levels than the factor has
// gives IncompleteCompareFactor (warning); one with a single level gives
// OneCategCompareCombination, a warning for pairwise comparisons (the block
// is left out) and an error for the other contrasts. The simple contrast's
// reference is the requested category, else (not requested, or without a
// cell in the block) the block's last level; HiRefCatDifferent (warning)
// when that last level is not the factor's highest category.
QVRStatus& QVRMarginals::BuildBlocks(QVRStatus& status, QVREmmeansResult& result) {
  status = QVRStatus();
  const QVR::QVREmmeansSpec& spec = result.fSpec;
  const auto compare = static_cast<size_t>(result.fCompareSlot);
  const int32_t nCategories = fvFactorSizes[static_cast<size_t>(fvLocalFactors[compare])];

  std::map<std::vector<int32_t>, std::vector<int32_t>> blocks;  // other categories → cells
  for (size_t i = 0; i < result.fvCells.size(); ++i) {
    std::vector<int32_t> key = result.fvCells[i].fvCategories;
    key[compare] = -1;
    blocks[key].push_back(static_cast<int32_t>(i));
  }
  for (auto& [key, cells] : blocks) {
    if (IsCancelled()) return status = QVRStatus::Cancelled();
    std::sort(cells.begin(), cells.end(), [&result, compare](int32_t a, int32_t b) {
      return result.fvCells[static_cast<size_t>(a)].fvCategories[compare] <
             result.fvCells[static_cast<size_t>(b)].fvCategories[compare];
    });
    QVREmmeansBlock block;
    block.fvCategories = key;
    block.fvCells = cells;
    for (const int32_t c : cells) block.fvLevels.push_back(result.fvCells[static_cast<size_t>(c)].fvCategories[compare]);
    const auto k = static_cast<int32_t>(block.fvLevels.size());
    if (k < nCategories) Warn(result, ErrorCode::IncompleteCompareFactor);
    if (k < 2) {
      if (spec.fContrastType == ContrastType::Pairwise) {
        Warn(result, ErrorCode::OneCategCompareCombination);
        continue;
      }
      status = QVRStatus(ErrorCode::OneCategCompareCombination, false);
      status.SetIntParam(0, result.fIndex);
      return status;
    }

    int32_t reference = k - 1;
    if (spec.fContrastType == ContrastType::Simple) {
      const auto it = std::find(block.fvLevels.begin(), block.fvLevels.end(), spec.fContrastRefCat);
      if (spec.fContrastRefCat >= 0 && it != block.fvLevels.end()) {
        reference = static_cast<int32_t>(it - block.fvLevels.begin());
      } else {
        block.fbReferenceAbsent = spec.fContrastRefCat >= 0;
        if (block.fvLevels.back() != nCategories - 1) Warn(result, ErrorCode::HiRefCatDifferent);
      }
      block.fReferenceCategory = block.fvLevels[static_cast<size_t>(reference)];
    }
    std::vector<double> metric;
    if (spec.fContrastType == ContrastType::Polynomial) {
      for (const int32_t level : block.fvLevels) {
        metric.push_back(static_cast<size_t>(level) < spec.fvMetric.size() ? spec.fvMetric[static_cast<size_t>(level)]
                                                                             : kMissing);
      }
    }
    const std::unique_ptr<IQVRContrastGenerator> generator =
        CreateContrastGenerator(spec.fContrastType, reference, metric);
    if (!generator || !generator->Build(k, block.fContrast)) {
      status = QVRStatus(ErrorCode::InternalError, false);
      status.SetIntParam(0, result.fIndex);
      return status;
    }
    if (spec.fContrastType == ContrastType::Pairwise) {
      for (int32_t a = 0; a < k; ++a) {
        for (int32_t b = 0; b < k; ++b) {
          if (a != b) block.fvPairs.emplace_back(block.fvLevels[static_cast<size_t>(a)], block.fvLevels[static_cast<size_t>(b)]);
        }
      }
    }
    MCRectMatrix cellRows;
    cellRows.CopyRows(result.fLMatrix, block.fvCells);
    block.fContrast.ComputeMatrixProduct(cellRows, block.fLMatrix);
    // Coefficients that cancel (the intercept of every contrast) are 0, not
    // the rounding residue of the product.
    for (int r = 0; r < block.fLMatrix.GetNRows(); ++r) {
      double largest = 0.0;
      for (const double v : block.fLMatrix.GetRow(r)) largest = std::max(largest, std::fabs(v));
      for (double& v : block.fLMatrix.GetRow(r)) {
        if (std::fabs(v) <= 1e-12 * largest) v = 0.0;
      }
    }
    TestBlock(result, block);
    result.fvBlocks.push_back(std::move(block));
  }
  return status;
}

// The means of the block's cells on the request's scale and their
// covariance; the rows and the overall test through one tester over them.
void QVRMarginals::TestBlock(const QVREmmeansResult& result, QVREmmeansBlock& block) const {
  const QVR::QVREmmeansSpec& spec = result.fSpec;
  const bool original = spec.fScale == QVR::EmmeansScale::Original;
  const auto k = static_cast<int32_t>(block.fvCells.size());
  std::vector<double> means(static_cast<size_t>(k), kMissing);
  std::vector<double> slope(static_cast<size_t>(k), kMissing);  // dmean/dη
  bool complete = true;
  for (int32_t i = 0; i < k; ++i) {
    const auto cell = static_cast<size_t>(block.fvCells[static_cast<size_t>(i)]);
    means[i] = original ? result.fvCells[cell].fMean : fvEta[cell];
    if (!original) {
      slope[i] = MCMV::IsMissing(fvEta[cell]) ? kMissing : 1.0;
    } else if (!MCMV::IsMissing(means[i])) {
      const double d = fpLink->Derivative(means[i], nullptr);
      if (!MCMV::IsMissing(d) && d != 0.0 && std::isfinite(d)) slope[i] = 1.0 / d;
    }
    complete = complete && !MCMV::IsMissing(means[i]) && !MCMV::IsMissing(slope[i]);
  }
  MCRectMatrix cellRows;
  cellRows.CopyRows(result.fLMatrix, block.fvCells);
  MCSymMatrix etaCovariance;
  fModel.fCovariance.ComputeRSRTrans(cellRows, etaCovariance);
  MCSymMatrix covariance(k);
  for (int32_t i = 0; i < k; ++i) {
    for (int32_t j = 0; j <= i; ++j) {
      const bool known = !MCMV::IsMissing(slope[i]) && !MCMV::IsMissing(slope[j]);
      covariance.SetElem(i, j, known ? slope[i] * slope[j] * etaCovariance.GetElem(i, j) : kMissing);
    }
  }

  const QVRModelTests tester(means, covariance, QVR::StatTestType::ChiSquare, spec.fPAdjustType, fConfidenceLevel,
                             kMissing);
  const int32_t nRows = block.fContrast.GetNRows();
  const bool pairwise = spec.fContrastType == ContrastType::Pairwise;
  const int32_t m = pairwise ? k * (k - 1) / 2 : nRows;
  block.fvTests.assign(static_cast<size_t>(nRows), tester.NewTestStats());
  std::vector<double> row;
  for (int32_t r = 0; r < nRows; ++r) {
    block.fContrast.GetRow(r, row);
    double estimate = 0.0;
    bool meanMissing = false;
    bool slopeMissing = false;
    for (int32_t i = 0; i < k; ++i) {
      const double c = row[static_cast<size_t>(i)];
      if (c == 0.0) continue;
      meanMissing = meanMissing || MCMV::IsMissing(means[i]);
      slopeMissing = slopeMissing || MCMV::IsMissing(slope[i]);
      if (!meanMissing) estimate += c * means[i];
    }
    if (meanMissing) estimate = kMissing;
    const double variance = meanMissing || slopeMissing ? kMissing : covariance.ComputeVSV(row);
    tester.TestContrast(estimate, variance, m, block.fvTests[static_cast<size_t>(r)], true);
  }
  if (IsSequential(spec.fPAdjustType)) {
    // The family is the distinct comparisons: for pairwise contrasts the
    // pairs (a, b) with a < b, whose mirror (b, a) then takes the same
    // adjusted p and the interval turned around.
    std::vector<int32_t> members;
    for (int32_t r = 0; r < nRows; ++r) {
      if (!pairwise || block.fvPairs[static_cast<size_t>(r)].first < block.fvPairs[static_cast<size_t>(r)].second)
        members.push_back(r);
    }
    SequentialAdjust(spec.fPAdjustType, fConfidenceLevel, m, members, block.fvTests);
    if (pairwise) {
      for (int32_t r = 0; r < nRows; ++r) {
        const auto [a, b] = block.fvPairs[static_cast<size_t>(r)];
        if (a < b) continue;
        const auto mirror = std::find(block.fvPairs.begin(), block.fvPairs.end(), std::make_pair(b, a));
        const QVRTestStats& source = block.fvTests[static_cast<size_t>(mirror - block.fvPairs.begin())];
        QVRTestStats& target = block.fvTests[static_cast<size_t>(r)];
        target.fAdjustedSig = source.fAdjustedSig;
        target.fLowerCI = MCMV::IsMissing(source.fUpperCI) ? kMissing : -source.fUpperCI;
        target.fUpperCI = MCMV::IsMissing(source.fLowerCI) ? kMissing : -source.fLowerCI;
      }
    }
  }
  block.fOverall = tester.NewTestStats();
  if (complete) {
    QVRStatus overall;
    tester.TestLMatrix(overall, block.fContrast, block.fOverall);
  }
}
