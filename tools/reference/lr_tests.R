#!/usr/bin/env Rscript
# Likelihood-ratio effect tests and profile-likelihood confidence limits.
#
# For each case the data set of an existing whole-fit fixture (or a small new
# one) is fitted in R and the results are written as lr_<name>.json next to it
# (tests/data/reference/), in korvel's conventions:
#   * Type I: the nested models M0 (intercept or thresholds only), M1, ..., Mq
#     (effects added in model order) are fitted by maximum likelihood; the
#     statistic of effect j is 2 (l_j - l_{j-1}) on df = difference of the
#     numbers of non-redundant parameters.
#   * Type III: the full model against its maximum under the effect's Type III
#     hypothesis. Without interactions the hypothesis removes the effect, so
#     the restricted maximum is the model without it (checked against drop1).
#     With interactions the main-effect hypotheses are the sum-to-zero ones:
#     the restricted maximum is the contr.sum-coded model without the
#     effect's columns (the interaction columns kept), refitted here on that
#     model matrix and checked against car::Anova(type = 3, test.statistic =
#     "LR").
#   * Log-likelihoods are compared at one scale: estimated by maximum
#     likelihood (each model its own, like negative binomial k), fixed, or,
#     for the scale from the deviance, the full model's phi = D / df at which
#     both log-likelihoods are evaluated; then chisq = (D_r - D)/phi and the F
#     version F = chisq / df on (df, df_resid(full)). R's anova() scales the
#     deviance by the Pearson dispersion instead, so it is not used for that
#     case; the script checks chisq against (D_r - D)/phi.
#   * Profile-likelihood limits (level 95%): the two roots of
#     l_p(b) = l_hat - qchisq(0.95, 1)/2, l_p(b) the maximum with the
#     parameter fixed at b (a refit with b x_j as offset; with the scale or k
#     estimated they are maximised too), found by uniroot to 1e-12; the scale
#     and k limits likewise over a fixed scale or k. Where the profile never
#     falls to the target on one side (separation) the limit is null. MASS's
#     spline-based confint is recorded as a cross-check (binomial, Poisson).
# Run from the repository root: Rscript tools/reference/lr_tests.R
this_file <- sub("^--file=", "", grep("^--file=", commandArgs(FALSE), value = TRUE))
source(file.path(dirname(this_file), "common.R"))
suppressPackageStartupMessages(library(ordinal))

LEVEL <- 0.95
TARGET_DROP <- qchisq(LEVEL, 1) / 2
CTL <- glm.control(epsilon = 1e-14, maxit = 1000)

# The data of an existing fixture, with its factors as R factors in code order.
read_case <- function(fixture) {
  fx <- fromJSON(file.path(REF_OUT, paste0(fixture, ".json")), simplifyVector = FALSE)
  d <- read.csv(file.path(REF_OUT, fx$data))
  for (f in names(fx$model$factors)) {
    labels <- unlist(fx$model$factors[[f]]$labels)
    d[[f]] <- factor(d[[f]], levels = seq_along(labels) - 1L, labels = labels)
  }
  list(model = fx$model, data = d, csv = fx$data)
}

# ---------------------------------------------------------------------------
# A generalized linear model on a model matrix: estimates and the full
# log-likelihood at the scale rule of `s`. `phi_fixed` evaluates at that
# scale (the deviance rule); otherwise the scale (normal, gamma) or k
# (negative binomial) is maximised as well.
glm_family <- function(s, k = NA) {
  switch(s$dist,
    binomial = binomial(s$link), poisson = poisson(s$link), normal = gaussian(s$link),
    gamma = Gamma(s$link), negbin = MASS::negative.binomial(theta = 1 / k, link = s$link))
}

