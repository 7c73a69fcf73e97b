#!/usr/bin/env Rscript
# Sweep over every distribution x link pair the model engine accepts, with
# every scale method that applies (and k fixed or by maximum likelihood for
# the negative binomial), on small simulated data sets (fixed seeds).
#
# Each data set has a 3-level factor g and one covariate per link; several
# covariates are deliberately hard for the iteration: wide ranges (0..3000),
# uncentred values (1000..1100) and steep links, so that the starting values
# are far from the maximum.
#
# The reference is the maximum of the log-likelihood written out here, not a
# GLM routine: the density of each family (dnorm, dbinom, dpois, dgamma,
# statmod::dinvgauss, dnbinom, the Tweedie compound Poisson-gamma law of
# common.R, the cumulative-link multinomial) with the inverse link coded
# directly (log complement, negative log-log, odds power and the negative
# binomial link have no glm family). It is found by nlminb() on centred and
# scaled covariates, then polished by Newton steps with numDeriv's gradient
# and Hessian in the original parameters until the step is below 1e-10 of the
# standard error. It is then verified:
#   * numDeriv gradient at the estimates ~ 0 (checks.numerical_gradient_max_abs,
#     and the last Newton step relative to the standard errors);
#   * the regression block of the numDeriv Hessian against the analytic
#     observed information of the family and link (checks.information_rel);
#   * R's own fitting routine where one exists for the pair (glm with the
#     binomial, Poisson, Gamma, inverse.gaussian, MASS::negative.binomial or
#     statmod::tweedie family; MASS::glm.nb for k by maximum likelihood;
#     ordinal::clm for the cumulative links): largest difference of the
#     estimates in units of their standard errors (checks.r_routine_vs_se).
#
# Conventions of the engine followed here:
#   * the last category of g is the reference (its column is redundant);
#   * standard errors from the inverse of the numDeriv Hessian (observed
#     information) of the log-likelihood at the scale of the case; with the
#     scale (or k) by maximum likelihood the Hessian is over (beta, log scale)
#     (or (beta, log k)), its beta block of the inverse is the covariance and
#     the ancillary parameter's standard error is value * sqrt(-1/h), h the
#     diagonal element of log scale (log k) alone;
#   * scale by deviance or Pearson: phi = D/df or X2/df, df = N - r (- 1 when
#     k is estimated), r the non-redundant parameters (thresholds included),
#     N the number of records (binary response: subpopulations, here every
#     record; ordinal: records x (categories - 1)); the covariance is then the
#     inverse information at that phi, i.e. phi times the one at phi = 1;
#   * the log-likelihood at a deviance, Pearson or fixed scale: the density
#     at that scale for the normal, gamma, inverse Gaussian and Tweedie; the
#     log-likelihood at scale 1 divided by phi for the binomial, Poisson,
#     negative binomial and ordinal multinomial (their kernels and constants
#     carry 1/phi);
#   * ordinal: P(y <= j) = F(theta_j - x'b), thresholds first, no intercept.
#
# Run from the repository root: Rscript tools/reference/sweep.R
this_file <- sub("^--file=", "", grep("^--file=", commandArgs(FALSE), value = TRUE))
source(file.path(dirname(this_file), "common.R"))
suppressPackageStartupMessages(library(ordinal))

# ---------------------------------------------------------------------------
# Inverse links mu(eta) with d mu/d eta and d2 mu/d eta2; for the binomial
# also log(mu) and log(1 - mu) computed from eta without cancellation (the
# numerical Hessian needs the log-likelihood to near machine accuracy when a
# mean is close to 0 or 1).
inv_link <- function(name, par = NA) {
  one <- function(e) rep(1, length(e)); zero <- function(e) rep(0, length(e))
  l <- switch(name,
    identity = list(inv = function(e) e, d1 = one, d2 = zero),
    log = list(inv = exp, d1 = exp, d2 = exp, logmu = function(e) e),
    power = { q <- 1 / par
              list(inv = function(e) e^q, d1 = function(e) q * e^(q - 1), d2 = function(e) q * (q - 1) * e^(q - 2)) },
    logit = list(inv = plogis, d1 = dlogis, d2 = function(e) { m <- plogis(e); m * (1 - m) * (1 - 2 * m) },
                 logmu = function(e) plogis(e, log.p = TRUE),
                 log1m = function(e) plogis(e, lower.tail = FALSE, log.p = TRUE)),
    probit = list(inv = pnorm, d1 = dnorm, d2 = function(e) -e * dnorm(e),
                  logmu = function(e) pnorm(e, log.p = TRUE),
                  log1m = function(e) pnorm(e, lower.tail = FALSE, log.p = TRUE)),
    cloglog = list(inv = function(e) -expm1(-exp(e)), d1 = function(e) exp(e - exp(e)),
                   d2 = function(e) exp(e - exp(e)) * (1 - exp(e)),
                   logmu = function(e) log(-expm1(-exp(e))), log1m = function(e) -exp(e)),
    nloglog = list(inv = function(e) exp(-exp(-e)), d1 = function(e) exp(-e - exp(-e)),
                   d2 = function(e) exp(-e - exp(-e)) * (exp(-e) - 1),
                   logmu = function(e) -exp(-e), log1m = function(e) log(-expm1(-exp(-e)))),
    logc = list(inv = function(e) -expm1(e), d1 = function(e) -exp(e), d2 = function(e) -exp(e),
                logmu = function(e) log(-expm1(e)), log1m = function(e) e),
    oddspower = { a <- par
                  P <- function(e) (1 + a * e)^(1 / a)
                  P1 <- function(e) (1 + a * e)^(1 / a - 1)
                  P2 <- function(e) (1 - a) * (1 + a * e)^(1 / a - 2)
                  list(inv = function(e) P(e) / (1 + P(e)), d1 = function(e) P1(e) / (1 + P(e))^2,
                       d2 = function(e) P2(e) / (1 + P(e))^2 - 2 * P1(e)^2 / (1 + P(e))^3,
                       logmu = function(e) log(P(e)) - log1p(P(e)), log1m = function(e) -log1p(P(e))) },
    negbin = { k <- par
               list(inv = function(e) exp(e) / (-expm1(e) * k), d1 = function(e) exp(e) / (expm1(e)^2 * k),
                    d2 = function(e) exp(e) * (1 + exp(e)) / (-expm1(e)^3 * k)) },
    cauchit = list(inv = pcauchy),
    stop("unknown link ", name))
  if (is.null(l$logmu)) l$logmu <- function(e) log(l$inv(e))
  if (is.null(l$log1m)) l$log1m <- function(e) log1p(-l$inv(e))
  l
}

