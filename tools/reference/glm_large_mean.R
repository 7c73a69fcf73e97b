#!/usr/bin/env Rscript
# Conditioning reference: a covariate whose mean (1e6) dwarfs its standard
# deviation (1), next to a three-level factor, for two models:
#   poisson_log     y ~ g + x, Poisson, log link, scale fixed at 1
#   normal_identity w ~ g + x, normal, identity link, scale fixed at 1
# The raw design [1, g, x] has a condition number near 1e12, so the
# references are not fitted on it: R fits the same models on xc = x - 1e6
# (exact in double precision for the doubles read from the 6-decimal text:
# x and 1e6 lie within a factor 2 of each other), and the script
# converts to the coefficients of x, which the tests compare with a fit on x:
#   beta_x = beta_xc,   beta_0 = beta_0c - 1e6 * beta_xc,
#   covariance C = M Cc M' with M the identity but M[0, x] = -1e6.
# The log-likelihood does not change. Parameters in korvel's order:
# intercept, g = 0, 1, 2 (the last redundant), x; covariance over the
# non-redundant ones (intercept, g0, g1, x), from the expected information
# with the scale fixed at 1 (R's unscaled covariance; Poisson's log link is
# canonical, so it equals the observed one).
# Run from the repository root: Rscript tools/reference/glm_large_mean.R
this_file <- sub("^--file=", "", grep("^--file=", commandArgs(FALSE), value = TRUE))
source(file.path(dirname(this_file), "common.R"))

set.seed(20240612)
n <- 300
g <- factor(sample(c("a", "b", "c"), n, TRUE))
x_text <- sprintf("%.6f", 1e6 + rnorm(n))
x <- as.numeric(x_text)  # the doubles a reader of the CSV gets
xc <- x - 1e6            # exact (Sterbenz): both within a factor 2
eta <- 0.4 + c(a = 0.3, b = -0.2, c = 0)[as.character(g)] + 0.35 * xc
y <- rpois(n, exp(eta))
w <- round(2 + 0.5 * as.numeric(g) + 1.5 * xc + rnorm(n, sd = 0.7), 6)
d <- data.frame(y = y, w = w, g = g, x = x_text)
write.csv(transform(d, g = as.integer(g) - 1L), file.path(REF_OUT, "large_mean.csv"), row.names = FALSE,
          quote = FALSE)

convert <- function(fit, loglik) {
  b <- coef(fit)
  cc <- summary(fit)$cov.unscaled
  m <- diag(length(b))
  m[1, length(b)] <- -1e6
  beta <- drop(m %*% b)
  list(estimates = c(beta[1], beta[2], beta[3], 0, beta[4]),
       redundant = c(FALSE, FALSE, FALSE, TRUE, FALSE),
       covariance = unname(m %*% cc %*% t(m)),
       log_likelihood = loglik)
}
contrasts(g) <- contr.treatment(3, base = 3)
pois <- glm(y ~ g + xc, family = poisson, control = glm.control(epsilon = 1e-14, maxit = 100))
norm <- glm(w ~ g + xc, family = gaussian)
ll_norm <- sum(dnorm(w, fitted(norm), 1, log = TRUE))

write_fixture(list(
  title = "A covariate with mean 1e6 and standard deviation 1",
  data = "large_mean.csv",
  conventions = c(
    "g holds 0-based codes of levels a, b, c; the last is the reference. x is written with 6 decimals.",
    "R fitted on xc = x - 1e6; estimates and covariance converted to the coefficients of x (beta_0 = beta_0c - 1e6 beta_x, C = M Cc M').",
    "Scale fixed at 1 for both models; covariance over intercept, g=0, g=1, x; full log-likelihood."),
  versions = versions(c("stats")),
  parameters = c("(Intercept)", "[g=0]", "[g=1]", "[g=2]", "x"),
  poisson_log = convert(pois, as.numeric(logLik(pois))),
  normal_identity = convert(norm, ll_norm)), "large_mean.json")
