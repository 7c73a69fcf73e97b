#!/usr/bin/env Rscript
# A fit on which a Newton-Raphson step finds no increase of the
# log-likelihood: an inverse Gaussian response with a long right tail
# (log-normal noise around exp(0.5 + 0.2 x), 20 records, simulated once with
# the seed below), log link, scale from the Pearson statistic. From the
# least-squares start, one Fisher scoring iteration and then Newton-Raphson
# steps, the fourth Newton step overshoots by more than five halvings can
# recover, while Fisher scoring from the same point climbs to the maximum.
#
# The reference is R's glm (Fisher scoring to epsilon 1e-12), with:
#   * the scale phi = Pearson chi-square / (n - 2), R's dispersion;
#   * the covariance from the observed information at the estimates (the fit
#     ends with Newton-Raphson steps): for the inverse Gaussian with log link
#     the observed weight of a record is (2y/mu - 1)/(phi mu), the expected
#     one 1/(phi mu); the observed information is checked against a central
#     difference of the analytic score;
#   * the Wald chi-square (beta/SE)^2 and its p-value on 1 df.
# Writes tests/data/reference/newton_fallback.csv and .json.
# Run from the repository root: Rscript tools/reference/glm_newton_fallback.R
suppressPackageStartupMessages(library(jsonlite))
this_file <- sub("^--file=", "", grep("^--file=", commandArgs(FALSE), value = TRUE))
out_dir <- normalizePath(file.path(dirname(this_file), "..", "..", "tests", "data", "reference"))

x <- c(1.3, 9.8, 1.6, 1.2, 7.9, 9.1, 6, 3, 2.3, 6.4, 2.8, 4.7, 9.2, 4.5, 1.8, 4.6, 8.7, 8.2, 9.5, 5.1)
y <- c(11.08, 13.43, 2.804, 1.965, 4.787, 13.09, 18.21, 8.046, 8.72, 48.3, 4.447, 5.096, 68, 3.753,
       0.6974, 1.404, 4.253, 1.499, 61.35, 2.228)
write.csv(data.frame(y = y, x = x), file.path(out_dir, "newton_fallback.csv"), row.names = FALSE, quote = FALSE)

fit <- glm(y ~ x, family = inverse.gaussian(link = "log"), control = glm.control(epsilon = 1e-12, maxit = 100))
stopifnot(fit$converged)
# glm stops on the relative change of the deviance, which leaves the
# estimates accurate to about the square root of epsilon: they are polished
# by further Fisher scoring steps (expected weight 1/mu, working response
# (y - mu)/mu) until they no longer move, and must stay within 1e-6 of glm's.
X <- cbind(1, x)
b <- unname(coef(fit))
for (it in 1:50) {
  m <- drop(exp(X %*% b))
  step <- drop(solve(t(X) %*% (X / m), t(X) %*% ((y - m) / m^2)))
  b <- b + step
  if (max(abs(step)) < 1e-15 * max(abs(b))) break
}
stopifnot(max(abs(b - coef(fit))) < 1e-6)
mu <- drop(exp(X %*% b))
n <- length(y)
pearson <- sum((y - mu)^2 / mu^3)
phi <- pearson / (n - 2)
stopifnot(abs(phi - summary(fit)$dispersion) < 1e-6 * phi)
deviance <- sum((y - mu)^2 / (y * mu^2))

score <- function(beta) {
  m <- drop(exp(X %*% beta))
  drop(t(X) %*% ((y - m) / (phi * m^2)))
}
observed <- t(X) %*% (X * ((2 * y / mu - 1) / (phi * mu)))
numeric <- matrix(0, 2, 2)
for (j in 1:2) {
  h <- 1e-6 * max(1, abs(b[j]))
  e <- rep(0, 2); e[j] <- h
  numeric[, j] <- -(score(b + e) - score(b - e)) / (2 * h)
}
covariance <- solve(observed)
se <- sqrt(diag(covariance))
chisq <- (b / se)^2

fixture <- list(
  generated_by = "Rscript tools/reference/glm_newton_fallback.R",
  versions = list(R = R.version.string, stats = as.character(packageVersion("stats"))),
  title = "Inverse Gaussian, log link, Pearson scale: a Newton-Raphson step that fails",
  data = "newton_fallback.csv",
  model = list(distribution = "invgauss", link = "log", dependent = "y", intercept = TRUE,
               effects = list("x"), factors = setNames(list(), character(0)), covariates = list("x"),
               scale = "pearson"),
  parameters = list(names = c("(Intercept)", "x"), estimates = b, std_errors = se, chisq = chisq,
                    p = pchisq(chisq, 1, lower.tail = FALSE)),
  covariance = covariance,
  scale = phi,
  deviance = deviance,
  pearson_chisq = pearson,
  expected_information_std_errors = unname(sqrt(diag(summary(fit)$cov.scaled))),
  checks = list(observed_information_vs_numeric = max(abs(observed - numeric)) / max(abs(observed)),
                score_at_estimates = max(abs(score(b)))))
writeLines(toJSON(fixture, digits = NA, pretty = TRUE, auto_unbox = TRUE),
           file.path(out_dir, "newton_fallback.json"))