# The same links as link-glm objects for R's glm (linkfun g(mu), linkinv,
# mu.eta); the names glm knows are taken from make.link (stats::power() is
# not used: it turns every power <= 0 into the log link).
glm_link <- function(name, par = NA) {
  if (name %in% c("identity", "log", "logit", "probit", "cloglog")) return(make.link(name))
  l <- inv_link(name, par)
  g <- switch(name,
    power = function(mu) mu^par,
    nloglog = function(mu) -log(-log(mu)),
    logc = function(mu) log(1 - mu),
    oddspower = function(mu) ((mu / (1 - mu))^par - 1) / par,
    negbin = function(mu) log(par * mu / (1 + par * mu)))
  structure(list(linkfun = g, linkinv = l$inv, mu.eta = l$d1, valideta = function(eta) all(is.finite(eta)),
                 name = name), class = "link-glm")
}

# Engine's link names in the fixture (the names reference_fixture.h reads).
ENGINE_LINK <- c(identity = "identity", log = "log", power = "power", logit = "logit", probit = "probit",
                 cloglog = "complementary log-log", nloglog = "negative log-log", logc = "log complement",
                 oddspower = "odds power", negbin = "negative binomial")
ENGINE_CUMULATIVE <- c(logit = "cumulative logit", probit = "cumulative probit",
                       cloglog = "cumulative complementary log-log", nloglog = "cumulative negative log-log",
                       cauchit = "cumulative Cauchit")

# ---------------------------------------------------------------------------
# Simulated data sets (fixed seeds). Every set: factor g (a, b, c; c is the
# reference), and per link a covariate x_<link> and a response y_<link>.
G_LEVELS <- c("a", "b", "c")
make_g <- function(n) factor(G_LEVELS[sample(rep(1:3, length.out = n))], levels = G_LEVELS)
gcode <- function(g) as.integer(g)  # 1, 2, 3
# eta = b0 + gb[g] + bx * x with gb[3] = 0 (the engine's coding).
lin <- function(g, x, b0, ga, gb, bx) b0 + c(ga, gb, 0)[gcode(g)] + bx * x
rx <- function(n, lo, hi, digits = 4) round(runif(n, lo, hi), digits)

# Tweedie (1 < p < 2) by its compound Poisson-gamma form.
rtweedie_cpg <- function(mu, phi, p) {
  lambda <- mu^(2 - p) / (phi * (2 - p)); a <- (2 - p) / (p - 1); s <- phi * (p - 1) * mu^(p - 1)
  N <- rpois(length(mu), lambda)
  ifelse(N == 0, 0, rgamma(length(mu), shape = pmax(N, 1) * a, scale = s))
}

# Each unit: the design of one fit (distribution, link, covariate and
# response columns, true values as the start of the search).
units <- list()
add_unit <- function(u) units[[length(units) + 1]] <<- u
sets <- list()

## Normal, 120 records, sd 0.6 (variance 0.36).
set.seed(9101)
n <- 120; g <- make_g(n); d <- data.frame(g = g)
d$x_identity <- rx(n, 1000, 3000, 2)                 # uncentred, wide
d$y_identity <- round(lin(g, d$x_identity, 5, 0.4, -0.3, 0.002) + rnorm(n, 0, 0.6), 5)
d$x_log <- rx(n, 0, 500, 2)                          # wide
d$y_log <- round(exp(lin(g, d$x_log, 0.5, 0.3, -0.2, 0.004)) + rnorm(n, 0, 0.6), 5)
d$x_power <- rx(n, 100, 200, 3)                      # uncentred; mu = sqrt(eta)
d$y_power <- round(sqrt(lin(g, d$x_power, -20, 2, -1.5, 0.25)) + rnorm(n, 0, 0.6), 5)
sets$normal <- d
for (lk in c("identity", "log", "power"))
  add_unit(list(dist = "normal", link = lk, par = if (lk == "power") 2 else NA, set = "normal",
                scales = c("mle", "deviance", "pearson", "fixed"), fixed = 0.5))

