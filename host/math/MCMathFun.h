// Small vector kernels and special functions. The vector kernels are the
// BLAS level-1 operations on contiguous spans; the special functions return
// MCMV::gMissingValue outside their domain and never throw.
#pragma once

#include <span>

namespace MCMathFun {

// x'y over min(|x|, |y|) elements (callers pass equal lengths).
double DDot(std::span<const double> x, std::span<const double> y);

// Euclidean norm ||x||, computed with scaling so that neither overflow nor
// underflow of the squares loses the result (the BLAS dnrm2 recurrence).
double DNrm2(std::span<const double> x);

// x <- a * x.
void DScal(double a, std::span<double> x);

// psi(x) = d/dx log Gamma(x). Missing for a missing or non-finite argument and
// at the poles x = 0, -1, -2, ...
double Digamma(double x);

// psi'(x) = d^2/dx^2 log Gamma(x). Missing as for Digamma.
double Trigamma(double x);

// True for a finite double that is not the system-missing value.
bool IsValidDouble(double x);

} // namespace MCMathFun
