#!/usr/bin/env Rscript
# References for the robust (sandwich, HC0) covariance of the estimates of an
# ordinary model, CRITERIA COVB=ROBUST:
#   robust_poisson_log_insurance   Claims ~ District + logHolders (covariate)
#   robust_binomial_logit_esoph    events ncases of ntrials ~ agegp + alcgp
#   robust_gamma_log_cats          Hwt ~ Sex + Bwt, scale by maximum likelihood
#   robust_normal_identity_mtcars  mpg ~ cyl + am + wt, frequency weight f
#   robust_ordinal_logit_housing   Sat ~ Infl + Type + Cont, cumulative logit,
#                                  frequency weight Freq
#   robust_negbin_log_quine        Days ~ Eth + Sex + Age + Lrn, negative
#                                  binomial with k by maximum likelihood
#
# The robust covariance is Sigma = B M B over the non-redundant regression
# parameters (thresholds first for the ordinal model), with
#   B  korvel's model-based covariance: the inverse of the observed
#      information at the estimates (the default hybrid method ends with
#      Newton-Raphson steps; for the canonical links the observed and the
#      expected information coincide);
#   M  sum over records of f_i u_i u_i', u_i the score of one case of record
#      i (f_i its frequency weight: a record of frequency f is f independent
#      cases; an events/trials record is one case with all its trials).
# Neither B M B depends on the scale phi (B carries phi, M 1/phi^2), so both
# are formed with phi = 1. With the scale estimated, the (beta, log phi)
# cross terms of the information are the beta score, 0 at the estimates, so
# the beta block of the joint sandwich is this one.
#
# Independent checks (stored under `checks`): sandwich::vcovHC(type = "HC0")
# of R's glm (canonical links: equal to Sigma; gamma log: equal to the
# sandwich with the expected information as bread, which validates M), the
# frequency-weighted sums against the data expanded to one row per case, the
# scores against numerical derivatives (numDeriv) of each record's
# log-likelihood, and for the ordinal model sandwich's estfun() of MASS::polr.
# Run from the repository root: Rscript tools/reference/robust_covariance.R
this_file <- sub("^--file=", "", grep("^--file=", commandArgs(FALSE), value = TRUE))
source(file.path(dirname(this_file), "common.R"))
suppressPackageStartupMessages(library(sandwich))

ROBUST_CONVENTIONS <- c(
  "Factor columns of the CSV hold 0-based category codes (the last code is the reference category); parameters in korvel's overparameterised order, redundant ones with estimate 0 and null standard errors.",
  "robust_covariance: B M B over the non-redundant parameters, B the inverse of the observed information at the estimates (korvel's model-based covariance with phi = 1), M the sum over records of f u u' with u the score of one case of the record (f the frequency weight). Free of the scale phi.",
  "type3: Wald statistics b_E' S_EE^-1 b_E of each effect's non-redundant parameters under the robust covariance S (main-effects models with last-category reference coding, where this is the Type III hypothesis).")

read_ref_csv <- function(file, factors) {
  d <- read.csv(file.path(REF_OUT, file))
  for (v in factors) d[[v]] <- factor(d[[v]], levels = sort(unique(d[[v]])))
  d
}

code_labels <- function(d, vars) {
  res <- lapply(vars, function(v) list(codes = I(seq_along(levels(d[[v]])) - 1L), labels = I(levels(d[[v]]))))
  names(res) <- vars
  res
}

wald_type3 <- function(beta, S, effect, effect_names) {
  lapply(seq_along(effect_names), function(e) {
    E <- which(effect == e)
    chisq <- drop(crossprod(beta[E], solve(S[E, E, drop = FALSE], beta[E])))
    list(effect = effect_names[e], df = length(E), chisq = chisq,
         p = pchisq(chisq, length(E), lower.tail = FALSE))
  })
}

parameter_rows <- function(names, keep, beta, robust_cov) {
  rows <- list(); b <- 0
  for (j in seq_along(names)) {
    if (!keep[j]) {
      rows[[j]] <- list(name = names[j], estimate = 0, redundant = TRUE, robust_std_error = NA)
      next
    }
    b <- b + 1
    rows[[j]] <- list(name = names[j], estimate = beta[b], redundant = FALSE,
                      robust_std_error = sqrt(robust_cov[b, b]))
  }
  rows
}

rel_diff <- function(a, b) max(abs(a - b)) / max(abs(b))