## Binomial, events/trials, 200 records, 5..20 trials.
set.seed(9102)
n <- 200; g <- make_g(n); d <- data.frame(g = g, n = sample(5:20, n, replace = TRUE))
bin_spec <- list(
  logit = list(lo = -3, hi = 3, b = c(0.2, 0.6, -0.5, 2.5)),          # steep: p from 5e-4 to 0.9995
  probit = list(lo = 50, hi = 150, b = c(-5, 0.4, -0.3, 0.05)),        # uncentred
  cloglog = list(lo = 0, hi = 1000, b = c(-3, 0.5, -0.4, 0.004)),      # wide
  nloglog = list(lo = -2, hi = 2, b = c(0.3, 0.5, -0.4, 1.2)),
  logc = list(lo = -2, hi = 2, b = c(-1.3, 0.25, -0.2, 0.45)),         # mu = 1 - exp(eta), eta < 0
  identity = list(lo = -2, hi = 2, b = c(0.45, 0.08, -0.06, 0.12)),
  log = list(lo = -2, hi = 2, b = c(-1.5, 0.2, -0.2, 0.4)),
  power = list(lo = -2, hi = 2, b = c(0.4, 0.05, -0.05, 0.15), par = 2), # mu = sqrt(eta)
  oddspower = list(lo = -1.5, hi = 1.5, b = c(0.2, 0.3, -0.3, 0.8), par = 0.5))
for (lk in names(bin_spec)) {
  s <- bin_spec[[lk]]; par <- if (is.null(s$par)) NA else s$par
  x <- rx(n, s$lo, s$hi); mu <- inv_link(lk, par)$inv(lin(g, x, s$b[1], s$b[2], s$b[3], s$b[4]))
  stopifnot(all(mu > 0 & mu < 1))
  d[[paste0("x_", lk)]] <- x; d[[paste0("y_", lk)]] <- rbinom(n, d$n, mu)
  add_unit(list(dist = "binomial", link = lk, par = par, set = "binomial", trials = "n",
                scales = c("fixed", "deviance", "pearson")))
}
sets$binomial <- d

## Binomial, binary response (0/1, event 1), 300 records.
set.seed(9103)
n <- 300; g <- make_g(n); d <- data.frame(g = g)
bin1_spec <- list(
  logit = list(lo = 1000, hi = 2000, b = c(-6, 0.5, -0.4, 0.004)),     # uncentred, wide
  probit = list(lo = -2, hi = 2, b = c(0.1, 0.3, -0.4, 0.9)),
  cloglog = list(lo = -2, hi = 2, b = c(-0.5, 0.4, -0.3, 1.2)))        # steep
for (lk in names(bin1_spec)) {
  s <- bin1_spec[[lk]]
  x <- rx(n, s$lo, s$hi); mu <- inv_link(lk)$inv(lin(g, x, s$b[1], s$b[2], s$b[3], s$b[4]))
  d[[paste0("x_", lk)]] <- x; d[[paste0("y_", lk)]] <- rbinom(n, 1, mu)
  add_unit(list(dist = "binomial", link = lk, par = NA, set = "binary", name = paste0("binary_", lk),
                scales = c("fixed", "deviance", "pearson")))
}
sets$binary <- d

## Gamma, 150 records, shape 4 (scale 0.25).
set.seed(9104)
n <- 150; g <- make_g(n); d <- data.frame(g = g)
gam_spec <- list(
  identity = list(lo = 1000, hi = 1100, b = c(-95, 1, -0.8, 0.1)),     # uncentred
  log = list(lo = 0, hi = 2000, b = c(0.5, 0.3, -0.3, 0.0015)),        # wide
  power = list(lo = 0, hi = 2, b = c(0.2, 0.05, -0.05, 0.1), par = -1),  # canonical
  power05 = list(lo = 0, hi = 4, b = c(1, 0.2, -0.2, 0.5), par = 0.5, link = "power"))
for (nm in names(gam_spec)) {
  s <- gam_spec[[nm]]; lk <- if (is.null(s$link)) nm else s$link; par <- if (is.null(s$par)) NA else s$par
  x <- rx(n, s$lo, s$hi); mu <- inv_link(lk, par)$inv(lin(g, x, s$b[1], s$b[2], s$b[3], s$b[4]))
  stopifnot(all(mu > 0))
  d[[paste0("x_", nm)]] <- x; d[[paste0("y_", nm)]] <- signif(rgamma(n, shape = 4, rate = 4 / mu), 7)
  add_unit(list(dist = "gamma", link = lk, par = par, set = "gamma", col = nm,
                scales = c("mle", "deviance", "pearson", "fixed"), fixed = 0.3))
}
sets$gamma <- d

## Inverse Gaussian, 150 records, dispersion 0.02.
set.seed(9105)
n <- 150; g <- make_g(n); d <- data.frame(g = g)
ig_spec <- list(
  identity = list(lo = 0, hi = 6, b = c(2, 0.3, -0.3, 0.5)),
  log = list(lo = 0, hi = 800, b = c(0.3, 0.2, -0.2, 0.002)),          # wide
  power = list(lo = -2, hi = 2, b = c(0.3, 0.05, -0.05, 0.1), par = -2),  # canonical
  powerm1 = list(lo = -3, hi = 3, b = c(0.4, 0.05, -0.05, 0.05), par = -1, link = "power"))
