#include <vector>

#include <Eigen/LU>
#include <Eigen/QR>
#include <gtest/gtest.h>

#include "MathTestUtil.h"
#include "host/math/MCMV.h"
#include "host/math/MCRectMatrix.h"

namespace {

using korvel_test::RandomDesign;

MCRectMatrix FromRows(const Eigen::MatrixXd& m) {
  MCRectMatrix r;
  r.FromDense(m);
  return r;
}

TEST(RectMatrix, ShapeRowsAndColumns) {
  MCRectMatrix m;
  ASSERT_TRUE(m.AddRow(std::vector<double>{1, 2, 3}));
  ASSERT_TRUE(m.AddRow(std::vector<double>{4, 5, 6}));
  EXPECT_FALSE(m.AddRow(std::vector<double>{1, 2}));
  ASSERT_TRUE(m.AddColumn(std::vector<double>{7, 8}));
  EXPECT_EQ(m.GetNRows(), 2);
  EXPECT_EQ(m.GetNCols(), 4);
  EXPECT_EQ(m.GetElem(1, 3), 8.0);
  EXPECT_TRUE(MCMV::IsMissing(m.GetElem(2, 0)));
  EXPECT_EQ(std::vector<double>(m.GetRow(0).begin(), m.GetRow(0).end()),
            (std::vector<double>{1, 2, 3, 7}));
  EXPECT_TRUE(m.GetRow(5).empty());

  std::vector<double> col;
  ASSERT_TRUE(m.CopyColToVec(1, col));
  EXPECT_EQ(col, (std::vector<double>{2, 5}));
  MCRectMatrix dest(3, 2);
  ASSERT_TRUE(m.CopyColToRow(2, dest, 1));
  EXPECT_EQ(dest.GetElem(1, 0), 3.0);
  EXPECT_EQ(dest.GetElem(1, 1), 6.0);
  EXPECT_FALSE(m.CopyColToRow(2, dest, 3));

  MCRectMatrix picked;
  ASSERT_TRUE(picked.CopyRows(m, std::vector<int>{1, 1, 0}));
  EXPECT_EQ(picked.GetNRows(), 3);
  EXPECT_EQ(picked.GetElem(2, 0), 1.0);
  EXPECT_FALSE(picked.CopyRows(m, std::vector<int>{2}));

  // Two leading zero columns for the extra thresholds of an ordinal model.
  ASSERT_TRUE(m.ShiftColumns(2));
  EXPECT_EQ(m.GetNCols(), 6);
  EXPECT_EQ(m.GetElem(0, 0), 0.0);
  EXPECT_EQ(m.GetElem(0, 2), 1.0);
  EXPECT_EQ(m.GetElem(1, 5), 8.0);
  ASSERT_TRUE(m.ShiftColumns(1, 6));
  EXPECT_EQ(m.GetElem(1, 6), 0.0);
  EXPECT_FALSE(m.ShiftColumns(1, 9));

  m.Transpose();
  EXPECT_EQ(m.GetNRows(), 7);
  EXPECT_EQ(m.GetElem(5, 1), 8.0);
  ASSERT_TRUE(m.RemoveRow(0));
  EXPECT_EQ(m.GetNRows(), 6);
  EXPECT_EQ(m.GetElem(0, 0), 0.0);
  EXPECT_EQ(m.GetElem(1, 0), 1.0);
  m.Resize(2, 3);
  EXPECT_EQ(m.GetElem(1, 0), 1.0);
  EXPECT_EQ(m.GetElem(1, 2), 0.0);
  m.Clear();
  EXPECT_EQ(m.GetNRows(), 2);
  EXPECT_EQ(m.ToDense().norm(), 0.0);
}

TEST(RectMatrix, ProductsAgreeWithEigen) {
  const Eigen::MatrixXd a = RandomDesign(3, 4, 1), b = RandomDesign(4, 2, 2), c = RandomDesign(5, 4, 3);
  const Eigen::VectorXd v = RandomDesign(4, 1, 4), u = RandomDesign(3, 1, 5);
  const MCRectMatrix A = FromRows(a), B = FromRows(b), C = FromRows(c);
  MCRectMatrix out;
  ASSERT_TRUE(A.ComputeMatrixProduct(B, out));
  EXPECT_TRUE(out.ToDense().isApprox(a * b, 1e-14));
  EXPECT_FALSE(A.ComputeMatrixProduct(C, out));
  ASSERT_TRUE(A.ComputeProductMatrixTrans(C, out));
  EXPECT_TRUE(out.ToDense().isApprox(a * c.transpose(), 1e-14));
  std::vector<double> r;
  ASSERT_TRUE(A.ComputeRV(std::vector<double>(v.data(), v.data() + 4), r));
  EXPECT_TRUE(Eigen::Map<Eigen::VectorXd>(r.data(), 3).isApprox(a * v, 1e-14));
  ASSERT_TRUE(A.ComputeVR(std::vector<double>(u.data(), u.data() + 3), r));
  EXPECT_TRUE(Eigen::Map<Eigen::VectorXd>(r.data(), 4).isApprox(a.transpose() * u, 1e-14));
  EXPECT_FALSE(A.ComputeRV(std::vector<double>(3, 1.0), r));

  MCRectMatrix s = A;
  ASSERT_TRUE(s.ColScale(std::vector<double>{1, 2, 3, 4}));
  EXPECT_TRUE(s.ToDense().isApprox(a * Eigen::Vector4d(1, 2, 3, 4).asDiagonal(), 1e-15));
  ASSERT_TRUE(s.RowScale(std::vector<double>{2, 0, 1}));
  EXPECT_TRUE(s.ToDense().row(1).isZero(0.0));
  EXPECT_FALSE(s.ColScale(std::vector<double>{1}));
}

TEST(RectMatrix, CleaningAndRowTests) {
  MCRectMatrix m = FromRows((Eigen::MatrixXd(4, 3) << 1 + 1e-10, -1 - 1e-10, 1e-12,  //
                             0, 1e-12, 0,                                           //
                             0, 3, 0,                                               //
                             2, -2, 0)
                                .finished());
  EXPECT_TRUE(m.IsRowZero(1, 1e-10));
  EXPECT_FALSE(m.IsRowZero(1));
  int pos = -1;
  EXPECT_TRUE(m.IsRowZeroButOne(2, pos));
  EXPECT_EQ(pos, 1);
  EXPECT_FALSE(m.IsRowZeroButOne(3, pos));
  EXPECT_FALSE(m.IsRowZeroButOne(1, pos, 1e-10));  // nothing left at all
  double factor = 0;
  EXPECT_EQ(m.IsERowMultipleOfAnother(3, 1e-8, &factor), 0);
  EXPECT_NEAR(factor, 2.0, 1e-9);
  EXPECT_EQ(m.IsERowMultipleOfAnother(2), 1);  // row 1 is still 1e-12 in that column
  EXPECT_EQ(m.IsERowMultipleOfAnother(0), -1);
  m.CheckForOnes(1e-8);
  EXPECT_EQ(m.GetElem(0, 0), 1.0);
  EXPECT_EQ(m.GetElem(0, 1), -1.0);
  m.ColClean(1e-8);
  EXPECT_EQ(m.GetElem(0, 2), 0.0);
  EXPECT_TRUE(m.IsRowZero(1));
  EXPECT_EQ(m.IsERowMultipleOfAnother(2), -1);
  EXPECT_EQ(m.IsERowMultipleOfAnother(3, 0.0, &factor), 0);  // exact after cleaning
  EXPECT_EQ(m.IsERowMultipleOfAnother(1), -1);  // a zero row is a multiple of nothing
}

// An L matrix whose rows 2 and 4 depend on earlier rows, with a zero row.
TEST(RectMatrix, ExtractFullRankKeepsIndependentRowsInOrder) {
  Eigen::MatrixXd l = RandomDesign(6, 5, 7);
  l.row(2) = l.row(0) - 3.0 * l.row(1);
  l.row(3).setZero();
  l.row(4) = 0.5 * l.row(2);
  MCRectMatrix m = FromRows(l);
  std::vector<int> kept;
  EXPECT_EQ(m.ExtractFullRank(1e-16, kept), 3);
  EXPECT_EQ(kept, (std::vector<int>{0, 1, 5}));
  EXPECT_EQ(m.GetNRows(), 3);
  EXPECT_EQ(m.ToDense().row(2), l.row(5));  // rows are kept, not orthogonalised
  Eigen::FullPivLU<Eigen::MatrixXd> lu(l);
  EXPECT_EQ(lu.rank(), 3);

  MCRectMatrix full = FromRows(RandomDesign(3, 5, 8));
  EXPECT_EQ(full.ExtractFullRank(1e-16, kept), 3);
  MCRectMatrix empty(0, 4);
  EXPECT_EQ(empty.ExtractFullRank(1e-16, kept), 0);
}

// The rank of L does not depend on the units of its columns. Two
// independent hypothesis rows whose last column (the coefficient of a
// covariate) is measured in units from 1e-150 to 1e150 stay two; a third
// row, their sum, is dependent in every unit. Without the common column
// size, the rows' norms are the large column alone and the rows look
// proportional.
TEST(RectMatrix, ExtractFullRankIsFreeOfColumnUnits) {
  for (const double unit : {1e-150, 1e-8, 1.0, 1e8, 1e150}) {
    Eigen::MatrixXd l(3, 5);
    l << 0.0, 1.0, 0.0, -0.3, 0.42 * unit,  //
        0.0, 0.0, 1.0, 0.7, 0.37 * unit,    //
        0.0, 1.0, 1.0, 0.4, 0.79 * unit;
    MCRectMatrix m = FromRows(l);
    std::vector<int> kept;
    EXPECT_EQ(m.ExtractFullRank(1e-16, kept), 2) << unit;
    EXPECT_EQ(kept, (std::vector<int>{0, 1})) << unit;
    EXPECT_EQ(m.ToDense(), l.topRows(2)) << unit;
  }
}

TEST(RectMatrix, ColumnRedundancies) {
  Eigen::MatrixXd l = RandomDesign(3, 5, 9);
  l.col(2) = l.col(0) + l.col(1);  // dependent on earlier columns
  l.col(4).setZero();
  MCRectMatrix m = FromRows(l);
  MCBitSet cols(5, true);
  cols.Set(1, false);  // already redundant stays redundant
  EXPECT_EQ(m.CheckAddColRedundancies(1e-16, cols), 3);
  MCBitSet expected(5);
  expected.Set(0);
  expected.Set(3);
  EXPECT_EQ(cols, expected);
}

TEST(RectMatrix, ResidualsOfOrthogonalProjection) {
  const Eigen::MatrixXd c = RandomDesign(2, 6, 10);
  Eigen::MatrixXd cand = RandomDesign(3, 6, 11);
  cand.row(1) = 2.0 * c.row(0) - c.row(1);  // inside the span of C: dropped
  MCRectMatrix m = FromRows(cand);
  std::vector<int> kept;
  EXPECT_EQ(m.ResidOfOrthProjection(FromRows(c), 1e-16, kept), 2);
  EXPECT_EQ(kept, (std::vector<int>{0, 2}));
  const Eigen::MatrixXd r = m.ToDense();
  EXPECT_LT((r * c.transpose()).cwiseAbs().maxCoeff(), 1e-12);
  // The residual is the candidate minus its least-squares projection.
  const Eigen::MatrixXd ct = c.transpose();
  const Eigen::VectorXd coef = ct.colPivHouseholderQr().solve(cand.row(0).transpose());
  EXPECT_TRUE(r.row(0).transpose().isApprox(cand.row(0).transpose() - ct * coef, 1e-12));
  EXPECT_EQ(m.ResidOfOrthProjection(FromRows(RandomDesign(1, 4, 1)), 1e-16, kept), -1);
}

TEST(RectMatrix, ZeroOutPivotRowEliminatesAColumn) {
  Eigen::MatrixXd l(3, 4);
  l << 1, 2, 0, 1,  //
      0, 4, 1, 0,   //
      3, -1, 0, 2;
  MCRectMatrix m = FromRows(l);
  int pivot = -1;
  ASSERT_TRUE(m.ZeroOutPivotRow(1, 1e-12, pivot));
  EXPECT_EQ(pivot, 1);  // largest |entry| in column 1
  EXPECT_EQ(m.GetNRows(), 2);
  for (int i = 0; i < 2; ++i) EXPECT_EQ(m.GetElem(i, 1), 0.0);
  // Row 0 - 0.5 * pivot row; row 2 + 0.25 * pivot row.
  EXPECT_NEAR(m.GetElem(0, 2), -0.5, 1e-15);
  EXPECT_NEAR(m.GetElem(1, 2), 0.25, 1e-15);
  EXPECT_NEAR(m.GetElem(1, 3), 2.0, 1e-15);
  ASSERT_TRUE(m.ZeroOutPivotRow(1, 1e-12, pivot));  // nothing left in the column
  EXPECT_EQ(pivot, -1);
  EXPECT_EQ(m.GetNRows(), 2);
  EXPECT_FALSE(m.ZeroOutPivotRow(4, 1e-12, pivot));
}

} // namespace
