#!/usr/bin/env Rscript
# Casewise scores (the SAVE variables) of fitted models, from R's own
# functions where they follow korvel's conventions and converted where they
# do not. One fixture scores_<name>.json per model, one value per case of its
# data file (in file order):
#   scores_poisson_offset_insurance  Poisson, log link, offset, scale fixed at 1
#   scores_logit_birthwt             binomial 0/1 dependent, logit (event low = 1)
#   scores_logit_esoph               binomial events/trials, logit
#   scores_gamma_pearson_cats        gamma, inverse link, Pearson scale, scale
#                                    weight and frequency weight
#   scores_normal_ml_mtcars          normal, identity, maximum-likelihood scale,
#                                    frequency weight
#   scores_negbin_mle_quine          negative binomial, log link, k by maximum
#                                    likelihood
#   scores_poisson_deviance_aliased  Poisson, log link, deviance scale, with a
#                                    redundant (aliased) parameter
#   scores_ordinal_logit_housing     ordinal multinomial, cumulative logit,
#                                    frequency weights (ordinal::clm, MASS::polr)
# Run from the repository root: Rscript tools/reference/glm_scores.R
this_file <- sub("^--file=", "", grep("^--file=", commandArgs(FALSE), value = TRUE))
source(file.path(dirname(this_file), "common.R"))
suppressPackageStartupMessages(library(ordinal))

Z <- qnorm(0.975)

SCORE_CONVENTIONS <- c(
  "One value per case of the data file, in file order; null where korvel leaves the value missing.",
  "xb = x'b + offset, xb_se = sqrt(x' C x) with C korvel's covariance of the estimates: the inverse of the observed information at the estimates (equal to the expected one for canonical links) times the scale for a scale from the deviance or Pearson chi-square; over (beta, log k) inverted whole when k is estimated. For canonical links this is predict(type = \"link\", se.fit = TRUE, dispersion = scale).",
  "mean = g^-1(xb), times the trials for events/trials; lower, upper = g^-1(xb -/+ z se) (z = qnorm(0.975)), ends in increasing order, times the trials.",
  "residual = y - mean (events - trials x probability for events/trials: residuals(type = \"response\") times the trials); pearson, deviance = residuals(type = \"pearson\"/\"deviance\") with the scale weight as prior weight.",
  "leverage h = w x' C x with w = omega / (scale V(mu) g'(mu)^2): hatvalues() for canonical links; for a non-canonical link C comes from the observed information, so h is computed from that formula (checks give the difference to hatvalues()).",
  "std_pearson = pearson / sqrt(scale (1 - h)), std_deviance = deviance / sqrt(scale (1 - h)): rstandard(type = ...) rescaled from summary()$dispersion to korvel's scale.",
  "likelihood = sign(y - mu) sqrt(h std_pearson^2 + (1 - h) std_deviance^2) = sign sqrt(d^2 + h r_P^2/(1 - h)) / sqrt(scale). R's rstudent() for a GLM is sign sqrt(d^2 + h r_P^2/(1 - h)) divided by the leave-one-out sigma (not for binomial and Poisson); the fixture multiplies that sigma back and divides by sqrt(scale).",
  "cook = std_pearson^2 h / ((1 - h) p), p the non-redundant parameters: cooks.distance(dispersion = scale).",
  "Frequency weights count copies of a case: R fits the data with each case repeated that many times, and a case's scores are those of its copies (all equal); the frequency weight does not enter a casewise formula.",
  "predicted_category (binomial 0/1): the code of low = 1 when the predicted probability of low = 1 is at least 0.5, else the code of low = 0; korvel's dependent reference category is code 0 (REFERENCE = FIRST)."
)

# Reads a data file of tests/data/reference back with the factors (codes and
# labels) of the whole-fit fixture that was computed from it.
read_reference <- function(file, fixture) {
  d <- read.csv(file.path(REF_OUT, file))
  factors <- jsonlite::fromJSON(file.path(REF_OUT, paste0(fixture, ".json")))$model$factors
  for (v in names(factors)) {
    labels <- factors[[v]]$labels
    d[[v]] <- factor(labels[d[[v]] + 1], levels = labels)
  }
  d
}

json_num <- function(x) I(ifelse(is.finite(x), x, NA))