for (nm in names(ig_spec)) {
  s <- ig_spec[[nm]]; lk <- if (is.null(s$link)) nm else s$link; par <- if (is.null(s$par)) NA else s$par
  x <- rx(n, s$lo, s$hi); mu <- inv_link(lk, par)$inv(lin(g, x, s$b[1], s$b[2], s$b[3], s$b[4]))
  stopifnot(all(mu > 0))
  d[[paste0("x_", nm)]] <- x; d[[paste0("y_", nm)]] <- signif(statmod::rinvgauss(n, mean = mu, dispersion = 0.02), 7)
  add_unit(list(dist = "invgauss", link = lk, par = par, set = "invgauss", col = nm,
                scales = c("mle", "deviance", "pearson", "fixed"), fixed = 0.03))
}
sets$invgauss <- d

## Negative binomial, 200 records, k = 0.5.
set.seed(9106)
n <- 200; g <- make_g(n); d <- data.frame(g = g)
K_TRUE <- 0.5
nb_spec <- list(
  log = list(lo = 500, hi = 600, b = c(-9, 0.4, -0.3, 0.02)),          # uncentred
  identity = list(lo = 0, hi = 4, b = c(3, 1, -0.8, 1.5)),
  power = list(lo = -2, hi = 2, b = c(1.5, 0.2, -0.2, 0.3), par = 0.5),
  negbin = list(lo = -2, hi = 2, b = c(-0.6, 0.1, -0.1, 0.2), par = K_TRUE))
for (lk in names(nb_spec)) {
  s <- nb_spec[[lk]]; par <- if (is.null(s$par)) NA else s$par
  x <- rx(n, s$lo, s$hi); mu <- inv_link(lk, par)$inv(lin(g, x, s$b[1], s$b[2], s$b[3], s$b[4]))
  stopifnot(all(mu > 0))
  d[[paste0("x_", lk)]] <- x; d[[paste0("y_", lk)]] <- rnbinom(n, size = 1 / K_TRUE, mu = mu)
  add_unit(list(dist = "negbin", link = lk, par = par, set = "negbin", k = K_TRUE,
                scales = c("fixed", "deviance", "pearson")))
  add_unit(list(dist = "negbin", link = lk, par = par, set = "negbin", k = "MLE",
                scales = if (lk %in% c("log", "negbin")) c("fixed", "pearson", "deviance") else "fixed"))
}
sets$negbin <- d

## Poisson, 150 records.
set.seed(9107)
n <- 150; g <- make_g(n); d <- data.frame(g = g)
poi_spec <- list(
  log = list(lo = 0, hi = 3000, b = c(0.2, 0.4, -0.3, 0.0012)),        # wide, mu up to ~45
  identity = list(lo = 0, hi = 5, b = c(4, 1, -0.5, 2)),
  power = list(lo = 1000, hi = 1500, b = c(-1, 0.3, -0.3, 0.003), par = 0.5))  # uncentred
for (lk in names(poi_spec)) {
  s <- poi_spec[[lk]]; par <- if (is.null(s$par)) NA else s$par
  x <- rx(n, s$lo, s$hi); mu <- inv_link(lk, par)$inv(lin(g, x, s$b[1], s$b[2], s$b[3], s$b[4]))
  stopifnot(all(mu > 0))
  d[[paste0("x_", lk)]] <- x; d[[paste0("y_", lk)]] <- rpois(n, mu)
  add_unit(list(dist = "poisson", link = lk, par = par, set = "poisson", scales = c("fixed", "deviance", "pearson")))
}
sets$poisson <- d

## Tweedie, power 1.5, dispersion 1, 200 records (about a fifth zeros).
set.seed(9108)
n <- 200; g <- make_g(n); d <- data.frame(g = g)
P_TW <- 1.5
tw_spec <- list(
  log = list(lo = 0, hi = 400, b = c(0.3, 0.3, -0.3, 0.003)),          # wide
  identity = list(lo = 10, hi = 70, b = c(1, 0.3, -0.3, 0.05)),        # uncentred
  power = list(lo = -2, hi = 2, b = c(0.7, 0.05, -0.05, 0.1), par = 1 - P_TW),  # canonical
  power05 = list(lo = -2, hi = 2, b = c(1.5, 0.1, -0.1, 0.2), par = 0.5, link = "power"))
for (nm in names(tw_spec)) {
  s <- tw_spec[[nm]]; lk <- if (is.null(s$link)) nm else s$link; par <- if (is.null(s$par)) NA else s$par
  x <- rx(n, s$lo, s$hi); mu <- inv_link(lk, par)$inv(lin(g, x, s$b[1], s$b[2], s$b[3], s$b[4]))
  stopifnot(all(mu > 0))
  d[[paste0("x_", nm)]] <- x; d[[paste0("y_", nm)]] <- signif(rtweedie_cpg(mu, 1, P_TW), 7)
  add_unit(list(dist = "tweedie", link = lk, par = par, set = "tweedie", col = nm, p = P_TW,
                scales = c("mle", "deviance", "pearson", "fixed"), fixed = 1.5))
}
sets$tweedie <- d

## Ordinal multinomial, 4 categories, 250 records.
set.seed(9109)
n <- 250; g <- make_g(n); d <- data.frame(g = g)
ord_spec <- list(
  logit = list(lo = -2, hi = 2, th = c(-1, 0.3, 1.5), b = c(0.5, -0.3, 0.8)),
  probit = list(lo = 100, hi = 110, th = c(30.9, 31.7, 32.4), b = c(0.3, -0.2, 0.3)),  # uncentred
  cloglog = list(lo = -2, hi = 2, th = c(-1, 0, 0.8), b = c(0.4, -0.3, 1.2)),          # steep
  nloglog = list(lo = 0, hi = 1000, th = c(1, 2.2, 3.2), b = c(0.4, -0.3, 0.004)),     # wide
  cauchit = list(lo = -2, hi = 2, th = c(-1.5, 0, 1.5), b = c(0.6, -0.4, 1)))
