// Distribution functions: lower-tail probabilities P(X <= x) and their
// quantiles, plus the log-gamma function. Every function returns
// MCMV::gMissingValue for a missing argument or one outside its domain and
// never throws.
//
// Callers form p-values as 1 - Cdf...(statistic, ...), which is exact as long
// as the p-value is above about 1e-16; the Upper... functions give the upper
// tail P(X > x) directly, accurate however small it is.
#pragma once

namespace MCDistFun {

// Chi-square with df > 0 degrees of freedom (df need not be an integer).
// x <= 0 gives 0.
double CdfChi(double x, double df);
double UpperCdfChi(double x, double df);

// F with df1 > 0 and df2 > 0. x <= 0 gives 0.
double CdfF(double x, double df1, double df2);
double UpperCdfF(double x, double df1, double df2);

// Standard normal Phi(x); accurate for x far in the lower tail (the probit
// link relies on that). +-infinity give 1 and 0.
double CdfStdNorm(double x);
double UpperCdfStdNorm(double x);

// Chi-square quantile for 0 <= p < 1 (p = 0 gives 0; p = 1 is infinite and
// therefore missing), df > 0.
double IdfChi(double p, double df);

// Normal quantile with the given mean and standard deviation sd > 0, for
// 0 < p < 1 (the end points are infinite and therefore missing).
double IdfNorm(double p, double mean, double sd);

// Standard normal quantile for 0 < p < 1.
double IdfStdNorm(double p);

// log |Gamma(x)|: missing at the poles x = 0, -1, -2, ... and for a missing
// or non-finite argument.
double vexadnlgam(double x);

} // namespace MCDistFun