# Scores of one ordinary model. Fields of s: name, title, csv, data (factors as
# R factors), dep, trials, offset, freq, sweight (column names or NULL),
# effects, dist, link, scale ("fixed", "ml", "pearson", "deviance"), k ("MLE"
# for the negative binomial), notes.
scores_glm <- function(s) {
  d0 <- s$data
  f0 <- if (is.null(s$freq)) rep(1, nrow(d0)) else d0[[s$freq]]
  copies <- rep(seq_len(nrow(d0)), f0)
  d <- d0[copies, , drop = FALSE]
  n <- nrow(d)
  link <- make_link(s$link)
  D <- build_design(d, s$effects, TRUE)
  keep <- nonredundant(D$X)
  X <- D$X[, keep, drop = FALSE]
  ev <- d[[s$dep]]
  a <- if (is.null(s$trials)) rep(1, n) else d[[s$trials]]
  y <- ev / a
  omega <- if (is.null(s$sweight)) rep(1, n) else d[[s$sweight]]
  off <- if (is.null(s$offset)) rep(0, n) else d[[s$offset]]
  resp <- if (is.null(s$trials)) ev else cbind(ev, a - ev)
  family_of <- function(k) switch(s$dist, normal = gaussian(s$link), binomial = binomial(s$link),
    poisson = poisson(s$link), gamma = Gamma(s$link),
    negbin = MASS::negative.binomial(theta = 1 / k, link = s$link))
  ctl <- glm.control(epsilon = 1e-15, maxit = 500)
  # glm's iterations stop on the deviance, which is flat to rounding while
  # beta still moves by about 1e-8 for a non-canonical link: Newton steps on
  # the observed information polish beta, and one more glm iteration from
  # the polished values gives the fit object at them.
  fit_at <- function(k) {
    g <- suppressWarnings(glm(resp ~ 0 + X, family = family_of(k), weights = omega, offset = off, control = ctl))
    b <- coef(g)
    for (it in 1:50) {
      e <- drop(X %*% b) + off
      step <- with(glm_info(X, y, link$inv(e), e, weights(g, "prior"), 1, link, make_variance(s$dist, k)),
                   solve(observed, score))
      b <- b + step
      if (max(abs(step)) < 1e-15 * (1 + max(abs(b)))) break
    }
    suppressWarnings(glm(resp ~ 0 + X, family = family_of(k), weights = omega, offset = off, start = b,
                         control = glm.control(epsilon = 1e-15, maxit = 1)))
  }
  k <- NA
  if (s$dist == "negbin") {
    # k: alternate the fit of beta at fixed k with the root of the k score
    # at fixed means until log k settles.
    nb <- suppressWarnings(glm.nb(ev ~ 0 + X + offset(off), link = log, control = ctl))
    lk <- log(1 / nb$theta)
    for (it in 1:200) {
      g <- fit_at(exp(lk))
      lk_new <- uniroot(function(t) sum(dnbinom_dlogk(y, fitted(g), exp(t))), lk + c(-1, 1), tol = 1e-15,
                        extendInt = "yes")$root
      done <- abs(lk_new - lk) < 1e-14
      lk <- lk_new
      if (done) break
    }
    k <- exp(lk)
  }
  g <- fit_at(k)
  stopifnot(!any(is.na(coef(g))))
  mu <- fitted(g); eta <- predict(g, type = "link")
  vf <- make_variance(s$dist, k)
  p <- ncol(X)
  prior <- weights(g, "prior")
  pearson_chisq <- sum(prior * (y - mu)^2 / vf$V(mu))
  phi <- switch(s$scale, fixed = 1, ml = sum(omega * (y - mu)^2) / n,
                pearson = pearson_chisq / (n - p), deviance = deviance(g) / (n - p))

  # korvel's covariance: the observed information at phi = 1 (canonical
  # links: the expected one), inverted and times the scale; with k estimated
  # the (beta, log k) information inverted whole.
  inf <- glm_info(X, y, mu, eta, prior, 1, link, vf)
  canonical <- (s$dist == "normal" && s$link == "identity") || (s$dist == "binomial" && s$link == "logit") ||
    (s$dist == "poisson" && s$link == "log") || (s$dist == "gamma" && s$link == "inverse")
  if (s$dist == "negbin") {
    r <- y - mu
    cross <- colSums(X * (k * r * mu^2 / (vf$V(mu)^2 * link$d1(mu, eta))))
    h_anc <- numDeriv::hessian(function(t) loglik_full("negbin", y, mu, 1, a, exp(t)), log(k))[1, 1]
    C <- solve(rbind(cbind(inf$observed, cross), c(cross, -h_anc)))[1:p, 1:p]
  } else {
    C <- phi * solve(inf$observed)
  }
  C <- (C + t(C)) / 2
  xcx <- rowSums((X %*% C) * X)
  se <- sqrt(xcx)
  pr <- predict(g, type = "link", se.fit = TRUE, dispersion = phi)
  w <- prior / (phi * vf$V(mu) * link$d1(mu, eta)^2)
  h_formula <- w * xcx
  h <- if (canonical) hatvalues(g) else h_formula
  infl <- influence(g, do.coef = FALSE)
  disp_r <- summary(g)$dispersion
  rp <- residuals(g, "pearson"); rd <- residuals(g, "deviance")
  sfac <- 1 / sqrt(phi * (1 - h))
  sigma_back <- if (family(g)$family %in% c("binomial", "poisson")) 1 else infl$sigma
  if (canonical) {
    std_p <- rstandard(g, type = "pearson") * sqrt(disp_r / phi)
    std_d <- rstandard(g, type = "deviance") * sqrt(disp_r / phi)
    lik <- rstudent(g) * sigma_back / sqrt(phi)
    cook <- cooks.distance(g, dispersion = phi)
  } else {
    std_p <- rp * sfac
    std_d <- rd * sfac
    lik <- sign(rd) * sqrt(rd^2 + h * rp^2 / (1 - h)) / sqrt(phi)
    cook <- std_p^2 * h / ((1 - h) * p)
  }
  mean <- mu * a
  lo <- link$inv(eta - Z * se) * a; hi <- link$inv(eta + Z * se) * a
  cases <- data.frame(xb = eta, xb_se = if (canonical) pr$se.fit else se, mean = mean,
                      lower = pmin(lo, hi), upper = pmax(lo, hi), leverage = h,
                      residual = residuals(g, "response") * a, pearson = rp, deviance = rd,
                      std_pearson = std_p, std_deviance = std_d, likelihood = lik, cook = cook)
  if (s$dist == "binomial" && is.null(s$trials)) cases$predicted_category <- ifelse(mu >= 0.5, 1, 0)
  # One row per case of the data file; its copies agree.
  first <- match(seq_len(nrow(d0)), copies)
  spread <- max(sapply(cases, function(v) max(abs(v - v[first][copies]))))
  cases <- cases[first, , drop = FALSE]

  checks <- list(
    max_abs_score = max(abs(inf$score)),
    copies_of_a_case_max_abs_diff = spread,
    formula_leverage_vs_hatvalues_max_abs_diff = max(abs(h_formula - hatvalues(g))),
    xb_se_formula_vs_predict_max_rel_diff = max(abs(se - pr$se.fit) / pr$se.fit),
    pearson_residual_formula_max_abs_diff = max(abs(rp - (y - mu) * sqrt(prior / vf$V(mu)))),
    std_pearson_formula_vs_rstandard_max_abs_diff =
      max(abs(rp * sfac - rstandard(g, type = "pearson") * sqrt(disp_r / phi))),
    cook_formula_vs_cooks_distance_max_abs_diff =
      max(abs((rp * sfac)^2 * h / ((1 - h) * p) - cooks.distance(g, dispersion = phi))),
    likelihood_formula_vs_rstudent_max_abs_diff =
      max(abs(sign(rd) * sqrt(rd^2 + h * rp^2 / (1 - h)) / sqrt(phi) - rstudent(g) * sigma_back / sqrt(phi))))
  if (s$dist == "negbin") checks$k_score_at_estimate <- sum(dnbinom_dlogk(y, mu, k))

  factors <- names(d0)[sapply(d0, is.factor)]
  covs <- setdiff(unique(unlist(s$effects)), factors)
  csv <- s$csv
  if (isTRUE(s$write_csv)) write_data_csv(d0, csv)
  write_fixture(list(
    versions = versions(c("stats", "MASS", "numDeriv")),
    title = s$title,
    model = list(distribution = s$dist, link = s$link, dependent = s$dep, trials = s$trials, offset = s$offset,
                 frequency_weight = s$freq, scale_weight = s$sweight, intercept = TRUE,
                 effects = I(D$effect_names), factors = factor_info(d0), covariates = I(covs),
                 scale = switch(s$scale, fixed = "fixed at 1", ml = "maximum likelihood", pearson = "pearson",
                                deviance = "deviance"),
                 negative_binomial_k = if (s$dist == "negbin") list(value = k, estimated = TRUE) else NULL,
                 canonical_link = canonical),
    data = csv,
    conventions = I(c(SCORE_CONVENTIONS, s$conventions)),
    fit = list(scale = phi, k = if (s$dist == "negbin") k else NULL, n_nonredundant = p,
               estimates = I(unname(coef(g)))),
    cases = lapply(cases, json_num),
    checks = checks,
    notes = I(if (is.null(s$notes)) character() else s$notes)
  ), paste0(s$name, ".json"))
}

