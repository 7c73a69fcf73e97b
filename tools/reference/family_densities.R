#!/usr/bin/env Rscript
# Reference log-densities for the distribution families of the model engine.
#
#   Rscript tools/reference/family_densities.R > tests/data/family_densities.csv
#
# Every row is one record: family, response y, mean mu, scale phi, scale
# weight w, family parameter (negative binomial k, Tweedie power p; trials n
# for the binomial) and the log-density computed here with R's own density
# functions:
#   normal            dnorm(y, mu, sqrt(phi / w))
#   binomial          dbinom(r, n, mu) with y = r / n
#   gamma             dgamma(y, shape = w / phi, rate = (w / phi) / mu)
#   inverse Gaussian  statmod::dinvgauss(y, mean = mu, dispersion = phi / w)
#   negative binomial dnbinom(y, size = 1 / k, mu = mu)
#   Poisson           dpois(y, mu)
#   multinomial       dmultinom(counts, prob = probabilities) (y holds the
#                     counts, mu the probabilities, both separated by ";")
#   Tweedie           the compound Poisson-gamma law written out directly:
#                     N ~ Poisson(lambda), Y | N = n ~ Gamma(n a, scale s),
#                     lambda = mu^(2-p) / (phi' (2-p)), a = (2-p)/(p-1),
#                     s = phi' (p-1) mu^(p-1), phi' = phi / w;
#                     P(Y = 0) = exp(-lambda), and for y > 0 the sum over n of
#                     dpois(n, lambda) dgamma(y, n a, scale = s), taken to
#                     n = 20000 in log space. The script checks that each
#                     Tweedie law integrates to 1 and has mean mu (integrate() on
#                     the log scale).
suppressPackageStartupMessages(library(statmod))

rows <- list()
num <- function(x) if (is.character(x)) x else sprintf("%.17g", x)
add <- function(family, y, mu, phi, w, param, logdensity) {
  rows[[length(rows) + 1]] <<- paste(family, num(y), num(mu), num(phi), num(w), num(param),
                                     num(logdensity), sep = ",")
}

for (r in list(c(1.3, 0.4, 1.0, 1.0), c(-2.0, 1.5, 0.3, 2.0), c(10.0, 7.5, 4.0, 0.5))) {
  add("normal", r[1], r[2], r[3], r[4], NA, dnorm(r[1], r[2], sqrt(r[3] / r[4]), log = TRUE))
}
for (r in list(c(0, 1, 0.3), c(1, 1, 0.3), c(3, 10, 0.45), c(0, 12, 0.2), c(12, 12, 0.9),
               c(7, 20, 0.01))) {
  add("binomial", r[1] / r[2], r[3], 1.0, 1.0, r[2], dbinom(r[1], r[2], r[3], log = TRUE))
}
for (r in list(c(2.0, 1.5, 0.5, 1.0), c(0.1, 3.0, 2.0, 1.0), c(7.0, 6.0, 0.2, 3.0))) {
  nu <- r[4] / r[3]
  add("gamma", r[1], r[2], r[3], r[4], NA, dgamma(r[1], shape = nu, rate = nu / r[2], log = TRUE))
}
for (r in list(c(2.0, 1.5, 0.5, 1.0), c(0.1, 3.0, 2.0, 1.0), c(7.0, 6.0, 0.2, 3.0))) {
  add("invgauss", r[1], r[2], r[3], r[4], NA,
      dinvgauss(r[1], mean = r[2], dispersion = r[3] / r[4], log = TRUE))
}
for (r in list(c(0, 2.5, 0.5), c(3, 2.5, 0.5), c(17, 4.0, 2.0), c(1, 0.2, 0.05), c(40, 35, 0.01))) {
  add("negbin", r[1], r[2], 1.0, 1.0, r[3], dnbinom(r[1], size = 1 / r[3], mu = r[2], log = TRUE))
}
for (r in list(c(0, 2.5), c(4, 2.5), c(1, 0.01), c(120, 100))) {
  add("poisson", r[1], r[2], 1.0, 1.0, NA, dpois(r[1], r[2], log = TRUE))
}
for (r in list(list(c(3, 0, 5, 2), c(0.2, 0.1, 0.4, 0.3)), list(c(1, 1), c(0.5, 0.5)),
               list(c(0, 9, 1), c(0.05, 0.9, 0.05)))) {
  add("multinomial", paste(r[[1]], collapse = ";"), paste(r[[2]], collapse = ";"), 1.0, 1.0, NA,
      dmultinom(r[[1]], prob = r[[2]], log = TRUE))
}

tweedie_law <- function(mu, phi, w, p) {
  phiw <- phi / w
  list(lambda = mu^(2 - p) / (phiw * (2 - p)), a = (2 - p) / (p - 1),
       s = phiw * (p - 1) * mu^(p - 1))
}
tweedie_logdensity <- function(y, mu, phi, w, p) {
  law <- tweedie_law(mu, phi, w, p)
  if (y == 0) return(-law$lambda)
  n <- 1:20000
  terms <- dpois(n, law$lambda, log = TRUE) + dgamma(y, shape = n * law$a, scale = law$s, log = TRUE)
  m <- max(terms)
  m + log(sum(exp(terms - m)))
}
tweedie_check <- function(mu, phi, w, p) {
  law <- tweedie_law(mu, phi, w, p)
  f <- function(y) sapply(y, function(v) exp(tweedie_logdensity(v, mu, phi, w, p)))
  # On the log scale, y = e^t, the integrable pole at y = 0 (p > 1.5) is gone;
  # y runs from e^-690 (the mass below is under 1e-15 here) to mu e^12.
  part <- function(g) {
    h <- function(t) g(exp(t)) * exp(t)
    integrate(h, -690, log(mu), rel.tol = 1e-10, subdivisions = 1000L)$value +
      integrate(h, log(mu), log(mu) + 12, rel.tol = 1e-10, subdivisions = 1000L)$value
  }
  mass <- exp(-law$lambda) + part(f)
  mean <- part(function(y) y * f(y))
  stopifnot(abs(mass - 1) < 1e-7, abs(mean / mu - 1) < 1e-7)
}

tweedie_cases <- list(
  c(0.0, 2.0, 1.0, 1.0, 1.5), c(1.0, 2.0, 1.0, 1.0, 1.5), c(0.05, 2.0, 1.0, 1.0, 1.5),
  c(6.0, 2.0, 1.0, 1.0, 1.5), c(0.0, 0.7, 0.3, 2.5, 1.2), c(2.2, 0.7, 0.3, 2.5, 1.2),
  c(0.4, 3.0, 5.0, 1.0, 1.8), c(25.0, 3.0, 5.0, 1.0, 1.8), c(3.0, 3.5, 0.1, 1.0, 1.05),
  c(0.0, 3.5, 0.1, 1.0, 1.05), c(12.0, 10.0, 2.0, 1.0, 1.95), c(0.3, 0.5, 0.8, 1.0, 1.6))
for (r in tweedie_cases) {
  tweedie_check(r[2], r[3], r[4], r[5])
  add("tweedie", r[1], r[2], r[3], r[4], r[5], tweedie_logdensity(r[1], r[2], r[3], r[4], r[5]))
}

cat("# Made by: Rscript tools/reference/family_densities.R > tests/data/family_densities.csv\n")
cat("# R", paste(R.version$major, R.version$minor, sep = "."), "statmod",
    as.character(packageVersion("statmod")), "\n")
cat("family,y,mu,phi,w,param,logdensity\n")
cat(unlist(rows), sep = "\n")