fit_matrix <- function(s, X, offset, phi_fixed = NA, k_fixed = NA, start = NULL) {
  n <- length(s$y)
  one <- function(k) {
    if (ncol(X) == 0) {
      eta <- offset
      mu <- glm_family(s, k)$linkinv(eta)
      return(list(mu = mu, beta = numeric(0), rank = 0))
    }
    g <- suppressWarnings(glm.fit(X, s$y, weights = s$a * s$w, offset = offset, family = glm_family(s, k),
                                  start = start, control = CTL, intercept = FALSE))
    list(mu = g$fitted.values, beta = g$coefficients, rank = g$rank)
  }
  ll_at <- function(mu, phi, k) {
    switch(s$dist,
      binomial = sum(s$w * dbinom(round(s$y * s$a), s$a, mu, log = TRUE)),
      poisson = sum(s$w * dpois(s$y, mu, log = TRUE)),
      normal = sum(s$w * dnorm(s$y, mu, sqrt(phi), log = TRUE)),
      gamma = sum(s$w * dgamma(s$y, shape = 1 / phi, scale = mu * phi, log = TRUE)),
      negbin = sum(s$w * dnbinom(s$y, size = 1 / k, mu = mu, log = TRUE)))
  }
  if (s$dist == "negbin" && s$k_mle && is.na(k_fixed)) {
    prof <- function(lk) ll_at(one(exp(lk))$mu, 1, exp(lk))
    o <- optimize(prof, c(-8, 4), maximum = TRUE, tol = 1e-12)
    k <- exp(o$maximum)
    f <- one(k)
    return(c(f, list(ll = ll_at(f$mu, 1, k), phi = 1, k = k)))
  }
  k <- if (s$dist == "negbin") (if (is.na(k_fixed)) s$k else k_fixed) else NA
  f <- one(k)
  phi <- 1
  if (s$dist %in% c("normal", "gamma")) {
    if (!is.na(phi_fixed)) {
      phi <- phi_fixed
    } else if (s$dist == "normal") {
      phi <- sum(s$w * (s$y - f$mu)^2) / sum(s$w)
    } else {
      o <- optimize(function(lp) ll_at(f$mu, exp(lp), NA), c(-12, 5), maximum = TRUE, tol = 1e-13)
      phi <- exp(o$maximum)
    }
  }
  c(f, list(ll = ll_at(f$mu, phi, k), phi = phi, k = k))
}

deviance_of <- function(s, mu) {
  sum(s$w * s$a * unit_deviance(s$dist, s$y, mu))
}

# The case description: response y (proportion for events/trials), trials a,
# frequency weights w, offset, the design of korvel and the scale rule.
glm_case <- function(name, fixture, dist, link, scale_rule = "fixed", k_mle = FALSE, effects = NULL,
                     data = NULL, csv = NULL, model = NULL) {
  if (is.null(data)) {
    rc <- read_case(fixture)
    data <- rc$data; csv <- rc$csv; model <- rc$model
  }
  if (is.null(effects)) effects <- lapply(unlist(model$effects), function(e) strsplit(e, "*", fixed = TRUE)[[1]])
  n <- nrow(data)
  dep <- model$dependent
  a <- if (is.character(model$trials)) data[[model$trials]] else rep(1, n)
  y <- data[[dep]] / a
  if (dist == "binomial" && !is.character(model$trials)) y <- as.numeric(data[[dep]] == 1)
  off <- if (is.character(model$offset)) data[[model$offset]] else rep(0, n)
  D <- build_design(data, effects, isTRUE(model$intercept))
  keep <- nonredundant(D$X)
  list(name = name, dist = dist, link = link, scale_rule = scale_rule, k_mle = k_mle, effects = effects,
       data = data, csv = csv, model = model, y = y, a = a, w = rep(1, n), offset = off, D = D, keep = keep,
       k = if (dist == "negbin" && !k_mle) model$negative_binomial_k$value else NA)
}

# The columns of the first j effects (intercept included), non-redundant.
nested_columns <- function(s, j) which(s$keep & s$D$effect <= j)

lr_row <- function(effect, l, lr, df, withF, nu) {
  if (df <= 0) return(list(effect = effect, df = 0, chisq = 0, p = NULL))
  chisq <- max(0, 2 * (l - lr))
  row <- list(effect = effect, df = df, chisq = chisq, p = pchisq(chisq, df, lower.tail = FALSE))
  if (withF) row <- c(row, list(F = chisq / df, df2 = nu, pF = pf(chisq / df, df, nu, lower.tail = FALSE)))
  row
}