for (lk in names(ord_spec)) {
  s <- ord_spec[[lk]]; F <- inv_link(lk)$inv
  x <- rx(n, s$lo, s$hi); sx <- lin(g, x, 0, s$b[1], s$b[2], s$b[3])
  cum <- cbind(sapply(s$th, function(t) F(t - sx)), 1)
  u <- runif(n)
  y <- apply(cbind(u, cum), 1, function(r) which(r[1] <= r[-1])[1]) - 1L
  stopifnot(all(tabulate(y + 1, 4) >= 15))
  d[[paste0("x_", lk)]] <- x; d[[paste0("y_", lk)]] <- y
  add_unit(list(dist = "ordinal", link = lk, par = NA, set = "ordinal", start_th = s$th,
                scales = c("fixed", "deviance", "pearson")))
}
sets$ordinal <- d

# ---------------------------------------------------------------------------
# Log-likelihood of a unit at (beta, phi, k), for the non-redundant columns X
# (intercept, g=a, g=b, x) or, for the ordinal, thresholds then (g=a, g=b, x).
family_ll <- function(u, y, a, mu, phi, k, eta, lk) {
  if (any(!is.finite(mu))) return(-Inf)
  v <- switch(u$dist,
    normal = dnorm(y, mu, sqrt(phi), log = TRUE),
    binomial = if (any(mu < 0 | mu > 1)) -Inf else {
      r <- round(y * a)
      (lchoose(a, r) + ifelse(r > 0, r * lk$logmu(eta), 0) + ifelse(r < a, (a - r) * lk$log1m(eta), 0)) / phi
    },
    poisson = if (any(mu <= 0)) -Inf else dpois(y, mu, log = TRUE) / phi,
    gamma = if (any(mu <= 0)) -Inf else dgamma(y, shape = 1 / phi, rate = 1 / (phi * mu), log = TRUE),
    invgauss = if (any(mu <= 0)) -Inf else statmod::dinvgauss(y, mean = mu, dispersion = phi, log = TRUE),
    negbin = if (any(mu <= 0)) -Inf else dnbinom(y, size = 1 / k, mu = mu, log = TRUE) / phi,
    tweedie = if (any(mu <= 0)) -Inf else dtweedie_cpg(y, mu, phi, u[["p"]]))
  sum(v)
}

ordinal_probs <- function(lk, X, th, b) {
  F <- inv_link(lk)$inv
  s <- drop(X %*% b)
  G <- cbind(0, sapply(th, function(t) F(t - s)), 1)
  G[, -1, drop = FALSE] - G[, -ncol(G), drop = FALSE]
}

# Variance functions for the analytic information (binomial: y a proportion).
variance_of <- function(u, k) make_variance(u$dist, k, if (is.null(u[["p"]])) NA else u[["p"]])

# Analytic observed information of beta at fixed phi and k:
#   d l/d eta = a (y - mu) mu'/(phi V),
#   -d2 l/d eta2 = a/phi [mu'^2/V - (y - mu)(mu''/V - mu'^2 V'/V^2)].
analytic_info <- function(u, X, y, a, eta, phi, k, lk) {
  mu <- lk$inv(eta); m1 <- lk$d1(eta); m2 <- lk$d2(eta); vf <- variance_of(u, k)
  V <- vf$V(mu); dV <- vf$dV(mu)
  w <- a / phi * (m1^2 / V - (y - mu) * (m2 / V - m1^2 * dV / V^2))
  list(info = crossprod(X * w, X), score = colSums(X * (a * (y - mu) * m1 / (phi * V))))
}

deviance_pearson <- function(u, y, a, mu, k, probs = NULL, yc = NULL) {
  if (u$dist == "ordinal") {
    P <- probs; obs <- P[cbind(seq_along(yc), yc + 1)]
    O <- matrix(0, nrow(P), ncol(P)); O[cbind(seq_along(yc), yc + 1)] <- 1
    return(list(deviance = -2 * sum(log(obs)), pearson = sum((O - P)^2 / P)))
  }
  vf <- variance_of(u, k)
  list(deviance = sum(a * unit_deviance(u$dist, y, mu, k, if (is.null(u[["p"]])) NA else u[["p"]])),
       pearson = sum(a * (y - mu)^2 / vf$V(mu)))
}

# numDeriv's gradient and Hessian (Richardson extrapolation) taken in units
# of each parameter's conditional standard error 1/sqrt(-H_jj): f is read as
# a function of t with theta = theta0 + s (t - 1) at t = 1, so that every
# first step changes the log-likelihood by about the same small amount
# whatever the parameter's size (numDeriv's steps are relative to the value,
# which fails for a value near 0 and leaves the domain of a steep link).
# s comes from a first Hessian with small relative steps.
nd_scales <- function(f, theta) {
  H <- numDeriv::hessian(f, theta, method.args = list(eps = 1e-4, d = 0.005, zero.tol = 1e-8, r = 4, v = 2))
  1 / sqrt(-diag(H))
}
nd_grad <- function(f, theta, s = nd_scales(f, theta)) {
  numDeriv::grad(function(t) f(theta + s * (t - 1)), rep(1, length(theta))) / s
}
nd_hessian <- function(f, theta, s = nd_scales(f, theta)) {
  numDeriv::hessian(function(t) f(theta + s * (t - 1)), rep(1, length(theta))) / outer(s, s)
}