# --- The ordinary models -------------------------------------------------------
scores_glm(list(
  name = "scores_poisson_offset_insurance", title = "Poisson, log link, offset logHolders, scale fixed at 1",
  csv = "insurance.csv", data = read_reference("insurance.csv", "poisson_log_insurance")[, c("Claims", "District", "Group", "Age",
                                                                            "logHolders")],
  dep = "Claims", offset = "logHolders", effects = list("District", "Group", "Age"),
  dist = "poisson", link = "log", scale = "fixed"))

scores_glm(list(
  name = "scores_logit_birthwt", title = "Binomial 0/1 dependent low, logit link; the event is low = 1",
  csv = "birthwt.csv", data = read_reference("birthwt.csv", "binomial_logit_birthwt"), dep = "low",
  effects = list("race", "smoke", "ht", "age", "lwt"), dist = "binomial", link = "logit", scale = "fixed"))

scores_glm(list(
  name = "scores_logit_esoph", title = "Binomial events ncases of trials ntrials, logit link",
  csv = "esoph.csv", data = read_reference("esoph.csv", "binomial_logit_esoph"), dep = "ncases", trials = "ntrials",
  effects = list("agegp", "alcgp", "tobgp"), dist = "binomial", link = "logit", scale = "fixed"))

# cats with a scale weight and a frequency weight, both fixed functions of the row.
ct <- MASS::cats
d_cats <- data.frame(Hwt = ct$Hwt, Sex = ct$Sex, Bwt = ct$Bwt,
                     sw = 0.5 + (seq_len(nrow(ct)) %% 4) / 4, f = 1 + (seq_len(nrow(ct)) %% 3))