# ---------------------------------------------------------------------------
# Generalized linear models (every distribution but the ordinal multinomial).
glm_robust <- function(s) {
  d <- s$data; n <- nrow(d)
  link <- make_link(s$link); vf <- make_variance(s$dist)
  D <- build_design(d, s$effects, TRUE)
  keep <- nonredundant(D$X)
  X <- D$X[, keep, drop = FALSE]; eff <- D$effect[keep]
  ev <- d[[s$dep]]
  trials <- if (is.null(s$trials)) rep(1, n) else d[[s$trials]]
  f <- if (is.null(s$freq)) rep(1, n) else d[[s$freq]]
  y <- ev / trials
  fam <- switch(s$dist, normal = gaussian(s$link), binomial = binomial(s$link), poisson = poisson(s$link),
                gamma = Gamma(s$link))
  resp <- if (is.null(s$trials)) ev else cbind(ev, trials - ev)
  g <- glm(resp ~ 0 + X, family = fam, weights = f, control = glm.control(epsilon = 1e-14, maxit = 200))
  b <- coef(g)
  # Newton-Raphson on the observed information to full precision.
  a <- f * trials
  for (it in 1:50) {
    eta <- drop(X %*% b); mu <- link$inv(eta)
    inf <- glm_info(X, y, mu, eta, a, 1, link, vf)
    step <- solve(inf$observed, inf$score)
    b <- b + step
    if (max(abs(step)) < 1e-14 * (1 + max(abs(b)))) break
  }
  eta <- drop(X %*% b); mu <- link$inv(eta)
  inf <- glm_info(X, y, mu, eta, a, 1, link, vf)
  B <- solve(inf$observed)
  # One case's score of record i: trials (y - mu)/(V g') x_i (phi = 1).
  c1 <- trials * (y - mu) / (vf$V(mu) * link$d1(mu, eta))
  U <- X * c1
  M <- crossprod(U * sqrt(f))
  S <- B %*% M %*% B

  checks <- list(score_at_estimates = max(abs(inf$score)))
  # R's HC0 sandwich of the glm at the same estimates (its bread is the
  # expected information).
  Bexp <- solve(inf$expected)
  if (is.null(s$freq)) {
    checks$vcovHC_vs_expected_bread_rel <- rel_diff(vcovHC(g, type = "HC0"), Bexp %*% M %*% Bexp)
  }
  # Frequency weights: the same sums from the data expanded to one row per case.
  if (!is.null(s$freq)) {
    idx <- rep(seq_len(n), f)
    ge <- glm(y[idx] ~ 0 + X[idx, , drop = FALSE], family = fam, control = glm.control(epsilon = 1e-14, maxit = 200))
    Me <- crossprod(X[idx, , drop = FALSE] * c1[idx])
    checks$expanded_meat_rel <- rel_diff(Me, M)
    checks$expanded_vcovHC_vs_expected_bread_rel <- rel_diff(vcovHC(ge, type = "HC0"), Bexp %*% M %*% Bexp)
  }
  if (s$canonical) checks$observed_equals_expected_rel <- rel_diff(inf$observed, inf$expected)
  # Scores against numerical derivatives of each record's log-likelihood in
  # beta (phi = 1 for the families with a scale: the score of beta scales by
  # 1/phi, which cancels).
  ll_rec <- function(bb) {
    m <- link$inv(drop(X %*% bb))
    switch(s$dist,
      poisson = dpois(y, m, log = TRUE),
      binomial = dbinom(ev, trials, m, log = TRUE),
      normal = dnorm(y, m, 1, log = TRUE),
      gamma = dgamma(y, shape = 1, rate = 1 / m, log = TRUE))
  }
  checks$scores_vs_numderiv_rel <- rel_diff(numDeriv::jacobian(ll_rec, b), U)
  for (v in names(checks)) if (grepl("_rel$", v)) stopifnot(checks[[v]] < 1e-6)

  factors <- names(d)[sapply(d, is.factor)]
  factors <- factors[factors %in% unlist(s$effects)]
  model <- list(distribution = s$dist, link = s$link, formula = s$formula_words, dependent = s$dep,
                trials = s$trials, frequency_weight = s$freq, intercept = TRUE,
                effects = I(sapply(s$effects, paste, collapse = "*")), factors = code_labels(d, factors),
                covariates = I(s$covariates), scale = s$scale, negative_binomial_k = NULL,
                canonical_link = s$canonical)
  write_fixture(list(
    versions = versions(c("stats", "sandwich", "numDeriv")),
    title = s$title, source = s$source, model = model, data = s$csv, criteria = "COVB=ROBUST",
    conventions = c(ROBUST_CONVENTIONS, s$conventions),
    parameters = parameter_rows(D$names, keep, b, S),
    robust_covariance = list(names = I(D$names[keep]), matrix = S),
    type3 = wald_type3(b, S, eff, D$effect_names),
    checks = checks), paste0(s$name, ".json"))
}

