#!/usr/bin/env Rscript
# Whole-fit references for the ordinal multinomial distribution (MASS::housing,
# 72 rows with frequency weights Freq, 1681 respondents):
#   ordinal_logit_housing    Sat ~ Infl + Type + Cont, cumulative logit
#   ordinal_probit_housing   Sat ~ Infl + Type + Cont, cumulative probit
# Fitted with ordinal::clm (P(Sat <= j) = F(theta_j - x'b), the sign convention
# of korvel) and checked against MASS::polr and a log-likelihood written out
# here.
# Run from the repository root: Rscript tools/reference/ordinal_multinomial.R
this_file <- sub("^--file=", "", grep("^--file=", commandArgs(FALSE), value = TRUE))
source(file.path(dirname(this_file), "common.R"))
suppressPackageStartupMessages(library(ordinal))

h <- MASS::housing
d <- data.frame(Sat = factor(h$Sat, ordered = FALSE), Infl = h$Infl, Type = h$Type, Cont = h$Cont,
                Freq = h$Freq)
stopifnot(all(d$Freq > 0))
effects <- list("Infl", "Type", "Cont")
fv <- c("Infl", "Type", "Cont")

ordinal_reference <- function(lk) {
  Fcdf <- switch(lk, logit = plogis, probit = pnorm)
  fpdf <- switch(lk, logit = dlogis, probit = dnorm)
  name <- paste0("ordinal_", lk, "_housing")
  D <- build_design(d, effects, intercept = FALSE)
  keep <- nonredundant(cbind(1, D$X))[-1]       # redundancy given the thresholds
  Xn <- D$X[, keep, drop = FALSE]
  J <- nlevels(d$Sat); nth <- J - 1; y <- as.integer(d$Sat); w <- d$Freq
  ctl <- clm.control(gradTol = 1e-12, relTol = 1e-14, maxIter = 200)
  fit <- clm(Sat ~ Infl + Type + Cont, weights = Freq, data = transform(d, Sat = factor(Sat, ordered = TRUE)),
             link = lk, contrasts = setNames(rep(list("contr.SAS"), 3), fv), control = ctl)
  th <- fit$alpha; b <- fit$beta
  mine_r <- setNames(rep(NA, ncol(Xn)), D$rname[keep])
  stopifnot(setequal(names(b), names(mine_r)))
  b <- b[D$rname[keep]]
  V <- vcov(fit)[c(names(th), names(b)), c(names(th), names(b))]

  # log-likelihood written out: pi_j = F(theta_j - s) - F(theta_{j-1} - s)
  probs <- function(par) {
    s <- drop(Xn %*% par[-(1:nth)])
    G <- cbind(0, sapply(1:nth, function(j) Fcdf(par[j] - s)), 1)
    G[, -1, drop = FALSE] - G[, -(J + 1), drop = FALSE]
  }
  llk <- function(par) sum(w * log(probs(par)[cbind(seq_along(y), y)]))
  par <- c(th, b)
  Hnum <- -numDeriv::hessian(llk, par)
  Vnum <- solve(Hnum)
  ll_kernel <- llk(par)

  # subpopulations: the distinct combinations of Infl, Type, Cont
  key <- paste(d$Infl, d$Type, d$Cont)
  grp <- match(key, unique(key)); G <- max(grp)
  cnt <- matrix(0, G, J); for (i in seq_along(y)) cnt[grp[i], y[i]] <- cnt[grp[i], y[i]] + w[i]
  ng <- rowSums(cnt)
  pig <- probs(par)[match(seq_len(G), grp), , drop = FALSE]
  const <- sum(lgamma(ng + 1)) - sum(lgamma(cnt + 1))
  ll <- ll_kernel + const
  dev <- 2 * sum(ifelse(cnt > 0, cnt * log(cnt / (ng * pig)), 0))
  pear <- sum((cnt - ng * pig)^2 / (ng * pig))

  # expected information over the subpopulations
  first <- match(seq_len(G), grp)
  Iexp <- matrix(0, length(par), length(par))
  for (g in seq_len(G)) {
    s <- sum(Xn[first[g], ] * b)
    dens <- c(0, fpdf(th - s), 0)
    for (j in 1:J) {
      dp <- numeric(length(par))
      if (j <= nth) dp[j] <- dens[j + 1]
      if (j >= 2) dp[j - 1] <- dp[j - 1] - dens[j]
      dp[-(1:nth)] <- -Xn[first[g], ] * (dens[j + 1] - dens[j])
      Iexp <- Iexp + ng[g] * tcrossprod(dp) / pig[g, j]
    }
  }
  se_exp <- sqrt(diag(solve(Iexp)))

  # thresholds-only model: thresholds F^-1 of the cumulative proportions
  fit0 <- clm(Sat ~ 1, weights = Freq, data = transform(d, Sat = factor(Sat, ordered = TRUE)),
              link = lk, control = ctl)
  cum <- cumsum(tapply(w, y, sum)) / sum(w)
  th0 <- switch(lk, logit = qlogis, probit = qnorm)(cum[1:nth])
  ll0 <- as.numeric(logLik(fit0))
  ll0_direct <- sum(tapply(w, y, sum) * log(diff(c(0, cum))))
  lr <- 2 * (ll_kernel - ll0)

  # Type III: Wald tests of the sum-to-zero coded effects
  fit_s <- clm(Sat ~ Infl + Type + Cont, weights = Freq, data = transform(d, Sat = factor(Sat, ordered = TRUE)),
               link = lk, contrasts = setNames(rep(list("contr.sum"), 3), fv), control = ctl)
  Vs <- vcov(fit_s); bs <- coef(fit_s)
  asg <- attr(model.matrix(fit_s)$X, "assign")[-1]
  bnames <- names(fit_s$beta)
  type3 <- lapply(seq_along(effects), function(e) {
    idx <- bnames[asg == e]
    wv <- as.numeric(t(bs[idx]) %*% solve(Vs[idx, idx, drop = FALSE], bs[idx]))
    list(effect = D$effect_names[e], df = length(idx), chisq = wv,
         p = pchisq(wv, length(idx), lower.tail = FALSE))
  })
  # car's generic Wald test on the same coefficients, as a check
  t3car <- sapply(seq_along(effects), function(e) {
    idx <- bnames[asg == e]
    L <- matrix(0, length(idx), length(bs), dimnames = list(NULL, names(bs)))
    for (r in seq_along(idx)) L[r, idx[r]] <- 1
    car::linearHypothesis(fit_s, L, vcov. = Vs, coef. = bs, test = "Chisq")$Chisq[2]
  })

  # polr (MASS), same sign convention, numerical Hessian
  dp <- d
  for (v in fv) contrasts(dp[[v]]) <- contr.SAS(levels(dp[[v]]))
  pf <- MASS::polr(factor(Sat, ordered = TRUE) ~ Infl + Type + Cont, weights = Freq, data = dp,
                   method = switch(lk, logit = "logistic", probit = "probit"), Hess = TRUE,
                   control = list(reltol = 1e-14, maxit = 1000))

  names_th <- sprintf("[Sat=%s]", levels(d$Sat)[1:nth])
  est <- rep(0, ncol(D$X)); se <- rep(NA, ncol(D$X))
  est[keep] <- b; se[keep] <- sqrt(diag(V))[-(1:nth)]
  params <- rbind(
    data.frame(name = names_th, estimate = th, std_error = sqrt(diag(V))[1:nth], redundant = FALSE,
               std_error_expected_information = se_exp[1:nth]),
    data.frame(name = D$names, estimate = est, std_error = se, redundant = !keep,
               std_error_expected_information = replace(rep(NA, ncol(D$X)), which(keep), se_exp[-(1:nth)])),
    data.frame(name = "(Scale)", estimate = 1, std_error = 0, redundant = FALSE,
               std_error_expected_information = NA))
  rownames(params) <- NULL
  kic <- length(par); N <- G * (J - 1); nprime <- sum(w); df <- N - kic
  fitstats <- c(list(deviance = dev, scaled_deviance = dev, pearson_chisq = pear,
                     scaled_pearson_chisq = pear, df = df, deviance_per_df = dev / df,
                     pearson_per_df = pear / df, log_likelihood = ll,
                     log_likelihood_kernel = ll_kernel, n = N, n_prime = nprime, k = kic),
                info_criteria(ll, kic, nprime))
  covm <- V; dimnames(covm) <- NULL
  checks <- list(
    clm_gradient_max_abs = max(abs(fit$gradient)),
    numerical_gradient_max_abs = max(abs(numDeriv::grad(llk, par))),
    clm_loglik_minus_written_out = as.numeric(logLik(fit)) - ll_kernel,
    covariance_vs_numerical_hessian_rel = max(abs(Vnum - V)) / max(abs(V)),
    polr_max_abs_estimate_diff = max(abs(c(pf$zeta, pf$coefficients[names(b)]) - par)),
    polr_max_rel_se_diff = max(abs(sqrt(diag(vcov(pf)))[c(names(pf$coefficients[names(b)]), names(pf$zeta))] -
                                   sqrt(diag(V))[c(names(b), names(th))]) / sqrt(diag(V))[c(names(b), names(th))]),
    null_thresholds_vs_cumulative_proportions = max(abs(fit0$alpha - th0)),
    null_loglik_vs_cumulative_proportions = ll0 - ll0_direct,
    type3_direct_vs_car_linearHypothesis_rel = max(abs(sapply(type3, `[[`, "chisq") - t3car) / t3car),
    sum_coding_loglik_diff = as.numeric(logLik(fit_s) - logLik(fit)))

  write_data_csv(d, "housing.csv")
  write_fixture(list(
    versions = versions(c("stats", "MASS", "ordinal", "car", "numDeriv")),
    title = paste("Ordinal multinomial distribution, cumulative", lk, "link"),
    source = "MASS::housing (72 rows, frequency weights Freq, 1681 respondents; Sat used with its levels Low < Medium < High)",
    model = list(distribution = "ordinal multinomial", link = paste("cumulative", lk),
                 formula = "Sat (ordered Low, Medium, High) on factors Infl, Type, Cont; frequency weight Freq",
                 dependent = "Sat", frequency_weight = "Freq", intercept = FALSE,
                 effects = I(D$effect_names), factors = factor_info(d), covariates = I(character()),
                 response_order = "ascending codes 0 (Low), 1 (Medium), 2 (High)"),
    data = "housing.csv",
    conventions = I(c(CONVENTION_NOTES[1:3],
      "P(Sat <= j) = F(theta_j - x'b): thresholds first ([Sat=Low] = theta for Low, [Sat=Medium] for Medium), then the regression parameters; no intercept. This is ordinal::clm's and MASS::polr's parameterisation.",
      "Standard errors from the observed information (clm's analytic Hessian, checked against a numerical Hessian of the log-likelihood written out here); std_error_expected_information gives the expected-information values for comparison.",
      "The scale is fixed at 1 ((Scale) row).",
      "log_likelihood_kernel = sum Freq log pi(observed category) (= clm's logLik). log_likelihood (full) adds, for each of the 24 subpopulations (distinct Infl x Type x Cont), log(n!/prod_j c_j!) of its category counts; the information criteria use the full value.",
      "Deviance = 2 sum c log(c/(n pi)) and Pearson = sum (c - n pi)^2/(n pi) over subpopulations and categories; N = 24 subpopulations x (3 - 1) categories = 48 (df = N - k); N' = 1681 (sum of Freq).",
      "Omnibus test: against the thresholds-only model, whose thresholds are F^-1 of the cumulative response proportions (its maximum-likelihood estimates); df = number of non-redundant regression parameters.",
      "Type III: Wald chi-squares b_e' V_ee^-1 b_e of each effect's sum-to-zero coded parameters (ordinal::clm with contr.sum, observed-information covariance), checked with car::linearHypothesis; car::Anova has no method for clm.")),
    parameters = params,
    covariance = list(names = I(c(names_th, D$names[keep])), matrix = covm),
    fit = fitstats,
    omnibus = list(chisq = lr, df = sum(keep), p = pchisq(lr, sum(keep), lower.tail = FALSE),
                   null_log_likelihood = ll0 + const, null_log_likelihood_kernel = ll0,
                   null_thresholds = I(unname(th0))),
    type3 = type3,
    alternatives = c(list(
      note = paste("If the multinomial coefficient is taken per record (each record, with its frequency",
                   "weight, a subpopulation of one category) it is 0 and the full log-likelihood equals",
                   "the kernel; the criteria below are then computed from the kernel."),
      log_likelihood_without_subpopulation_coefficients = ll_kernel),
      info_criteria(ll_kernel, kic, nprime)),
    checks = checks,
    notes = I(c(
      "No Type I reference: the sequential hypotheses are built from a cross-product matrix X'WX of the fit, which has no single definition for the multinomial model (its information has a threshold block and category-specific weights); a number computed under a guessed definition would not be a reference."))
  ), paste0(name, ".json"))
}
ordinal_reference("logit")
ordinal_reference("probit")