glm_lr <- function(s) {
  q <- length(s$effects)
  full <- fit_matrix(s, s$D$X[, s$keep, drop = FALSE], s$offset)
  nu <- sum(s$w * s$a^0) - sum(s$keep)
  deviance_rule <- s$scale_rule == "deviance"
  phi_dev <- if (deviance_rule) deviance_of(s, full$mu) / nu else NA
  full <- if (deviance_rule) fit_matrix(s, s$D$X[, s$keep, drop = FALSE], s$offset, phi_fixed = phi_dev) else full
  models <- lapply(0:q, function(j) {
    cols <- nested_columns(s, j)
    f <- fit_matrix(s, s$D$X[, cols, drop = FALSE], s$offset, phi_fixed = phi_dev)
    c(f, list(npar = length(cols)))
  })
  type1 <- lapply(1:q, function(j) lr_row(s$D$effect_names[j], models[[j + 1]]$ll, models[[j]]$ll,
                                          models[[j + 1]]$npar - models[[j]]$npar, deviance_rule, nu))
  interactions <- any(sapply(s$effects, length) > 1)
  checks <- list()
  if (!interactions) {
    type3 <- lapply(1:q, function(e) {
      cols <- which(s$keep & s$D$effect != e)
      r <- fit_matrix(s, s$D$X[, cols, drop = FALSE], s$offset, phi_fixed = phi_dev)
      lr_row(s$D$effect_names[e], full$ll, r$ll, sum(s$keep) - length(cols), deviance_rule, nu)
    })
  } else {
    # contr.sum coding: the Type III hypothesis of an effect is that its own
    # sum-to-zero columns vanish.
    terms_r <- sapply(s$effects, paste, collapse = ":")
    fv <- names(s$data)[sapply(s$data, is.factor)]
    fml <- as.formula(paste("~", paste(c(if (isTRUE(s$model$intercept)) "1" else "0", terms_r), collapse = " + ")))
    Xs <- model.matrix(fml, s$data, contrasts.arg = setNames(rep(list("contr.sum"), length(fv)), fv))
    asg <- attr(Xs, "assign")
    fs <- fit_matrix(s, Xs, s$offset, phi_fixed = phi_dev)
    checks$sum_coding_full_ll_diff <- abs(fs$ll - full$ll)
    type3 <- lapply(1:q, function(e) {
      r <- fit_matrix(s, Xs[, asg != e, drop = FALSE], s$offset, phi_fixed = phi_dev)
      lr_row(s$D$effect_names[e], full$ll, r$ll, sum(asg == e), deviance_rule, nu)
    })
    if (s$dist %in% c("poisson", "binomial")) {
      resp <- if (s$dist == "binomial") cbind(s$y * s$a, s$a - s$y * s$a) else s$y
      dd <- s$data; dd$resp__ <- resp
      g <- glm(update(fml, resp__ ~ .), family = glm_family(s), data = dd, offset = s$offset,
               contrasts = setNames(rep(list("contr.sum"), length(fv)), fv), control = CTL)
      a3 <- car::Anova(g, type = 3, test.statistic = "LR")
      mine <- sapply(type3, function(r) r$chisq)
      checks$type3_vs_car_LR_max_abs <- max(abs(a3[terms_r, "LR Chisq"] - mine))
    }
  }
  # Cross-checks against R's own sequential and drop-one tests where they use
  # the same scale (fixed at 1).
  if (s$dist %in% c("binomial", "poisson")) {
    resp <- if (s$dist == "binomial") cbind(s$y * s$a, s$a - s$y * s$a) else s$y
    dd <- s$data; dd$resp__ <- resp
    terms_r <- sapply(s$effects, paste, collapse = ":")
    g <- glm(as.formula(paste("resp__ ~", paste(terms_r, collapse = " + "))), family = glm_family(s),
             data = dd, offset = s$offset, control = CTL)
    an <- anova(g, test = "LRT")
    checks$type1_vs_anova_LRT_max_abs <- max(abs(an$Deviance[-1] - sapply(type1, function(r) r$chisq)))
    if (!interactions) {
      d1 <- drop1(g, test = "LRT")
      checks$type3_vs_drop1_LRT_max_abs <- max(abs(d1$LRT[-1] - sapply(type3, function(r) r$chisq)))
    }
  }
  if (deviance_rule) {
    devs <- sapply(models, function(m) deviance_of(s, m$mu))
    checks$type1_vs_scaled_deviance_max_abs <-
      max(abs(sapply(type1, function(r) r$chisq) - pmax(0, -diff(devs)) / phi_dev))
    checks$phi_deviance <- phi_dev
  }
  if (s$dist == "normal") {
    g <- lm(s$y ~ 0 + s$D$X[, s$keep, drop = FALSE], offset = s$offset)
    checks$full_ll_vs_logLik_lm <- abs(as.numeric(logLik(g, REML = FALSE)) - full$ll)
  }
  list(type1 = type1, type3 = type3, full = full, phi_dev = phi_dev, nu = nu, checks = checks)
}