ins <- read_ref_csv("insurance.csv", c("District", "Group", "Age"))
glm_robust(list(
  name = "robust_poisson_log_insurance", csv = "insurance.csv", data = ins, dep = "Claims",
  effects = list("District", "logHolders"), covariates = "logHolders", dist = "poisson", link = "log",
  scale = "fixed at 1", canonical = TRUE,
  formula_words = "Claims on factor District and covariate logHolders, with intercept",
  title = "Poisson distribution, log link, factor and covariate, robust covariance",
  source = "MASS::Insurance (64 groups; insurance.csv)",
  conventions = c("Scale fixed at 1; logHolders is a covariate here, not an offset.")))

es <- read_ref_csv("esoph.csv", c("agegp", "alcgp", "tobgp"))
glm_robust(list(
  name = "robust_binomial_logit_esoph", csv = "esoph.csv", data = es, dep = "ncases", trials = "ntrials",
  effects = list("agegp", "alcgp"), covariates = character(), dist = "binomial", link = "logit",
  scale = "fixed at 1", canonical = TRUE,
  formula_words = "events ncases of trials ntrials on factors agegp, alcgp, with intercept",
  title = "Binomial events/trials, logit link, robust covariance",
  source = "datasets::esoph (88 groups; esoph.csv)",
  conventions = c("Each events/trials record is one case: its score is ntrials (y - mu)/(V g') x with y = ncases/ntrials, as R's estfun of the grouped binomial glm.")))

ca <- read_ref_csv("cats.csv", "Sex")
glm_robust(list(
  name = "robust_gamma_log_cats", csv = "cats.csv", data = ca, dep = "Hwt",
  effects = list("Sex", "Bwt"), covariates = "Bwt", dist = "gamma", link = "log",
  scale = "maximum likelihood", canonical = FALSE,
  formula_words = "Hwt on factor Sex and covariate Bwt, with intercept",
  title = "Gamma distribution, log link, scale by maximum likelihood, robust covariance",
  source = "MASS::cats (144 cats; cats.csv)",
  conventions = c("Non-canonical link: the bread is the observed information (R's vcovHC uses the expected one; checks.vcovHC_vs_expected_bread_rel compares R with the expected-information sandwich formed here).",
                  "The robust covariance does not depend on the scale: the same values hold with the scale by maximum likelihood, from the deviance or Pearson statistic, or fixed.")))

mt <- read_ref_csv("mtcars_weighted.csv", c("cyl", "am"))
glm_robust(list(
  name = "robust_normal_identity_mtcars", csv = "mtcars_weighted.csv", data = mt, dep = "mpg", freq = "f",
  effects = list("cyl", "am", "wt"), covariates = "wt", dist = "normal", link = "identity",
  scale = "maximum likelihood", canonical = TRUE,
  formula_words = "mpg on factors cyl, am and covariate wt, with intercept; frequency weight f",
  title = "Normal distribution, identity link, frequency weights, robust covariance",
  source = "datasets::mtcars (32 cars; mtcars_weighted.csv, f = 1 + (i mod 3))",
  conventions = c("A record of frequency f counts as f independent cases: M = sum f u u'. R's vcovHC of the glm fitted to the data expanded to one row per case gives the same matrix (checks.expanded_*); vcovHC of lm/glm with weights = f would instead sum f^2 u u'.")))