# Newton polish: theta <- theta - H^-1 g until the step is below 1e-9 of
# the standard errors.
polish <- function(f, theta) {
  for (it in 1:30) {
    s <- nd_scales(f, theta)
    gr <- nd_grad(f, theta, s); H <- nd_hessian(f, theta, s)
    step <- -solve(H, gr)
    theta <- theta + step
    if (max(abs(step) / sqrt(diag(solve(-H)))) < 1e-9) break
  }
  theta
}

fit_unit <- function(u) {
  d <- sets[[u$set]]; col <- if (is.null(u$col)) u$link else u$col
  xname <- paste0("x_", col); yname <- paste0("y_", col)
  x <- d[[xname]]; g <- d$g; n <- nrow(d)
  xm <- mean(x); xs <- sd(x)
  ordinal <- u$dist == "ordinal"
  X <- if (ordinal) cbind(ga = as.numeric(g == "a"), gb = as.numeric(g == "b"), x = x)
       else cbind(int = 1, ga = as.numeric(g == "a"), gb = as.numeric(g == "b"), x = x)
  # standardized design: x -> (x - m)/s, theta_std = A theta
  Xs <- X; Xs[, "x"] <- (x - xm) / xs
  nb <- ncol(X)
  a <- if (is.null(u$trials)) rep(1, n) else d[[u$trials]]
  y <- if (ordinal) d[[yname]] else d[[yname]] / a
  anc <- if (u$dist %in% c("normal", "gamma", "invgauss", "tweedie")) "scale"
         else if (identical(u[["k"]], "MLE")) "k" else "none"
  kfix <- if (u$dist == "negbin" && !identical(u[["k"]], "MLE")) u[["k"]] else NA
  J <- if (ordinal) 4 else NA
  nth <- if (ordinal) J - 1 else 0
  link_for <- function(k) inv_link(u$link, if (u$link == "negbin") k else u$par)

  # log-likelihood at phi (scale methods other than ML) over theta = (th,
  # beta [, log anc]); `design` is X or Xs.
  ll_theta <- function(theta, design, phi = 1) {
    if (ordinal) {
      th <- theta[1:nth]; b <- theta[nth + 1:nb]
      if (any(diff(th) <= 0)) return(-Inf)
      P <- ordinal_probs(u$link, design, th, b)
      obs <- P[cbind(seq_len(n), y + 1)]
      if (any(!(obs > 0))) return(-Inf)
      return(sum(log(obs)) / phi)
    }
    b <- theta[1:nb]
    k <- if (anc == "k") exp(theta[nb + 1]) else kfix
    ph <- if (anc == "scale") exp(theta[nb + 1]) else phi
    lk <- link_for(k); eta <- drop(design %*% b)
    family_ll(u, y, a, lk$inv(eta), ph, k, eta, lk)
  }
  # start: the true values in the standardized coding
  start_std <- if (ordinal) {
    s <- ord_spec[[u$link]]
    c(s$th - s$b[3] * xm, s$b[1], s$b[2], s$b[3] * xs)
  } else {
    s <- switch(u$set, normal = NULL, binomial = bin_spec[[u$link]], binary = bin1_spec[[u$link]],
                gamma = gam_spec[[col]], invgauss = ig_spec[[col]], negbin = nb_spec[[u$link]],
                poisson = poi_spec[[u$link]], tweedie = tw_spec[[col]])
    b <- if (is.null(s)) {
      lm_start <- switch(u$link, identity = coef(lm(y ~ 0 + Xs)), log = coef(lm(log(pmax(y, 0.1)) ~ 0 + Xs)),
                         power = coef(lm(y^2 ~ 0 + Xs)))
      unname(lm_start)
    } else c(s$b[1] + s$b[4] * xm, s$b[2], s$b[3], s$b[4] * xs)
    c(b, switch(anc, scale = log(switch(u$dist, normal = 0.36, gamma = 0.25, invgauss = 0.02, tweedie = 1)),
                k = log(K_TRUE), none = NULL))
  }
  o <- nlminb(start_std, function(t) { v <- -ll_theta(t, Xs); if (is.finite(v)) v else 1e100 },
              control = list(eval.max = 20000, iter.max = 5000, rel.tol = 1e-15, x.tol = 1e-12))
  # back to the original coding
  ts <- o$par; theta <- ts
  ix <- nth + nb                                  # position of the covariate's coefficient
  theta[ix] <- ts[ix] / xs
  if (ordinal) theta[1:nth] <- ts[1:nth] + theta[ix] * xm
  else theta[1] <- ts[1] - theta[ix] * xm
  f <- function(t) ll_theta(t, X)
  theta <- polish(f, theta)

  # verification
  grad_num <- nd_grad(f, theta)
  H <- nd_hessian(f, theta)
  cov_full <- solve(-H)
  last_step <- max(abs(solve(H, grad_num)) / sqrt(diag(cov_full)))
  stopifnot(last_step < 1e-7)
  nbeta <- nth + nb
  bidx <- 1:nbeta
  info_rel <- NA; score_max <- NA
  if (!ordinal) {
    k <- if (anc == "k") exp(theta[nb + 1]) else kfix
    phi <- if (anc == "scale") exp(theta[nb + 1]) else 1
    ai <- analytic_info(u, X, y, a, drop(X %*% theta[1:nb]), phi, k, link_for(k))
    info_rel <- max(abs(ai$info - (-H[bidx, bidx]))) / max(abs(ai$info))
    score_max <- max(abs(ai$score) * sqrt(diag(cov_full))[bidx])
    if (!(info_rel < 1e-6)) stop("information check ", info_rel)
  }

  # R's own fitting routine on the same data, in units of the standard
  # errors: glm with the family and the link (links glm lacks are given to it
  # as link-glm objects), glm.nb for k by maximum likelihood, clm for the
  # cumulative links.
  r_est <- NULL
  resp <- if (is.null(u$trials)) d[[yname]] else cbind(d[[yname]], a - d[[yname]])
  Xg <- X
  start_glm <- theta[1:nb]
  try_glm <- function(fam) {
    gfit <- suppressWarnings(try(glm(resp ~ 0 + Xg, family = fam, start = start_glm,
                                     control = glm.control(epsilon = 1e-14, maxit = 500)), silent = TRUE))
    if (inherits(gfit, "try-error") || !gfit$converged) return(NULL)
    unname(coef(gfit))
  }
  if (ordinal) {
    lkc <- c(logit = "logit", probit = "probit", cloglog = "cloglog", nloglog = "loglog", cauchit = "cauchit")[[u$link]]
    cf <- try(clm(factor(y, ordered = TRUE) ~ ga + gb + x, data = data.frame(y = y, X), link = lkc,
                  start = theta, control = clm.control(gradTol = 1e-12, relTol = 1e-15, maxIter = 500)),
              silent = TRUE)
    if (!inherits(cf, "try-error")) r_est <- unname(c(cf$alpha, cf$beta))
  } else if (u$dist == "tweedie") {
    r_est <- try_glm(statmod::tweedie(var.power = u[["p"]], link.power = switch(u$link, identity = 1, log = 0, u$par)))
  } else if (anc == "k") {
    if (u$link != "negbin") {
      lnk <- if (u$link == "power") { stopifnot(u$par == 0.5); "sqrt" } else u$link
      nbf <- suppressWarnings(try(eval(bquote(MASS::glm.nb(resp ~ 0 + Xg, link = .(as.name(lnk)),
                                      init.theta = 1 / exp(theta[nb + 1]), start = start_glm,
                                      control = glm.control(epsilon = 1e-14, maxit = 500)))), silent = TRUE))
      if (!inherits(nbf, "try-error")) r_est <- c(unname(coef(nbf)), log(1 / nbf$theta))
    }
  } else {
    gl <- glm_link(u$link, if (u$link == "negbin") kfix else u$par)
    r_est <- try_glm(switch(u$dist, normal = gaussian(gl), binomial = binomial(gl), poisson = poisson(gl),
                            gamma = Gamma(gl), invgauss = inverse.gaussian(gl),
                            negbin = MASS::negative.binomial(theta = 1 / kfix, link = gl)))
  }
  r_vs_se <- if (is.null(r_est)) NA else {
    m <- min(length(r_est), length(theta))
    max(abs(r_est[1:m] - theta[1:m]) / sqrt(diag(cov_full))[1:m])
  }
  if (!is.na(r_vs_se) && !(r_vs_se < 1e-4)) stop("R routine differs: ", r_vs_se, " ", paste(r_est, collapse = " "), " vs ", paste(theta, collapse = " "))

  list(theta = theta, H = H, cov_full = cov_full, grad_num = grad_num, last_step = last_step,
       info_rel = info_rel, score_max = score_max, r_vs_se = r_vs_se, anc = anc, kfix = kfix,
       X = X, y = y, a = a, n = n, nth = nth, nb = nb, ll_theta = ll_theta, link_for = link_for,
       xname = xname, yname = yname, ordinal = ordinal)
}