# ---------------------------------------------------------------------------
# Profile-likelihood limits of every non-redundant parameter (and of the
# scale or k when estimated by maximum likelihood) by root finding.
find_root <- function(f, from, step, direction) {
  # f(from) > 0; walk out in doubling steps until f changes sign, then
  # uniroot; null when f levels off above 0 (the limit does not exist).
  lo <- from; flo <- f(from); h <- step
  for (i in 1:60) {
    hi <- from + direction * h
    fh <- f(hi)
    if (fh < 0) return(uniroot(f, sort(c(lo, hi)), tol = 1e-13, maxiter = 1000)$root)
    if (abs(fh - flo) < 1e-9 && abs(hi - from) > 30) return(NULL)
    lo <- hi; flo <- fh; h <- h * 2
  }
  NULL
}

glm_profile <- function(s, full) {
  X <- s$D$X
  lhat <- full$ll
  target <- lhat - TARGET_DROP
  kept <- which(s$keep)
  rows <- list()
  for (j in seq_len(ncol(X))) {
    if (!s$keep[j]) {
      rows[[j]] <- list(name = s$D$names[j], redundant = TRUE, lower = NULL, upper = NULL)
      next
    }
    others <- setdiff(kept, j)
    bhat <- full$beta[match(j, kept)]
    # Each refit is started both from R's own starting values and from the
    # estimates (which a separated fit needs); the better maximum counts.
    start <- full$beta[match(others, kept)]
    f <- function(b) {
      o <- s$offset + b * X[, j]
      max(fit_matrix(s, X[, others, drop = FALSE], o)$ll,
          fit_matrix(s, X[, others, drop = FALSE], o, start = start)$ll) - target
    }
    se <- min(1, sqrt(solve(hessian_of(s, full))[match(j, kept), match(j, kept)]))
    lower <- find_root(f, bhat, se, -1)
    upper <- find_root(f, bhat, se, 1)
    rows[[j]] <- list(name = s$D$names[j], redundant = FALSE, estimate = bhat, lower = lower, upper = upper)
  }
  anc <- NULL
  if (s$dist %in% c("normal", "gamma") && s$scale_rule == "mle") {
    # The estimates do not depend on the scale: the profile over phi is the
    # log-likelihood at the fitted means.
    lphi <- function(phi) fit_matrix(s, X[, kept, drop = FALSE], s$offset, phi_fixed = phi)$ll - target
    anc <- list(name = "(Scale)", estimate = full$phi,
                lower = uniroot(lphi, c(full$phi / 50, full$phi), tol = 1e-14)$root,
                upper = uniroot(lphi, c(full$phi, full$phi * 50), tol = 1e-14)$root)
  }
  if (s$dist == "negbin" && s$k_mle) {
    lk <- function(k) fit_matrix(s, X[, kept, drop = FALSE], s$offset, k_fixed = k)$ll - target
    anc <- list(name = "(Negative binomial)", estimate = full$k,
                lower = uniroot(lk, c(full$k / 50, full$k), tol = 1e-14)$root,
                upper = uniroot(lk, c(full$k, full$k * 50), tol = 1e-14)$root)
  }
  list(level = LEVEL, log_likelihood = lhat, target = target, parameters = rows, ancillary = anc)
}