# ---------------------------------------------------------------------------
# Ordinal multinomial, cumulative logit: parameters (theta, beta) with
# P(Sat <= j) = F(theta_j - x'beta).
ho <- read_ref_csv("housing.csv", c("Sat", "Infl", "Type", "Cont"))
ordinal_robust <- function() {
  effects <- list("Infl", "Type", "Cont")
  D <- build_design(ho, effects, intercept = FALSE)
  keep <- nonredundant(cbind(1, D$X))[-1]
  X <- D$X[, keep, drop = FALSE]; eff <- D$effect[keep]
  J <- nlevels(ho$Sat); nth <- J - 1; y <- as.integer(ho$Sat); f <- ho$Freq; n <- nrow(ho)
  pol <- MASS::polr(Sat ~ X, data = transform(ho, Sat = factor(Sat, ordered = TRUE)), weights = Freq,
                    method = "logistic", Hess = TRUE, control = list(reltol = 1e-14, maxit = 1000))
  # Per-case log-likelihood of every record, and its analytic score.
  probs <- function(par) {
    s <- drop(X %*% par[-(1:nth)])
    G <- cbind(0, sapply(1:nth, function(j) plogis(par[j] - s)), 1)
    G[, -1, drop = FALSE] - G[, -(J + 1), drop = FALSE]
  }
  ll_rec <- function(par) log(probs(par)[cbind(seq_len(n), y)])
  scores <- function(par) {
    s <- drop(X %*% par[-(1:nth)])
    dens <- cbind(0, sapply(1:nth, function(j) dlogis(par[j] - s)), 0)
    pr <- probs(par)[cbind(seq_len(n), y)]
    U <- matrix(0, n, length(par))
    for (i in seq_len(n)) {
      r <- y[i]
      if (r <= nth) U[i, r] <- dens[i, r + 1] / pr[i]
      if (r >= 2) U[i, r - 1] <- -dens[i, r] / pr[i]
      U[i, -(1:nth)] <- -X[i, ] * (dens[i, r + 1] - dens[i, r]) / pr[i]
    }
    U
  }
  llk <- function(par) sum(f * ll_rec(par))
  # Estimates: polr's, then Newton steps on the analytic score with the
  # numerical information.
  par <- c(pol$zeta, coef(pol))
  for (it in 1:20) {
    g <- colSums(f * scores(par))
    H <- -numDeriv::hessian(llk, par)
    step <- solve(H, g)
    par <- par + step
    if (max(abs(step)) < 1e-13) break
  }
  U <- scores(par)
  H <- -numDeriv::hessian(llk, par)
  B <- solve(H)
  M <- crossprod(U * sqrt(f))
  S <- B %*% M %*% B
  # Checks: scores against numDeriv, and against sandwich's estfun of polr
  # (which multiplies each row by its weight f) at polr's own estimates.
  pp <- c(pol$zeta, coef(pol))
  ef <- estfun(pol)
  ef <- ef[, c(colnames(ef)[-(1:ncol(X))], colnames(ef)[1:ncol(X)])]
  checks <- list(
    score_at_estimates = max(abs(colSums(f * U))),
    scores_vs_numderiv_rel = rel_diff(numDeriv::jacobian(ll_rec, par), U),
    meat_vs_polr_estfun_rel = rel_diff(crossprod(ef / sqrt(f)), crossprod(scores(pp) * sqrt(f))),
    estimates_vs_polr_max_abs = max(abs(par - pp)))
  stopifnot(checks$scores_vs_numderiv_rel < 1e-6, checks$meat_vs_polr_estfun_rel < 1e-6)
  names_all <- c(sprintf("[Sat=%s]", levels(ho$Sat)[1:nth]), D$names)
  keep_all <- c(rep(TRUE, nth), keep)
  effect_all <- c(rep(0L, nth), D$effect)[keep_all]
  model <- list(distribution = "ordinal multinomial", link = "cumulative logit",
                formula = "Sat (codes 0 < 1 < 2) on factors Infl, Type, Cont; frequency weight Freq",
                dependent = "Sat", frequency_weight = "Freq", intercept = FALSE,
                effects = I(c("Infl", "Type", "Cont")), factors = code_labels(ho, c("Sat", "Infl", "Type", "Cont")),
                covariates = I(character()))
  write_fixture(list(
    versions = versions(c("MASS", "sandwich", "numDeriv")),
    title = "Ordinal multinomial, cumulative logit, frequency weights, robust covariance",
    source = "MASS::housing (72 rows, 1681 respondents; housing.csv)", model = model, data = "housing.csv",
    criteria = "COVB=ROBUST",
    conventions = c(ROBUST_CONVENTIONS,
      "Parameters: the thresholds of Sat (codes 0 and 1), then the effect columns; P(Sat <= j) = F(theta_j - x'beta). The score of one case with response r: d/dtheta_r = F'_r/pi_r, d/dtheta_{r-1} = -F'_{r-1}/pi_r, d/dbeta = -x (F'_r - F'_{r-1})/pi_r.",
      "B is the inverse of the numerical Hessian (numDeriv) of the log-likelihood at the estimates (the cumulative logit's observed information)."),
    parameters = parameter_rows(names_all, keep_all, par, S),
    robust_covariance = list(names = I(names_all[keep_all]), matrix = S),
    type3 = wald_type3(par, S, effect_all, c("Infl", "Type", "Cont")),
    checks = checks), "robust_ordinal_logit_housing.json")
}
ordinal_robust()