scores_glm(list(
  name = "scores_gamma_pearson_cats",
  title = "Gamma, inverse (canonical) link, scale from the Pearson chi-square, scale weight sw, frequency weight f",
  csv = "cats_weighted.csv", write_csv = TRUE, data = d_cats, dep = "Hwt", sweight = "sw", freq = "f",
  effects = list("Sex", "Bwt"), dist = "gamma", link = "inverse", scale = "pearson",
  conventions = c("Scale = Pearson chi-square / (N - p), N = sum of the frequency weights: R's summary()$dispersion of the expanded fit."),
  notes = c("MASS::cats (144 cats); sw = 0.5 + (i mod 4)/4 and f = 1 + (i mod 3) for case i.")))

mt <- datasets::mtcars
d_mt <- data.frame(mpg = mt$mpg, cyl = factor(mt$cyl), am = factor(mt$am), wt = mt$wt,
                   f = 1 + (seq_len(nrow(mt)) %% 3))
scores_glm(list(
  name = "scores_normal_ml_mtcars", title = "Normal, identity link, maximum-likelihood scale, frequency weight f",
  csv = "mtcars_weighted.csv", write_csv = TRUE, data = d_mt, dep = "mpg", freq = "f",
  effects = list("cyl", "am", "wt"), dist = "normal", link = "identity", scale = "ml",
  conventions = c("Scale = sum f (y - mu)^2 / sum f (maximum likelihood); R's predict, rstandard and cooks.distance are given that dispersion."),
  notes = c("datasets::mtcars (32 cars); f = 1 + (i mod 3) for car i.")))

scores_glm(list(
  name = "scores_negbin_mle_quine", title = "Negative binomial, log link, k by maximum likelihood",
  csv = "quine.csv", data = read_reference("quine.csv", "negbin_mle_quine"), dep = "Days",
  effects = list("Eth", "Sex", "Age", "Lrn"), dist = "negbin", link = "log", scale = "fixed", k = "MLE",
  conventions = c("The log link is not the canonical link of the negative binomial: korvel's covariance comes from the observed information over (beta, log k), so xb_se, leverage and everything built on the leverage are computed from the formulas above with that covariance, not by predict() and hatvalues() (which use the expected information at fixed k); checks give the differences.")))

scores_glm(list(
  name = "scores_poisson_deviance_aliased",
  title = "Poisson, log link, scale from the deviance, interaction and an aliased covariate x",
  csv = "warpbreaks_aliased.csv", data = read_reference("warpbreaks_aliased.csv", "poisson_log_warpbreaks_aliased"), dep = "breaks",
  effects = list("wool", "tension", c("wool", "tension"), "x"), dist = "poisson", link = "log",
  scale = "deviance",
  conventions = c("Scale = deviance / (N - p) with p = 6 non-redundant parameters (x and the interaction cells with wool B or tension H are redundant); R is fitted on the non-redundant columns.")))

