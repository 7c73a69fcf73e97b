#include <cmath>
#include <vector>

#include <Eigen/Cholesky>
#include <Eigen/Eigenvalues>
#include <Eigen/LU>
#include <Eigen/QR>
#include <gtest/gtest.h>

#include "MathTestUtil.h"
#include "host/math/MCSymMatrix.h"

namespace {

using korvel_test::DependentDesign;
using korvel_test::RandomDesign;
using korvel_test::ToSym;

constexpr double kTol = 1e-10;

std::vector<double> Diagonal(const Eigen::MatrixXd& a) {
  std::vector<double> d;
  for (int i = 0; i < a.rows(); ++i) d.push_back(a(i, i));
  return d;
}

MCBitSet SetOf(int n, std::initializer_list<int> members) {
  MCBitSet s(n);
  for (const int m : members) s.Set(m);
  return s;
}

// Rows/columns `idx` of a.
Eigen::MatrixXd Sub(const Eigen::MatrixXd& a, const std::vector<int>& idx) {
  Eigen::MatrixXd s(idx.size(), idx.size());
  for (std::size_t i = 0; i < idx.size(); ++i) {
    for (std::size_t j = 0; j < idx.size(); ++j) s(i, j) = a(idx[i], idx[j]);
  }
  return s;
}

class RankDeficient : public ::testing::Test {
 protected:
  Eigen::MatrixXd x = DependentDesign(30, 21);
  Eigen::MatrixXd a = x.transpose() * x;  // columns 3 and 5 are aliased
  MCBitSet expected = SetOf(7, {0, 1, 2, 4, 6});
  std::vector<int> kept{0, 1, 2, 4, 6};
};

TEST_F(RankDeficient, SweepMarksExactlyTheAliasedColumns) {
  MCSymMatrix m = ToSym(a);
  MCBitSet swept;
  for (int k = 0; k < 7; ++k) {
    EXPECT_EQ(m.Sweep(k, kTol, a(k, k), swept), expected.IsIn(k)) << k;
  }
  EXPECT_EQ(swept, expected);
  // Swept block = -inverse of the kept block; kept x aliased block holds the
  // regression coefficients of the aliased columns on the kept ones.
  const Eigen::MatrixXd inv = Sub(a, kept).inverse();
  for (std::size_t i = 0; i < kept.size(); ++i) {
    for (std::size_t j = 0; j < kept.size(); ++j) {
      EXPECT_NEAR(m.GetElem(kept[i], kept[j]), -inv(i, j), 1e-9 * inv.cwiseAbs().maxCoeff());
    }
  }
  EXPECT_NEAR(m.GetElem(0, 3), 1.0, 1e-9);   // x3 = x0 + 2 x1
  EXPECT_NEAR(m.GetElem(1, 3), 2.0, 1e-9);
  EXPECT_NEAR(m.GetElem(2, 5), 1.0, 1e-9);   // x5 = x2 - x4
  EXPECT_NEAR(m.GetElem(4, 5), -1.0, 1e-9);
  EXPECT_NEAR(m.GetElem(6, 5), 0.0, 1e-9);
  EXPECT_NEAR(m.GetElem(3, 3), 0.0, 1e-9 * a(3, 3));  // residual sum of squares
}

TEST_F(RankDeficient, ReverseSweepRestoresTheMatrix) {
  MCSymMatrix m = ToSym(a);
  MCBitSet swept;
  for (int k = 0; k < 7; ++k) m.Sweep(k, kTol, a(k, k), swept);
  EXPECT_FALSE(m.Sweep(3, kTol, a(3, 3), swept, true));  // never swept
  for (int k = 6; k >= 0; --k) {
    EXPECT_EQ(m.Sweep(k, kTol, a(k, k), swept, true), expected.IsIn(k));
  }
  EXPECT_EQ(swept.InSet(), 0);
  EXPECT_TRUE(m.ToDense().isApprox(a, 1e-9));
}

TEST_F(RankDeficient, CholInverseIsAGeneralizedInverse) {
  const MCSymMatrix m = ToSym(a);
  MCSymMatrix g;
  MCBitSet set;
  EXPECT_EQ(m.CholInverse(Diagonal(a), kTol, g, &set), 5);
  EXPECT_EQ(set, expected);
  const Eigen::MatrixXd gd = g.ToDense();
  EXPECT_TRUE(gd.row(3).isZero(0.0));
  EXPECT_TRUE(gd.col(5).isZero(0.0));
  EXPECT_TRUE((a * gd * a).isApprox(a, 1e-8));
  EXPECT_TRUE(Sub(gd, kept).isApprox(Sub(a, kept).inverse(), 1e-8));
  // The own diagonal is the default reference.
  MCSymMatrix g2;
  EXPECT_EQ(m.CholInverse({}, kTol, g2), 5);
  EXPECT_EQ(g2.ToDense(), gd);
  EXPECT_EQ(m.CholInverse(std::vector<double>{1.0}, kTol, g2), -1);
}

TEST_F(RankDeficient, IndependentRowsAndTriangularFactor) {
  const MCSymMatrix m = ToSym(a);
  MCBitSet set;
  EXPECT_EQ(m.CholIndNonRed(kTol, set), 5);
  EXPECT_EQ(set, expected);
  MCRectMatrix f;
  MCBitSet set2;
  EXPECT_EQ(m.LTChol(kTol, f, &set2), 5);
  EXPECT_EQ(set2, expected);
  const Eigen::MatrixXd fd = f.ToDense();
  EXPECT_TRUE(fd.isLowerTriangular());
  EXPECT_TRUE(fd.col(3).isZero(0.0));
  EXPECT_TRUE((fd * fd.transpose()).isApprox(a, 1e-10));
}

TEST(Factorization, FullRankAgreesWithEigen) {
  const Eigen::MatrixXd x = RandomDesign(40, 8, 31);
  const Eigen::MatrixXd a = x.transpose() * x;
  const MCSymMatrix m = ToSym(a);
  MCSymMatrix g;
  MCBitSet set;
  EXPECT_EQ(m.CholInverse(Diagonal(a), kTol, g, &set), 8);
  EXPECT_EQ(set.InSet(), 8);
  const Eigen::LLT<Eigen::MatrixXd> llt(a);
  EXPECT_TRUE(g.ToDense().isApprox(llt.solve(Eigen::MatrixXd::Identity(8, 8)), 1e-10));
  MCRectMatrix f;
  EXPECT_EQ(m.LTChol(kTol, f), 8);
  EXPECT_TRUE(f.ToDense().isApprox(Eigen::MatrixXd(llt.matrixL()), 1e-12));

  MCSymMatrix s = m;
  MCBitSet swept;
  for (int k = 0; k < 8; ++k) EXPECT_TRUE(s.Sweep(k, kTol, a(k, k), swept));
  EXPECT_TRUE(s.ToDense().isApprox(-a.inverse(), 1e-10));
}

// The relative pivot test: a column that is dependent only up to noise far
// below tol is aliased; one clearly independent but small is kept.
TEST(Factorization, PivotTestIsRelativeToTheDiagonal) {
  Eigen::MatrixXd x = RandomDesign(25, 3, 41);
  x.col(2) = 1e6 * (x.col(0) - x.col(1)) + 1e-3 * RandomDesign(25, 1, 42);  // residual share 1e-18
  Eigen::MatrixXd a = x.transpose() * x;
  MCSymMatrix g;
  MCBitSet set;
  EXPECT_EQ(ToSym(a).CholInverse(Diagonal(a), 1e-12, g, &set), 2);
  EXPECT_FALSE(set.IsIn(2));
  x.col(2) = 1e-6 * RandomDesign(25, 1, 43);  // tiny but independent
  a = x.transpose() * x;
  EXPECT_EQ(ToSym(a).CholInverse(Diagonal(a), 1e-12, g, &set), 3);
}

// The checked diagonal replaces only what cannot be a scale (0, negative, not
// finite): such a row is aliased, since its pivot cannot exceed its diagonal.
// A row that is small but positive keeps its own diagonal as reference and
// is judged by its dependence on the others, whatever its size.
TEST(Factorization, CheckedDiagonalReplacesOnlyWhatIsNoScale) {
  Eigen::MatrixXd h = Eigen::MatrixXd::Zero(4, 4);
  h(0, 0) = 4.0;
  h(2, 2) = 9.0;
  h(0, 2) = h(2, 0) = 1.0;
  h(1, 1) = 1e-30;
  h(3, 3) = -2.0;
  const MCSymMatrix m = ToSym(h);
  std::vector<double> diag;
  EXPECT_EQ(m.GetNCheckDiagonal(1.0, diag), 1);
  EXPECT_EQ(diag, (std::vector<double>{4.0, 1e-30, 9.0, 1.0}));
  MCSymMatrix g;
  MCBitSet set;
  EXPECT_EQ(m.CholInverse(diag, 1e-12, g, &set), 3);
  EXPECT_EQ(set, SetOf(4, {0, 1, 2}));
  EXPECT_DOUBLE_EQ(g.GetElem(1, 1), 1e30);
  h(1, 1) = 0.0;
  EXPECT_EQ(ToSym(h).GetNCheckDiagonal(1.0, diag), 2);
  EXPECT_EQ(ToSym(h).CholInverse(diag, 1e-12, g, &set), 2);
  EXPECT_EQ(set, SetOf(4, {0, 2}));
}

// Aliasing does not depend on units. A rank-deficient cross-product matrix
// D A D, with D scaling the whole matrix (the response's unit) or single
// rows and columns (a covariate's unit) by factors from 1e-150 to 1e150,
// keeps the aliased set of A, and its generalized inverse is D⁻¹ G D⁻¹ with G
// Eigen's inverse of the kept block of A.
TEST(Factorization, AliasingIsFreeOfUnits) {
  const Eigen::MatrixXd x = DependentDesign(30, 21);
  const Eigen::MatrixXd a = x.transpose() * x;  // columns 3 and 5 are aliased
  const std::vector<int> kept{0, 1, 2, 4, 6};
  const Eigen::MatrixXd keptInverse = Sub(a, kept).inverse();
  struct Units {
    const char* fName;
    Eigen::VectorXd fD;
  };
  const Eigen::VectorXd ones = Eigen::VectorXd::Ones(7);
  Eigen::VectorXd row0 = ones;
  row0(0) = 1e8;
  Eigen::VectorXd mixed(7);
  mixed << 1e8, 1.0, 1e-8, 1e4, 1.0, 1e-3, 1e6;
  const std::vector<Units> cases = {
      {"all by 1e-150", 1e-150 * ones}, {"all by 1e-8", 1e-8 * ones}, {"all by 1e8", 1e8 * ones},
      {"all by 1e150", 1e150 * ones},   {"row 0 by 1e8", row0},       {"rows mixed", mixed},
  };
  for (const Units& u : cases) {
    const Eigen::MatrixXd scaled = u.fD.asDiagonal() * a * u.fD.asDiagonal();
    const MCSymMatrix m = ToSym(scaled);
    std::vector<double> diag;
    EXPECT_EQ(m.GetNCheckDiagonal(1.0, diag), 0) << u.fName;
    MCSymMatrix g;
    MCBitSet set;
    EXPECT_EQ(m.CholInverse(diag, 1e-12, g, &set), 5) << u.fName;
    EXPECT_EQ(set, SetOf(7, {0, 1, 2, 4, 6})) << u.fName;
    for (std::size_t i = 0; i < kept.size(); ++i) {
      for (std::size_t j = 0; j < kept.size(); ++j) {
        const double expected = keptInverse(i, j) / (u.fD(kept[i]) * u.fD(kept[j]));
        EXPECT_NEAR(g.GetElem(kept[i], kept[j]), expected, 1e-8 * std::fabs(expected))
            << u.fName << " " << i << "," << j;
      }
    }
    // The sweep against each column's starting diagonal agrees.
    MCSymMatrix w = m;
    MCBitSet swept;
    for (int k = 0; k < 7; ++k) w.Sweep(k, 1e-12, scaled(k, k), swept);
    EXPECT_EQ(swept, SetOf(7, {0, 1, 2, 4, 6})) << u.fName;
  }
}

TEST(Factorization, SolveIndefiniteSolvesAKktSystem) {
  const Eigen::MatrixXd x = RandomDesign(30, 5, 51);
  const Eigen::MatrixXd a = x.transpose() * x;
  const Eigen::MatrixXd l = RandomDesign(2, 5, 52);
  MCRectMatrix lm;
  lm.FromDense(l);
  MCSymMatrix kkt;
  ASSERT_TRUE(ToSym(a).ExpandSym(lm, kkt));
  const Eigen::VectorXd b = RandomDesign(7, 1, 53);
  const std::vector<double> rhs(b.data(), b.data() + 7);
  std::vector<double> sol;
  ASSERT_TRUE(kkt.SolveIndefinite(MCBitSet(7, true), rhs, sol));
  const Eigen::Map<const Eigen::VectorXd> s(sol.data(), 7);
  const Eigen::VectorXd direct = kkt.ToDense().fullPivLu().solve(b);
  EXPECT_TRUE(s.isApprox(direct, 1e-10));
  EXPECT_TRUE((l * s.head(5)).isApprox(b.tail(2), 1e-10));  // constraints hold

  // Two equal constraints make the system singular.
  Eigen::MatrixXd l2 = l;
  l2.row(1) = l2.row(0);
  lm.FromDense(l2);
  ASSERT_TRUE(ToSym(a).ExpandSym(lm, kkt));
  EXPECT_FALSE(kkt.SolveIndefinite(MCBitSet(7, true), rhs, sol));
  // ... and leaving the redundant constraint out of the set solves it.
  MCBitSet set(7, true);
  set.Set(6, false);
  ASSERT_TRUE(kkt.SolveIndefinite(set, rhs, sol));
  EXPECT_EQ(sol[6], 0.0);
  EXPECT_NEAR((l2.row(0) * Eigen::Map<const Eigen::VectorXd>(sol.data(), 5))(0), b(5), 1e-10);
  EXPECT_FALSE(kkt.SolveIndefinite(set, std::vector<double>(3, 1.0), sol));
}

TEST(Factorization, RegressionCoefficientsFromTheAugmentedMatrix) {
  const Eigen::MatrixXd x = DependentDesign(40, 61);
  const Eigen::VectorXd z = RandomDesign(40, 1, 62);
  Eigen::MatrixXd xz(40, 8);
  xz << x, z;
  const MCSymMatrix aug = ToSym(xz.transpose() * xz);
  std::vector<double> beta;
  MCBitSet set;
  EXPECT_EQ(aug.GetRegCoeffs(kTol, beta, &set), 5);
  EXPECT_EQ(set, SetOf(7, {0, 1, 2, 4, 6}));
  EXPECT_EQ(beta[3], 0.0);
  EXPECT_EQ(beta[5], 0.0);
  // Same fitted values as the least-squares solution of Eigen.
  const Eigen::VectorXd fitted = x * Eigen::Map<const Eigen::VectorXd>(beta.data(), 7);
  const Eigen::VectorXd reference = x * x.completeOrthogonalDecomposition().solve(z);
  EXPECT_TRUE(fitted.isApprox(reference, 1e-9));
}

TEST(Factorization, TransformToPositiveDefinite) {
  Eigen::MatrixXd r(3, 3);
  r << 1, 0.9, -0.9, 0.9, 1, 0.9, -0.9, 0.9, 1;  // a "correlation" with a negative eigenvalue
  MCSymMatrix m = ToSym(r);
  bool changed = false;
  ASSERT_TRUE(m.TransformToPositiveDefinite(1e-12, changed));
  EXPECT_TRUE(changed);
  const Eigen::MatrixXd t = m.ToDense();
  EXPECT_EQ(t.diagonal(), Eigen::Vector3d::Ones());
  const Eigen::Vector3d ev = Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd>(t).eigenvalues();
  EXPECT_GT(ev(0), 0.0);
  EXPECT_NEAR(ev(0) / ev(2), 1e-12, 1e-13);
  // A ridge toward the identity: off-diagonal pattern kept, shrunk equally.
  EXPECT_NEAR(t(1, 0) / r(1, 0), t(2, 0) / r(2, 0), 1e-12);
  EXPECT_EQ(Eigen::LLT<Eigen::MatrixXd>(t).info(), Eigen::Success);

  MCSymMatrix pd = ToSym(Eigen::Matrix2d{{2.0, 0.5}, {0.5, 1.0}});
  const Eigen::MatrixXd before = pd.ToDense();
  ASSERT_TRUE(pd.TransformToPositiveDefinite(1e-12, changed));
  EXPECT_FALSE(changed);
  EXPECT_EQ(pd.ToDense(), before);

  MCSymMatrix bad = ToSym(Eigen::Matrix2d{{1.0, NAN}, {NAN, 1.0}});
  EXPECT_FALSE(bad.TransformToPositiveDefinite(1e-12, changed));
}

// Type I hypothesis rows of a one-way layout with intercept: after sweeping
// the intercept and the effect's dummies, the rows of the effect are
// [0 1 0 -1] and [0 0 1 -1] (the last dummy aliased).
TEST(Factorization, ExtractHGivesTypeOneRowsOfAOneWayLayout) {
  Eigen::MatrixXd x = Eigen::MatrixXd::Zero(9, 4);
  x.col(0).setOnes();
  const int group[9] = {0, 0, 1, 1, 1, 2, 2, 2, 2};
  for (int i = 0; i < 9; ++i) x(i, 1 + group[i]) = 1.0;
  const Eigen::MatrixXd a = x.transpose() * x;
  MCSymMatrix m = ToSym(a);
  MCBitSet swept;
  EXPECT_TRUE(m.Sweep(0, kTol, a(0, 0), swept));
  int df = 0;
  for (int k = 1; k < 4; ++k) df += m.Sweep(k, kTol, a(k, k), swept) ? 1 : 0;
  EXPECT_EQ(df, 2);
  m.ZeroOutAllSmall(1e-8);
  MCRectMatrix h;
  std::vector<int> columns;
  EXPECT_EQ(m.ExtractH(1, 3, swept, h, columns), 2);
  h.CheckForOnes(1e-8);
  EXPECT_EQ(columns, (std::vector<int>{1, 2}));
  Eigen::MatrixXd expected(4, 2);
  expected << 0, 0, 1, 0, 0, 1, -1, -1;
  EXPECT_EQ(h.ToDense(), expected);
}

} // namespace