# ---------------------------------------------------------------------------
# Cases: one per unit and scale method.
param_names <- function(xname, ordinal) {
  c(if (ordinal) sprintf("[y=%d]", 0:2) else "(Intercept)", "[g=a]", "[g=b]", "[g=c]", xname)
}

make_cases <- function(u, fit) {
  cases <- list()
  theta <- fit$theta; nth <- fit$nth; nb <- fit$nb; nbeta <- nth + nb; X <- fit$X
  kval <- if (fit$anc == "k") exp(theta[nb + 1]) else fit$kfix
  mu <- NULL; probs <- NULL
  if (fit$ordinal) {
    probs <- ordinal_probs(u$link, X, theta[1:nth], theta[nth + 1:nb])
  } else {
    mu <- fit$link_for(kval)$inv(drop(X %*% theta[1:nb]))
  }
  dp <- deviance_pearson(u, fit$y, fit$a, mu, kval, probs, fit$y)
  r <- nbeta
  Nrec <- if (fit$ordinal) fit$n * (4 - 1) else fit$n
  df <- Nrec - r - (fit$anc == "k")
  for (sc in u$scales) {
    base <- if (is.null(u$name)) paste(u$dist, if (is.null(u$col)) u$link else u$col, sep = "_") else u$name
    name <- paste(c(base, if (fit$anc == "k") "kml", sc), collapse = "_")
    phi <- switch(sc, mle = exp(theta[nb + 1]), fixed = if (is.null(u$fixed)) 1 else u$fixed,
                  deviance = dp$deviance / df, pearson = dp$pearson / df)
    # covariance: the numDeriv Hessian of the log-likelihood of the case
    # (ML scale or ML k: over the ancillary parameter too)
    if (sc == "mle" || fit$anc == "k") {
      th_case <- if (sc == "mle") theta else theta
      f <- function(t) fit$ll_theta(t, X, phi)
      H <- if (sc == "mle" && phi == exp(theta[nb + 1])) fit$H else nd_hessian(f, th_case)
      C <- solve(-H)
      h_anc <- H[nbeta + 1, nbeta + 1]
      anc_value <- exp(theta[nb + 1])
      anc_se <- anc_value * sqrt(-1 / h_anc)
    } else {
      bt <- theta[1:nbeta]
      f <- function(t) fit$ll_theta(t, X, phi)
      if (fit$anc == "scale") {
        # regression parameters only, at the case's scale
        f <- function(t) fit$ll_theta(c(t, log(phi)), X)
      }
      H <- nd_hessian(f, bt)
      C <- solve(-H)
      anc_se <- NA
    }
    se <- sqrt(diag(C))[1:nbeta]
    # log-likelihood at the case's scale
    ll <- if (fit$anc == "scale") fit$ll_theta(c(theta[1:nbeta], log(phi)), X)
          else fit$ll_theta(theta, X, phi)
    est <- c(theta[1:(nbeta - 1)], 0, theta[nbeta])
    ses <- c(se[1:(nbeta - 1)], NA, se[nbeta])
    pn <- param_names(fit$xname, fit$ordinal)
    params <- data.frame(name = pn, estimate = est, std_error = ses, redundant = pn == "[g=c]")
    factors <- list(g = list(codes = I(0:2), labels = I(G_LEVELS)))
    if (fit$ordinal) factors[[fit$yname]] <- list(codes = I(0:3), labels = I(as.character(0:3)))
    model <- list(
      distribution = switch(u$dist, ordinal = "ordinal multinomial", u$dist),
      link = if (fit$ordinal) ENGINE_CUMULATIVE[[u$link]] else ENGINE_LINK[[u$link]],
      link_parameter = if (u$link %in% c("power", "oddspower")) u$par else NULL,
      dependent = fit$yname, trials = u$trials, intercept = !fit$ordinal,
      effects = I(c("g", fit$xname)), factors = factors, covariates = I(fit$xname),
      scale = switch(sc, mle = "maximum likelihood", fixed = "fixed", deviance = "deviance", pearson = "pearson"),
      scale_value = if (sc == "fixed") phi else NULL,
      negative_binomial_k = if (u$dist == "negbin") list(value = kval, estimated = fit$anc == "k") else NULL,
      tweedie_power = u[["p"]])
    cases[[length(cases) + 1]] <- list(
      name = name, data = paste0("sweep_", u$set, ".csv"), model = model,
      parameters = params,
      scale = list(estimate = phi, std_error = if (sc == "mle") anc_se else 0),
      negative_binomial_k = if (u$dist == "negbin")
        list(estimate = kval, std_error = if (fit$anc == "k") anc_se else 0) else NULL,
      fit = list(deviance = dp$deviance, pearson_chisq = dp$pearson, df = df, log_likelihood = ll),
      checks = list(numerical_gradient_times_se_max = max(abs(fit$grad_num) * sqrt(diag(fit$cov_full))),
                    last_newton_step_over_se = fit$last_step,
                    information_analytic_vs_numerical_rel = fit$info_rel,
                    analytic_score_times_se_max = fit$score_max,
                    r_routine_vs_estimates_over_se = fit$r_vs_se))
  }
  cases
}