# Observed information of the non-redundant parameters by numerical
# differentiation (only to size the first steps of the root search).
hessian_of <- function(s, full) {
  X <- s$D$X[, s$keep, drop = FALSE]
  llb <- function(b) {
    eta <- drop(X %*% b) + s$offset
    mu <- glm_family(s, if (is.na(full$k)) 1 else full$k)$linkinv(eta)
    switch(s$dist,
      binomial = sum(dbinom(round(s$y * s$a), s$a, mu, log = TRUE)),
      poisson = sum(dpois(s$y, mu, log = TRUE)),
      normal = sum(dnorm(s$y, mu, sqrt(full$phi), log = TRUE)),
      gamma = sum(dgamma(s$y, shape = 1 / full$phi, scale = mu * full$phi, log = TRUE)),
      negbin = sum(dnbinom(s$y, size = 1 / full$k, mu = mu, log = TRUE)))
  }
  -numDeriv::hessian(llb, full$beta)
}

mass_confint_check <- function(s, prof) {
  if (!(s$dist %in% c("binomial", "poisson")) || s$name == "binomial_separation") return(NULL)
  X <- s$D$X[, s$keep, drop = FALSE]
  resp <- if (s$dist == "binomial") cbind(s$y * s$a, s$a - s$y * s$a) else s$y
  g <- suppressWarnings(glm(resp ~ 0 + X, family = glm_family(s), offset = s$offset, control = CTL))
  ci <- suppressMessages(suppressWarnings(confint(g, level = LEVEL)))
  mine <- do.call(rbind, lapply(prof$parameters[s$keep], function(r)
    c(if (is.null(r$lower)) NA else r$lower, if (is.null(r$upper)) NA else r$upper)))
  ok <- !is.na(ci) & !is.na(mine)
  list(mass_confint_max_abs_diff = max(abs(ci[ok] - mine[ok])),
       mass_confint_missing_where_root_missing = all(is.na(ci) == is.na(mine)))
}

write_case <- function(s, lr, prof, title) {
  model <- s$model
  model$scale_method <- s$scale_rule
  out <- list(versions = versions(c("stats", "MASS", "car", "ordinal", "numDeriv")), title = title,
              model = model, data = s$csv, conventions = I(c(
                "Parameters in korvel's overparameterised order (intercept, then each effect's category combinations); redundant ones have null limits.",
                "Log-likelihoods compared at one scale: each model's own maximum-likelihood scale or k, the fixed scale, or for scale_method 'deviance' the full model's deviance / residual df.")))
  if (!is.null(lr)) {
    out$type1 <- lr$type1
    out$type3 <- lr$type3
    out$full_log_likelihood <- lr$full$ll
    if (!is.na(lr$phi_dev)) out$phi_deviance <- lr$phi_dev
    out$residual_df <- lr$nu
    out$checks <- lr$checks
  }
  if (!is.null(prof)) {
    out$profile <- prof
    out$checks <- c(out$checks, mass_confint_check(s, prof))
  }
  write_fixture(out, paste0("lr_", s$name, ".json"))
}

run_glm <- function(s, title, profile = TRUE, tests = TRUE) {
  lr <- if (tests) glm_lr(s) else NULL
  full <- if (!is.null(lr)) lr$full else fit_matrix(s, s$D$X[, s$keep, drop = FALSE], s$offset)
  prof <- if (profile) glm_profile(s, full) else NULL
  write_case(s, lr, prof, title)
}

# ---------------------------------------------------------------------------
run_glm(glm_case("binomial_birthwt", "binomial_logit_birthwt", "binomial", "logit"),
        "Binomial (0/1), logit: low ~ race + smoke + ht + age + lwt")
run_glm(glm_case("binomial_esoph", "binomial_logit_esoph", "binomial", "logit"),
        "Binomial events/trials, logit: ncases/ntrials ~ agegp + alcgp + tobgp", profile = FALSE)
run_glm(glm_case("poisson_warpbreaks", "poisson_log_warpbreaks", "poisson", "log"),
        "Poisson, log, with interaction: breaks ~ wool + tension + wool*tension")
run_glm(glm_case("normal_mtcars", "normal_identity_mtcars", "normal", "identity", scale_rule = "mle"),
        "Normal, identity, maximum-likelihood scale: mpg ~ cyl + am + wt")
run_glm(glm_case("gamma_cats", "gamma_log_cats", "gamma", "log", scale_rule = "deviance"),
        "Gamma, log, scale from the deviance (F tests): Hwt ~ Sex + Bwt", profile = FALSE)