# --- The ordinal multinomial --------------------------------------------------
ordinal_scores <- function() {
  h <- read_reference("housing.csv", "ordinal_logit_housing")
  fv <- c("Infl", "Type", "Cont")
  D <- build_design(h, list("Infl", "Type", "Cont"), intercept = FALSE)
  keep <- nonredundant(cbind(1, D$X))[-1]
  X <- D$X[, keep, drop = FALSE]
  hd <- transform(h, Sat = factor(Sat, ordered = TRUE))
  fit <- clm(Sat ~ Infl + Type + Cont, weights = Freq, data = hd, link = "logit",
             contrasts = setNames(rep(list("contr.SAS"), 3), fv),
             control = clm.control(gradTol = 1e-12, relTol = 1e-14, maxIter = 200))
  th <- fit$alpha; b <- fit$beta[D$rname[keep]]
  V <- vcov(fit)[c(names(th), names(b)), c(names(th), names(b))]
  nth <- length(th); p <- length(b)
  s <- drop(X %*% b)
  xb <- se <- cum <- lo <- hi <- matrix(NA, nrow(h), nth)
  for (j in seq_len(nth)) {
    L <- cbind(matrix(0, nrow(h), nth), -X); L[, j] <- 1
    xb[, j] <- th[j] - s
    se[, j] <- sqrt(rowSums((L %*% V) * L))
    cum[, j] <- plogis(xb[, j]); lo[, j] <- plogis(xb[, j] - Z * se[, j]); hi[, j] <- plogis(xb[, j] + Z * se[, j])
  }
  # clm's own predictions and polr's, as checks
  nd <- hd[, fv]
  cum_clm <- t(apply(predict(fit, newdata = nd, type = "prob")$fit, 1, cumsum))[, 1:nth]
  cls_clm <- as.integer(predict(fit, newdata = nd, type = "class")$fit)
  dp <- h
  for (v in fv) contrasts(dp[[v]]) <- contr.SAS(levels(dp[[v]]))
  pf <- MASS::polr(factor(Sat, ordered = TRUE) ~ Infl + Type + Cont, weights = Freq, data = dp,
                   method = "logistic", control = list(reltol = 1e-14, maxit = 1000))
  probs_polr <- predict(pf, newdata = dp, type = "probs")
  cls_polr <- as.integer(predict(pf, newdata = dp, type = "class"))
  probs <- cbind(cum[, 1], cum[, 2] - cum[, 1], 1 - cum[, nth])
  cls <- max.col(probs, ties.method = "first") - 1
  stopifnot(all(cls == cls_clm - 1))
  write_fixture(list(
    versions = versions(c("stats", "MASS", "ordinal")),
    title = "Ordinal multinomial, cumulative logit, frequency weights: per-threshold scores and predicted category",
    model = list(distribution = "ordinal multinomial", link = "cumulative logit", dependent = "Sat",
                 frequency_weight = "Freq", intercept = FALSE, effects = I(D$effect_names),
                 factors = factor_info(h), covariates = I(character())),
    data = "housing.csv",
    conventions = I(c(
      "P(Sat <= j) = F(theta_j - x'b) (ordinal::clm's and MASS::polr's parameterisation, korvel's too).",
      "cum_xb[j] = theta_j - x'b for the thresholds j = Low, Medium; cum_xb_se = sqrt(l' V l) with l = (e_j, -x) and V clm's covariance (observed information); cum_prob = F(cum_xb) (clm's predict(type = \"prob\") summed); cum_lower, cum_upper = F(cum_xb -/+ z se).",
      "predicted_category: the code (0 Low, 1 Medium, 2 High) of the largest category probability, ties to the lower code (clm's and polr's predict(type = \"class\"))."
    )),
    cases = list(cum_xb = xb, cum_xb_se = se, cum_prob = cum, cum_lower = lo, cum_upper = hi,
                 predicted_category = I(cls)),
    checks = list(cum_prob_vs_clm_predict_max_abs_diff = max(abs(cum - cum_clm)),
                  cum_prob_vs_polr_max_abs_diff = max(abs(cum - t(apply(probs_polr, 1, cumsum))[, 1:nth])),
                  class_agrees_with_polr = all(cls == cls_polr - 1))
  ), "scores_ordinal_logit_housing.json")
}
ordinal_scores()