all_cases <- list()
for (u in units) {
  cat(u$dist, u$link, if (!is.null(u$col)) u$col, if (identical(u[["k"]], "MLE")) "k ML", "\n")
  fit <- fit_unit(u)
  all_cases <- c(all_cases, make_cases(u, fit))
}

for (nm in names(sets)) write_data_csv(sets[[nm]], paste0("sweep_", nm, ".csv"))
summ <- t(sapply(all_cases, function(cs) unlist(cs$checks)))
rownames(summ) <- sapply(all_cases, `[[`, "name")
print(signif(summ, 3))
write_fixture(list(
  versions = versions(c("stats", "MASS", "statmod", "ordinal", "numDeriv")),
  title = "Sweep over distributions, links and scale methods on simulated data",
  conventions = I(c(
    "Factor g: codes 0, 1, 2 for a, b, c; c is the reference category, so [g=c] is redundant.",
    "Estimates: the maximum of the log-likelihood written out with the inverse link coded directly (nlminb on centred and scaled covariates, then Newton steps with numDeriv's gradient and Hessian), not a GLM routine.",
    "Standard errors: inverse of the numDeriv Hessian of the log-likelihood at the case's scale (observed information). Scale or k by maximum likelihood: the Hessian over (beta, log scale) or (beta, log k), the beta block of its inverse; the ancillary standard error is value*sqrt(-1/h), h its own diagonal element. A fixed, deviance or Pearson scale and a fixed k have standard error 0.",
    "Scale by deviance or Pearson: D/df or X2/df with df = N - r (- 1 when k is estimated), N the records (ordinal: records x 3 thresholds), r the non-redundant parameters including thresholds.",
    "log_likelihood: the full log-likelihood at the case's scale: density at that scale for normal, gamma, inverse Gaussian and Tweedie; log-likelihood at scale 1 divided by the scale for binomial, Poisson, negative binomial and ordinal.",
    "Ordinal: P(y <= j) = F(theta_j - x'b), thresholds [y=0], [y=1], [y=2] first, no intercept; deviance and Pearson are over records (each record its own subpopulation; the covariates are distinct).")),
  cases = all_cases), "sweep.json")