run_glm(glm_case("gamma_cats_mle", "gamma_log_cats", "gamma", "log", scale_rule = "mle"),
        "Gamma, log, maximum-likelihood scale: Hwt ~ Sex + Bwt", tests = FALSE)
run_glm(glm_case("negbin_quine", "negbin_mle_quine", "negbin", "log", k_mle = TRUE),
        "Negative binomial, log, k estimated: Days ~ Eth + Sex + Age + Lrn")

# Quasi-complete separation: no case of group A has the event, so the
# parameter of A (against the reference C) has no lower limit.
sep <- local({
  x <- c(0.3, 1.2, -0.7, 0.5, 2.1, -1.4, 0.9, -0.2, 1.6, -0.9, 0.1, 1.1, -1.8, 0.4, 0.8,
         -0.5, 1.9, -1.1, 0.6, 0.0, 1.4, -0.3, -1.6, 0.7, 1.0, -0.8, 0.2, 1.7, -1.2, 0.45)
  g <- rep(0:2, each = 10)
  y <- c(rep(0, 10),
         1, 1, 0, 1, 1, 0, 1, 0, 1, 0,
         0, 1, 0, 1, 1, 0, 1, 0, 0, 1)
  data.frame(y = y, g = factor(g, levels = 0:2, labels = c("A", "B", "C")), x = x)
})
write_data_csv(sep, "separation.csv")
sep_model <- list(distribution = "binomial", link = "logit", dependent = "y", trials = NULL, offset = NULL,
                  binary_event = "y = 1", intercept = TRUE, effects = I(c("g", "x")),
                  factors = list(g = list(codes = I(0:2), labels = I(c("A", "B", "C")))),
                  covariates = I("x"), scale = "fixed at 1")
run_glm(glm_case("binomial_separation", NULL, "binomial", "logit", data = sep, csv = "separation.csv",
                 model = sep_model, effects = list("g", "x")),
        "Binomial, logit, quasi-complete separation in group A: y ~ g + x", tests = FALSE)

# ---------------------------------------------------------------------------
# Ordinal multinomial (cumulative logit, frequency weights): Type I and
# Type III by clm refits (no interactions), checked against drop1 and anova.
local({
  rc <- read_case("ordinal_logit_housing")
  d <- rc$data
  d$Sat <- factor(d$Sat, ordered = TRUE)
  ctl <- clm.control(gradTol = 1e-12, relTol = 1e-14, maxIter = 200)
  terms_r <- c("Infl", "Type", "Cont")
  fit <- function(terms) {
    f <- as.formula(paste("Sat ~", if (length(terms)) paste(terms, collapse = " + ") else "1"))
    m <- clm(f, weights = Freq, data = d, link = "logit", control = ctl)
    list(ll = as.numeric(logLik(m)), npar = length(coef(m)), m = m)
  }
  models <- lapply(0:3, function(j) fit(terms_r[seq_len(j)]))
  type1 <- lapply(1:3, function(j) lr_row(terms_r[j], models[[j + 1]]$ll, models[[j]]$ll,
                                          models[[j + 1]]$npar - models[[j]]$npar, FALSE, NA))
  full <- models[[4]]
  type3 <- lapply(1:3, function(e) {
    r <- fit(terms_r[-e])
    lr_row(terms_r[e], full$ll, r$ll, full$npar - r$npar, FALSE, NA)
  })
  d1 <- drop1(full$m, test = "Chi")
  an <- anova(models[[1]]$m, models[[2]]$m, models[[3]]$m, models[[4]]$m)
  model <- rc$model
  model$scale_method <- "fixed"
  write_fixture(list(
    versions = versions(c("ordinal", "stats")), title = "Ordinal multinomial, cumulative logit: Sat ~ Infl + Type + Cont",
    model = model, data = rc$csv,
    conventions = I("Thresholds only in M0; log-likelihoods of ordinal::clm with the frequency weights."),
    type1 = type1, type3 = type3, full_log_likelihood = full$ll,
    checks = list(type3_vs_drop1_max_abs = max(abs(d1$LRT[-1] - sapply(type3, function(r) r$chisq))),
                  type1_vs_anova_max_abs = max(abs(an$LR.stat[-1] - sapply(type1, function(r) r$chisq))))),
    "lr_ordinal_housing.json")
})