# ---------------------------------------------------------------------------
# Negative binomial, log link, k by maximum likelihood: k is estimated with
# beta, so the sandwich is formed jointly over (beta, log k) with both scores
# in M and the whole observed information as bread; its beta block is the
# robust covariance. (Under the observed information the beta-log k cross
# terms do not vanish, so this differs from the sandwich at fixed k, which
# `alternatives` gives.)
qu <- read_ref_csv("quine.csv", c("Eth", "Sex", "Age", "Lrn"))
negbin_robust <- function() {
  effects <- list("Eth", "Sex", "Age", "Lrn")
  D <- build_design(qu, effects, TRUE)
  keep <- nonredundant(D$X)
  X <- D$X[, keep, drop = FALSE]; eff <- D$effect[keep]; y <- qu$Days; q <- ncol(X)
  ll_rec <- function(par) dnbinom(y, size = exp(-par[q + 1]), mu = exp(drop(X %*% par[1:q])), log = TRUE)
  llk <- function(par) sum(ll_rec(par))
  nb <- MASS::glm.nb(y ~ 0 + X, control = glm.control(epsilon = 1e-12, maxit = 200))
  par <- c(coef(nb), -log(nb$theta))
  for (it in 1:20) {
    step <- solve(-numDeriv::hessian(llk, par), numDeriv::grad(llk, par))
    par <- par + step
    if (max(abs(step)) < 1e-12) break
  }
  U <- numDeriv::jacobian(ll_rec, par)
  H <- -numDeriv::hessian(llk, par)
  B <- solve(H)
  S <- (B %*% crossprod(U) %*% B)[1:q, 1:q]
  # At fixed k: the beta block of the information alone as bread.
  Bk <- solve(H[1:q, 1:q])
  fixed_k <- Bk %*% crossprod(U[, 1:q]) %*% Bk
  checks <- list(score_at_estimates = max(abs(colSums(U))),
                 k_vs_glm_nb_rel = abs(exp(par[q + 1]) * nb$theta - 1),
                 vcovHC_fixed_k_vs_expected_bread_rel = {
                   Bexp <- vcov(nb) ; rel_diff(vcovHC(nb, type = "HC0"), Bexp %*% crossprod(estfun(nb)) %*% Bexp)
                 })
  model <- list(distribution = "negbin", link = "log", formula = "Days on factors Eth, Sex, Age, Lrn, with intercept",
                dependent = "Days", intercept = TRUE, effects = I(c("Eth", "Sex", "Age", "Lrn")),
                factors = code_labels(qu, c("Eth", "Sex", "Age", "Lrn")), covariates = I(character()),
                scale = "fixed at 1", negative_binomial_k = list(value = exp(par[q + 1]), estimated = TRUE),
                canonical_link = FALSE)
  write_fixture(list(
    versions = versions(c("MASS", "sandwich", "numDeriv")),
    title = "Negative binomial, log link, k by maximum likelihood, robust covariance",
    source = "MASS::quine (146 children; quine.csv)", model = model, data = "quine.csv", criteria = "COVB=ROBUST",
    conventions = c(ROBUST_CONVENTIONS,
      "k is estimated jointly: Sigma is the beta block of B M B over (beta, log k), B the inverse of the observed information over (beta, log k) and M = sum u u' with u the record's scores in beta and log k (numDeriv::jacobian of each record's log-likelihood); B by numDeriv::hessian.",
      "The standard error of k itself stays the model-based one."),
    parameters = parameter_rows(D$names, keep, par[1:q], S),
    robust_covariance = list(names = I(D$names[keep]), matrix = S),
    type3 = wald_type3(par[1:q], S, eff, D$effect_names),
    alternatives = list(fixed_k_robust_std_error = sqrt(diag(fixed_k))),
    checks = checks), "robust_negbin_log_quine.json")
}
negbin_robust()
