/*
 * Checks the packed symmetric matrix MCSymMatrix against dense Eigen arithmetic. ToSym loads a
 * dense matrix and ToDense reads one back. The two are compared exactly where an operation only
 * moves values, and within a 1e-12 relative tolerance where it sums products. The cases cover
 * element and packed-index access, block extraction and bordering, the product family and its
 * shape checks, weighted cross-product accumulation (dense, masked by an MCBitSet, and sparse),
 * and the clean-ups that zero or clamp entries. Every seed is fixed, so each random operand is the
 * same on every run.
 */
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "MathTestUtil.h"
#include "host/math/MCMV.h"
#include "host/math/MCSymMatrix.h"

namespace {

using korvel_test::RandomDesign;
using korvel_test::ToSym;

// Adding a seeded random matrix to its transpose gives an exactly symmetric result, because a_ij +
// a_ji and a_ji + a_ij are the same floating-point sum; that is what lets the exact EXPECT_EQ
// comparisons against ToDense hold.
Eigen::MatrixXd RandomSym(int n, unsigned seed) {
  const Eigen::MatrixXd a = RandomDesign(n, n, seed);
  return a + a.transpose();
}

TEST(SymMatrix, ElementAndPackedAccess) {
  MCSymMatrix m(3);
  EXPECT_TRUE(m.SetElem(0, 2, 5.0));  // either order addresses one element
  EXPECT_EQ(m.GetElem(2, 0), 5.0);
  // Row 3 is outside a 3-row matrix, so the setter reports false; the getter has no failure return
  // and gives the missing value for a negative index instead.
  EXPECT_FALSE(m.SetElem(3, 0, 1.0));
  EXPECT_TRUE(MCMV::IsMissing(m.GetElem(-1, 0)));
  m.SetElem(1, 1, 2.0);
  // Packed order: (0,0) (1,0) (1,1) (2,0) (2,1) (2,2).
  EXPECT_EQ(MCSymMatrix::Position(2, 0), 3);
  EXPECT_EQ(MCSymMatrix::Position(0, 2), 3);
  // Only (1,1)=2 at index 2 and (2,0)=5 at index 3 have been set, so the other four of the six
  // packed slots are still zero.
  EXPECT_EQ(m.AsVector(), (std::vector<double>{0, 0, 2, 5, 0, 0}));
  // Packed index 4 is (2,1), read back here through the mirrored (1,2); index 6 is one past the
  // six elements of a 3-row matrix.
  EXPECT_TRUE(m.SetElemAt(4, -1.0));
  EXPECT_EQ(m.GetElem(1, 2), -1.0);
  EXPECT_EQ(m.GetElemAt(2), 2.0);
  EXPECT_FALSE(m.SetElemAt(6, 1.0));

  MCSymMatrix copy;
  // FromVector takes the row count from the length: 6 = 3·4/2 gives three rows.
  ASSERT_TRUE(copy.FromVector(m.AsVector()));
  EXPECT_EQ(copy.ToDense(), m.ToDense());
  EXPECT_FALSE(copy.FromVector({1, 2}));  // not a triangular number

  // Growing to four rows keeps the old values where they were, since row 3 is appended after the
  // first six packed slots, and the new row starts at zero.
  m.Resize(4);
  EXPECT_EQ(m.GetElem(0, 2), 5.0);
  EXPECT_EQ(m.GetElem(3, 3), 0.0);
  // Clear zeroes the values but keeps the four-row size.
  m.Clear();
  EXPECT_EQ(m.GetNRows(), 4);
  EXPECT_EQ(m.ToDense().norm(), 0.0);
}

TEST(SymMatrix, BlocksAndBorder) {
  const Eigen::MatrixXd a = RandomSym(5, 1);
  const MCSymMatrix m = ToSym(a);
  MCSymMatrix lead;
  // The leading 3×3 block is copied out; asking for 6 rows of a 5-row matrix is refused.
  ASSERT_TRUE(m.ExtractFirstNRows(3, lead));
  EXPECT_EQ(lead.ToDense(), a.topLeftCorner(3, 3));
  EXPECT_FALSE(m.ExtractFirstNRows(6, lead));

  MCSymMatrix target = m;
  MCSymMatrix block = ToSym(Eigen::MatrixXd::Identity(2, 2));
  // Only the leading 2×2 block is overwritten with the identity; every other element of a stays as
  // it was.
  ASSERT_TRUE(target.ReplaceFirstRows(block));
  Eigen::MatrixXd expected = a;
  expected.topLeftCorner(2, 2).setIdentity();
  EXPECT_EQ(target.ToDense(), expected);

  MCRectMatrix l;
  l.FromDense(RandomDesign(2, 5, 2));
  MCSymMatrix kkt;
  // ExpandSym borders the 5×5 matrix with the 2×5 matrix l, giving the 7×7 [[A, l'], [l, 0]] with
  // a zero lower-right block; l must have as many columns as the matrix has rows, so the 2×4 one
  // is refused.
  ASSERT_TRUE(m.ExpandSym(l, kkt));
  Eigen::MatrixXd k = Eigen::MatrixXd::Zero(7, 7);
  k.topLeftCorner(5, 5) = a;
  k.bottomLeftCorner(2, 5) = l.ToDense();
  k.topRightCorner(5, 2) = l.ToDense().transpose();
  EXPECT_EQ(kkt.ToDense(), k);
  MCRectMatrix wrong(2, 4);
  EXPECT_FALSE(m.ExpandSym(wrong, kkt));

  std::vector<double> row, diag;
  // GetRow returns the whole dense row, including the elements stored on the other side of the
  // diagonal.
  ASSERT_TRUE(m.GetRow(3, row));
  EXPECT_EQ(Eigen::Map<Eigen::RowVectorXd>(row.data(), 5), a.row(3));
  m.GetDiagonal(diag);
  EXPECT_EQ(Eigen::Map<Eigen::VectorXd>(diag.data(), 5), a.diagonal());
}

TEST(SymMatrix, ProductsAgreeWithEigen) {
  const Eigen::MatrixXd s = RandomSym(4, 3);
  const Eigen::MatrixXd t = RandomSym(4, 4);
  const Eigen::MatrixXd r = RandomDesign(3, 4, 5);
  const Eigen::VectorXd v = RandomDesign(4, 1, 6);
  const MCSymMatrix S = ToSym(s), T = ToSym(t);
  MCRectMatrix R;
  R.FromDense(r);
  const std::vector<double> vv(v.data(), v.data() + 4);
  const double tol = 1e-12;

  // ComputeVSV is the quadratic form v' S v, a single number, so it is compared with an absolute
  // tolerance.
  EXPECT_NEAR(S.ComputeVSV(vv), v.dot(s * v), tol);
  std::vector<double> sv;
  ASSERT_TRUE(S.ComputeSV(vv, sv));
  EXPECT_TRUE(Eigen::Map<Eigen::VectorXd>(sv.data(), 4).isApprox(s * v, tol));
  MCSymMatrix out;
  // In ComputeGMG the calling matrix is the outer factor and the argument the middle one: S T S.
  ASSERT_TRUE(S.ComputeGMG(T, out));
  EXPECT_TRUE(out.ToDense().isApprox(s * t * s, tol));
  // ComputeRSRTrans takes R as 3×4 and ComputeRTransSR takes its transpose as 4×3; both give the
  // same 3×3 R S R'.
  ASSERT_TRUE(S.ComputeRSRTrans(R, out));
  EXPECT_TRUE(out.ToDense().isApprox(r * s * r.transpose(), tol));
  MCRectMatrix rt;
  rt.FromDense(r.transpose());
  ASSERT_TRUE(S.ComputeRTransSR(rt, out));
  EXPECT_TRUE(out.ToDense().isApprox(r * s * r.transpose(), tol));
  MCRectMatrix rect;
  ASSERT_TRUE(S.ComputeRS(R, rect));
  EXPECT_TRUE(rect.ToDense().isApprox(r * s, tol));
  // S T is not symmetric in general, so it goes into a rectangular result.
  ASSERT_TRUE(S.ComputeSS(T, rect));
  EXPECT_TRUE(rect.ToDense().isApprox(s * t, tol));
  // Each call resizes out to fit: first 3×3 for R R', then 4×4 for R' R.
  out.ComputeRByRTrans(R);
  EXPECT_TRUE(out.ToDense().isApprox(r * r.transpose(), tol));
  out.ComputeRTransByR(R);
  EXPECT_TRUE(out.ToDense().isApprox(r.transpose() * r, tol));

  MCSymMatrix acc = S;
  // ComputeAXpY adds alpha times the argument in place, here giving s − 2t.
  ASSERT_TRUE(acc.ComputeAXpY(-2.0, T));
  EXPECT_TRUE(acc.ToDense().isApprox(s - 2.0 * t, tol));
  acc.ChangeSign();
  acc.MultiplyByNumber(0.5);
  EXPECT_TRUE(acc.ToDense().isApprox(-(s - 2.0 * t) / 2, tol));

  // Shape mismatches are refused.
  const MCSymMatrix small(3);
  EXPECT_FALSE(S.ComputeGMG(small, out));
  MCSymMatrix s2 = S;
  EXPECT_FALSE(s2.ComputeAXpY(1.0, small));
  // A vector of the wrong length makes ComputeVSV return the missing value, since it has no false
  // return.
  EXPECT_TRUE(MCMV::IsMissing(S.ComputeVSV(std::vector<double>{1.0})));
  EXPECT_FALSE(S.ComputeSV(std::vector<double>{1.0}, sv));
  MCRectMatrix wrong(2, 3);
  // The 2×3 R has the wrong column count for R S R' and the wrong row count for R' S R, so both
  // are refused.
  EXPECT_FALSE(S.ComputeRSRTrans(wrong, out));
  EXPECT_FALSE(S.ComputeRTransSR(wrong, out));
}

// A model without parameters gives empty matrices; every product of them is a
// well-formed empty (or zero) result.
TEST(SymMatrixProducts, EmptyOperands) {
  const MCSymMatrix empty(0);
  // out starts with 3 rows and sv with one element, so the checks below also show that results are
  // reset to the empty shape rather than left as they were.
  MCSymMatrix out(3);
  MCRectMatrix none(0, 0);
  ASSERT_TRUE(empty.ComputeRTransSR(none, out));
  EXPECT_EQ(out.GetNRows(), 0);
  ASSERT_TRUE(empty.ComputeRSRTrans(none, out));
  EXPECT_EQ(out.GetNRows(), 0);
  ASSERT_TRUE(empty.ComputeGMG(empty, out));
  EXPECT_EQ(out.GetNRows(), 0);
  // The empty quadratic form is an empty sum, 0.
  EXPECT_EQ(empty.ComputeVSV(std::vector<double>{}), 0.0);
  std::vector<double> sv{1.0};
  ASSERT_TRUE(empty.ComputeSV(std::vector<double>{}, sv));
  EXPECT_TRUE(sv.empty());
  // R with rows but no columns against an empty S: R S R' is a zero matrix.
  MCRectMatrix tall(2, 0);
  ASSERT_TRUE(empty.ComputeRSRTrans(tall, out));
  ASSERT_EQ(out.GetNRows(), 2);
  // R has 2 rows and no columns, so R S R' is a 2×2 matrix of zeros.
  EXPECT_EQ(out.GetElem(1, 0), 0.0);
}

// Twenty observations of six columns, with weights made non-negative by abs because UpdateXX
// refuses negative weights.
class Accumulation : public ::testing::Test {
 protected:
  static constexpr int kP = 6;
  Eigen::MatrixXd x = RandomDesign(20, kP, 11);
  Eigen::VectorXd w = RandomDesign(20, 1, 12).array().abs();
};

TEST_F(Accumulation, UpdateXXSumsWeightedCrossProducts) {
  MCSymMatrix m(kP);
  for (int i = 0; i < x.rows(); ++i) {
    const Eigen::VectorXd row = x.row(i);
    // Adding w_i x_i x_i' for each row sums to X' W X.
    ASSERT_TRUE(m.UpdateXX(std::span<const double>(row.data(), kP), w(i)));
  }
  EXPECT_TRUE(m.ToDense().isApprox(x.transpose() * w.asDiagonal() * x, 1e-12));
  const std::vector<double> row(kP, 1.0);
  const Eigen::MatrixXd before = m.ToDense();
  EXPECT_FALSE(m.UpdateXX(row, -1.0));  // negative weights need UpdateXXPosNegW
  // A row one longer than the matrix is refused too.
  EXPECT_FALSE(m.UpdateXX(std::vector<double>(kP + 1, 1.0), 1.0));
  // Both refused calls left the matrix unchanged.
  EXPECT_EQ(m.ToDense(), before);
  ASSERT_TRUE(m.UpdateXXPosNegW(row, -1.0));
  // A weight of −1 on the all-ones row subtracts 1 from every element.
  EXPECT_TRUE(m.ToDense().isApprox(before - Eigen::MatrixXd::Ones(kP, kP), 1e-12));
}

TEST_F(Accumulation, NonRedunTouchesOnlyTheSet) {
  MCBitSet set(kP, true);
  // Columns 1 and 4 leave the set, so any element with either index among them must never be
  // written.
  set.Set(1, false);
  set.Set(4, false);
  MCSymMatrix m(kP);
  m.SetElem(4, 4, 7.0);  // must survive untouched
  for (int i = 0; i < x.rows(); ++i) {
    const Eigen::VectorXd row = x.row(i);
    ASSERT_TRUE(m.UpdateXXNonRedun(std::span<const double>(row.data(), kP), w(i), set));
  }
  const Eigen::MatrixXd full = x.transpose() * w.asDiagonal() * x;
  for (int i = 0; i < kP; ++i) {
    for (int j = 0; j < kP; ++j) {
      // Inside the set an element matches the full weighted cross-product; outside it only the
      // preset (4,4) is non-zero.
      const double expected = (set.IsIn(i) && set.IsIn(j)) ? full(i, j) : (i == 4 && j == 4 ? 7.0 : 0.0);
      EXPECT_NEAR(m.GetElem(i, j), expected, 1e-12) << i << "," << j;
    }
  }
}

// A non-finite value inside the set spreads only within the set's block; a
// non-finite value outside the set is ignored.
TEST_F(Accumulation, NonRedunKeepsNonFiniteValuesInsideTheBlock) {
  MCBitSet set(3, true);
  set.Set(1, false);
  MCSymMatrix m(3);
  // Index 1 is outside the set, so its infinite value is skipped and only products of x0=1 and
  // x2=2 enter: 1, 2 and 4.
  ASSERT_TRUE(m.UpdateXXNonRedun(std::vector<double>{1.0, INFINITY, 2.0}, 1.0, set));
  EXPECT_EQ(m.ToDense(), (Eigen::MatrixXd(3, 3) << 1, 0, 2, 0, 0, 0, 2, 0, 4).finished());
  // Now the infinity sits at index 0, inside the set: (0,0) and (2,0) become infinite, (2,2) grows
  // from 4 to 5, and the elements with index 1 stay 0.
  ASSERT_TRUE(m.UpdateXXNonRedun(std::vector<double>{INFINITY, 1.0, 1.0}, 1.0, set));
  EXPECT_TRUE(std::isinf(m.GetElem(0, 0)) && std::isinf(m.GetElem(2, 0)));
  EXPECT_EQ(m.GetElem(1, 0), 0.0);
  EXPECT_EQ(m.GetElem(2, 1), 0.0);
  EXPECT_EQ(m.GetElem(2, 2), 5.0);
  // A one-element row against a three-column matrix is refused.
  EXPECT_FALSE(m.UpdateXXNonRedun(std::vector<double>{1.0}, 1.0, set));
}

TEST_F(Accumulation, SparseEqualsDenseWithZeros) {
  MCSymMatrix sparse(kP), dense(kP);
  // Positions need not be sorted; the sparse update must equal a dense one whose absent positions
  // are zero.
  const std::vector<int> positions{4, 0, 2};
  const std::vector<double> values{1.5, -2.0, 1.0};
  std::vector<double> full(kP, 0.0);
  for (std::size_t k = 0; k < positions.size(); ++k) full[positions[k]] = values[k];
  ASSERT_TRUE(sparse.UpdateXXSparse(positions, values, 0.7));
  ASSERT_TRUE(dense.UpdateXX(full, 0.7));
  EXPECT_TRUE(sparse.ToDense().isApprox(dense.ToDense(), 1e-15));
  // Position 6 is past the last column, and two positions with one value do not pair up, so both
  // calls are refused.
  EXPECT_FALSE(sparse.UpdateXXSparse(std::vector<int>{kP}, std::vector<double>{1.0}, 1.0));
  EXPECT_FALSE(sparse.UpdateXXSparse(std::vector<int>{0, 1}, std::vector<double>{1.0}, 1.0));
}

// Off the diagonal, small means small relative to the row and column,
// |a_ij| < tol·√(|a_ii a_jj|): the same elements go to zero in any unit. A
// covariance with a rounding-level correlation loses it; one whose elements
// are all tiny in absolute terms keeps a real correlation.
TEST(SymMatrix, ZeroOutNonDiagIsRelative) {
  // The same matrix is scaled across 300 orders of magnitude; the relative test must zero the same
  // element at every scale.
  for (const double unit : {1e-150, 1e-16, 1.0, 1e16, 1e150}) {
    MCSymMatrix c = ToSym((Eigen::MatrixXd(3, 3) << 1.0, 1e-17, 0.05, 1e-17, 4.0, -3e-14, 0.05, -3e-14, 9.0)
                              .finished() *
                          unit);
    // With tol about 6.7e-16: (1,0) gives 1e-17/√(1·4) = 5e-18, which is below tol and is zeroed;
    // (2,1) gives 3e-14/√(4·9) = 5e-15, which is above tol and stays; (2,0) gives 0.05/3 ≈ 0.017.
    c.ZeroOutNonDiag(3 * 2.220446049250313e-16);
    EXPECT_EQ(c.GetElem(1, 0), 0.0) << unit;            // correlation 5e-18
    EXPECT_EQ(c.GetElem(2, 1), -3e-14 * unit) << unit;  // correlation 5e-15, kept
    EXPECT_EQ(c.GetElem(2, 0), 0.05 * unit) << unit;
    EXPECT_EQ(c.GetElem(2, 2), 9.0 * unit) << unit;
  }
}

TEST(SymMatrix, CleanUps) {
  // The diagonals 1e-9 and 1e-20 are tiny next to 2.0, so the absolute and relative tests disagree
  // on this matrix.
  MCSymMatrix m = ToSym((Eigen::MatrixXd(3, 3) << 1e-9, 1.2, -3e-9, 1.2, 2.0, -1.0, -3e-9, -1.0, 1e-20)
                            .finished());
  MCSymMatrix a = m;
  // The absolute test zeroes anything below 1e-8 in magnitude, such as 1e-9 and −3e-9, and keeps
  // 1.2.
  a.ZeroOutAllSmall(1e-8);
  EXPECT_EQ(a.GetElem(0, 0), 0.0);
  EXPECT_EQ(a.GetElem(2, 0), 0.0);
  EXPECT_EQ(a.GetElem(1, 0), 1.2);
  MCSymMatrix b = m;
  // Relative to their diagonals the off-diagonals are large: 1.2/√(2e-9) ≈ 2.7e4, 3e-9/√(1e-29) ≈
  // 9.5e5 and 1/√(2e-20) ≈ 7.1e9.
  b.ZeroOutNonDiag(1e-8);
  EXPECT_EQ(b.ToDense(), m.ToDense());  // every correlation is above 1e-8
  MCSymMatrix c = m;
  // Rows 0 and 2 have diagonals below 1e-8, so the count is 2 and their off-diagonal elements go
  // to zero, while row 1's diagonal of 2.0 stays.
  EXPECT_EQ(c.ZeroOutRowsForSmallDiag(1e-8), 2);
  EXPECT_EQ(c.GetElem(1, 0), 0.0);
  EXPECT_EQ(c.GetElem(2, 1), 0.0);
  EXPECT_EQ(c.GetElem(1, 1), 2.0);
  MCSymMatrix d = m;
  // The off-diagonals 1.2 and −1.0 are pulled to ±(1 − 1e-4) with their sign kept, giving the
  // count 2; −3e-9 is left alone.
  EXPECT_EQ(d.AdjustOffDiagCorr(1e-4), 2);
  EXPECT_EQ(d.GetElem(0, 1), 1.0 - 1e-4);
  EXPECT_EQ(d.GetElem(1, 2), 1e-4 - 1.0);
  EXPECT_EQ(d.GetElem(2, 0), -3e-9);
}

} // namespace
