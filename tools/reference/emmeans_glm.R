#!/usr/bin/env Rscript
# Reference values of estimated marginal means, their contrasts and the
# multiple-comparison adjustments, from R's emmeans with the asymptotic (z)
# reference distribution:
#   emmeans_poisson_insurance    Claims ~ District * Age, Poisson, log link
#                                (MASS::Insurance without its offset; 4 x 4
#                                cells of 4 records each)
#   emmeans_logit_birthwt        low ~ race * smoke + age + lwt, binomial,
#                                logit link; age held at CONTROL values,
#                                lwt at its mean
#   emmeans_normal_mtcars        mpg ~ cyl * am + wt, normal, identity link,
#                                maximum-likelihood scale; wt at its mean
#   emmeans_poisson_incomplete   breaks ~ wool * tension, Poisson, log link,
#                                warpbreaks without the cell wool A,
#                                tension H (an incomplete design)
# Run from the repository root: Rscript tools/reference/emmeans_glm.R
this_file <- sub("^--file=", "", grep("^--file=", commandArgs(FALSE), value = TRUE))
source(file.path(dirname(this_file), "common.R"))
suppressPackageStartupMessages(library(emmeans))

ALPHA <- 0.05
ADJUST <- c("lsd", "bonferroni", "seqbonferroni", "sidak", "seqsidak")

# ---------------------------------------------------------------------------
# The contrast coefficients of korvel over the k levels present in a block,
# one named vector per row (row names are for reading only).
contrast_rows <- function(type, levs, ref = NA, metric = NULL) {
  k <- length(levs)
  unit <- function(i) { v <- numeric(k); v[i] <- 1; v }
  rows <- list()
  if (type == "deviation") {
    # emmeans' "eff": each level against the mean of all levels
    for (a in 1:k) rows[[paste(levs[a], "vs mean")]] <- unit(a) - 1 / k
  } else if (type == "difference") {
    # each level against the mean of the levels before it
    for (r in 1:(k - 1)) {
      v <- unit(r + 1); v[1:r] <- -1 / r
      rows[[paste(levs[r + 1], "vs previous")]] <- v
    }
  } else if (type == "helmert") {
    # each level against the mean of the levels after it
    for (r in 1:(k - 1)) {
      v <- unit(r); v[(r + 1):k] <- -1 / (k - r)
      rows[[paste(levs[r], "vs later")]] <- v
    }
  } else if (type == "polynomial") {
    # orthonormal polynomials over the metric (unit length rows)
    P <- contr.poly(k, scores = metric)
    for (j in 1:(k - 1)) rows[[paste("degree", j)]] <- P[, j]
  }
  rows
}

# Step-down adjustment over one family of m comparisons with the interval
# rule of korvel: sorted by p (ties keep their order), step s with m_s = m - s;
# sequential Bonferroni q = m_s p, u = 1 - alpha/(2 m_s); sequential Sidak
# q = 1 - (1 - p)^m_s, u = (1 - alpha)^(1/m_s)/2 + 1/2; q clamped to [0, 1];
# from the second step on a q not above the previous one takes its value and
# u follows from it (Bonferroni u = 1 - alpha p/(2 q_prev) when p > 0; Sidak
# u = 1 - alpha/2 log(1 - p)/log(1 - q_prev) when 0 < p < 1 and q_prev < 1).
# The interval is e -/+ SE qnorm(u).
sequential <- function(est, se, p, method) {
  m <- length(p); o <- order(p, method = "radix")
  q <- lower <- upper <- rep(NA_real_, m); qprev <- NA
  for (s in 0:(m - 1)) {
    i <- o[s + 1]; ms <- m - s; ps <- p[i]
    if (method == "seqbonferroni") {
      qs <- ms * ps; u <- 1 - ALPHA / (2 * ms)
    } else {
      qs <- -expm1(ms * log1p(-ps)); u <- (1 - ALPHA)^(1 / ms) / 2 + 1 / 2
    }
    qs <- min(max(qs, 0), 1)
    if (s >= 1 && qs <= qprev) {
      qs <- qprev
      if (method == "seqbonferroni" && ps > 0) u <- 1 - ALPHA * ps / (2 * qprev)
      if (method == "seqsidak" && ps > 0 && ps < 1 && qprev < 1)
        u <- 1 - ALPHA / 2 * log1p(-ps) / log1p(-qprev)
    }
    q[i] <- qs; lower[i] <- est[i] - se[i] * qnorm(u); upper[i] <- est[i] + se[i] * qnorm(u)
    qprev <- qs
  }
  list(p = q, lower = lower, upper = upper)
}

# The contrasts of one block: `emm` holds the k estimable cells of the
# compared factor (on the request's scale), `method` an emmeans method name
# or a named list of coefficient vectors, `extra` its arguments.
block_contrasts <- function(emm, method, extra = list()) {
  con <- do.call(contrast, c(list(emm, method = method, adjust = "none"), extra))
  s0 <- summary(con, infer = c(TRUE, TRUE), level = 1 - ALPHA)
  est <- s0$estimate; se <- s0$SE
  z <- est / se
  p <- 2 * pnorm(-abs(z))
  m <- length(p)
  stopifnot(max(abs(p - s0$p.value) / pmax(p, 1e-300)) < 1e-12)
  sb <- summary(update(con, adjust = "bonferroni"), infer = c(TRUE, TRUE), level = 1 - ALPHA)
  ss <- summary(update(con, adjust = "sidak"), infer = c(TRUE, TRUE), level = 1 - ALPHA)
  sh <- summary(update(con, adjust = "holm"), infer = c(FALSE, TRUE))
  sidak_p <- -expm1(m * log1p(-p))
  zs <- qnorm(0.5 * (1 - ALPHA)^(1 / m) + 0.5)
  zb <- qnorm(1 - ALPHA / (2 * m))
  seqb <- sequential(est, se, p, "seqbonferroni")
  seqs <- sequential(est, se, p, "seqsidak")
  checks <- c(
    sidak_p_vs_emmeans = max(abs(sidak_p - ss$p.value)),
    sidak_limits_vs_emmeans = max(abs(est - zs * se - ss$asymp.LCL) / se),
    bonferroni_p_vs_min_1_mp = max(abs(pmin(1, m * p) - sb$p.value)),
    bonferroni_limits_vs_z = max(abs(est - zb * se - sb$asymp.LCL) / se),
    holm_vs_step_down = max(abs(seqb$p - sh$p.value)))
  # Overall Wald test of the block: d'(CVC')^-d on the rank of CVC', checked
  # against emmeans' joint test (F with infinite denominator df, chi-square =
  # F df1; emmeans rounds the F ratio it reports).
  jt <- test(con, joint = TRUE)
  nn <- !is.na(con@bhat)
  L <- con@linfct[, nn, drop = FALSE]; d <- drop(L %*% con@bhat[nn]); S <- L %*% con@V %*% t(L)
  e <- eigen(S, symmetric = TRUE); r <- sum(e$values > 1e-10 * max(e$values))
  w_direct <- sum((crossprod(e$vectors[, 1:r, drop = FALSE], d))^2 / e$values[1:r])
  checks <- c(checks, joint_F_abs_diff = abs(jt$F.ratio - w_direct / r),
              joint_df_vs_rank = abs(jt$df1 - r))
  rows <- lapply(seq_len(m), function(i) list(
    label = as.character(s0$contrast[i]),
    estimate = est[i], std_error = se[i], chisq = z[i]^2, p = p[i],
    adjusted = list(
      lsd = list(p = p[i], lower = s0$asymp.LCL[i], upper = s0$asymp.UCL[i]),
      bonferroni = list(p = sb$p.value[i], lower = sb$asymp.LCL[i], upper = sb$asymp.UCL[i]),
      seqbonferroni = list(p = seqb$p[i], lower = seqb$lower[i], upper = seqb$upper[i]),
      sidak = list(p = sidak_p[i], lower = ss$asymp.LCL[i], upper = ss$asymp.UCL[i]),
      seqsidak = list(p = seqs$p[i], lower = seqs$lower[i], upper = seqs$upper[i]))))
  list(rows = rows, overall = list(chisq = w_direct, df = r, p = pchisq(w_direct, r, lower.tail = FALSE)),
       checks = checks)
}

# ---------------------------------------------------------------------------
# One model: the fit, korvel's covariance (maximum-likelihood scale), and
# every request.
emmeans_reference <- function(s) {
  d <- s$data
  fam <- switch(s$dist, poisson = poisson(s$link), binomial = binomial(s$link), normal = gaussian(s$link))
  # glm's own tolerances (its QR detects aliasing only above epsilon/1000),
  # then Newton-Raphson steps on the non-aliased columns until the step is
  # negligible; the covariance is the inverse information at the estimates.
  fit <- glm(s$formula, family = fam, data = d, control = glm.control(epsilon = 1e-10, maxit = 100))
  cf <- coef(fit); ok <- !is.na(cf)
  X <- model.matrix(fit)[, ok, drop = FALSE]; y <- fit$y; b <- cf[ok]
  for (it in 1:50) {
    eta <- drop(X %*% b); mu <- fam$linkinv(eta); me <- fam$mu.eta(eta); va <- fam$variance(mu)
    info <- crossprod(X * (me^2 / va), X)
    step <- solve(info, crossprod(X, me / va * (y - mu)))
    b <- b + drop(step)
    if (max(abs(step)) < 1e-15 * (1 + max(abs(b)))) break
  }
  eta <- drop(X %*% b); mu <- fam$linkinv(eta); me <- fam$mu.eta(eta); va <- fam$variance(mu)
  info <- crossprod(X * (me^2 / va), X)
  all_checks <- list(newton_steps = it, max_abs_score = max(abs(crossprod(X, me / va * (y - mu)))),
                     glm_coef_max_abs_diff = max(abs(cf[ok] - b)))
  fit$coefficients[ok] <- b
  # korvel's scale of the normal model is the maximum-likelihood estimate
  # RSS/N (R's dispersion is RSS/(N - p))
  phi <- if (s$dist == "normal") sum((y - mu)^2) / nrow(d) else 1
  V <- solve(info) * phi
  dimnames(V) <- list(names(b), names(b))
  linv <- fam$linkinv; dmu <- fam$mu.eta
  factors <- names(d)[sapply(d, is.factor)]
  factors <- setdiff(factors, s$dep)
  covariates <- s$covariates
  grid_weights <- if (isTRUE(s$incomplete)) "flat" else "equal"
  z <- qnorm(1 - ALPHA / 2)

  requests <- lapply(s$requests, function(q) {
    tables <- if (is.null(q$tables)) character() else q$tables
    at <- list()
    for (v in names(q$control)) at[[v]] <- q$control[[v]]
    cov_values <- sapply(covariates, function(v) if (v %in% names(at)) at[[v]] else mean(d[[v]]))
    spec <- if (length(tables)) tables else ~1
    emm <- update(emmeans(fit, spec, at = at, vcov. = V, weights = grid_weights), df = Inf)
    sm <- summary(emm, infer = c(TRUE, FALSE))
    if (length(tables)) {
      codes <- sapply(tables, function(f) as.integer(sm[[f]]) - 1L)
      if (!is.matrix(codes)) codes <- matrix(codes, nrow = nrow(sm))
    } else {
      codes <- matrix(integer(), nrow = 1, ncol = 0)
    }
    eta <- sm$emmean; se <- sm$SE
    original <- q$scale == "original"
    mu <- linv(eta); se_mu <- se * abs(dmu(eta))
    lo <- linv(eta - z * se); hi <- linv(eta + z * se)
    cells <- lapply(seq_len(nrow(sm)), function(i) {
      est <- !is.na(eta[i])
      list(categories = I(unname(codes[i, ])), estimable = est,
           mean = if (!est) NULL else if (original) mu[i] else eta[i],
           std_error = if (!est) NULL else if (original) se_mu[i] else se[i],
           lower = if (!est) NULL else if (original) min(lo[i], hi[i]) else eta[i] - z * se[i],
           upper = if (!est) NULL else if (original) max(lo[i], hi[i]) else eta[i] + z * se[i])
    })
    # the back-transformed summary of emmeans itself, as a check
    if (original && s$link != "identity") {
      sr <- summary(emm, type = "response", infer = c(TRUE, FALSE))
      rc <- intersect(c("rate", "prob", "response"), names(sr))[1]
      ok <- !is.na(eta)
      all_checks[[paste0("request_", length(all_checks) + 1, "_response_scale_vs_emmeans")]] <<-
        max(abs(sr[[rc]][ok] - mu[ok]) / mu[ok], abs(sr$SE[ok] - se_mu[ok]) / se_mu[ok])
    }

    blocks <- NULL
    if (!is.null(q$compare)) {
      others <- setdiff(tables, q$compare)
      combos <- if (length(others)) expand.grid(lapply(others, function(f) levels(d[[f]])),
                                                stringsAsFactors = FALSE) else data.frame(row.names = 1)
      if (length(others)) names(combos) <- others
      blocks <- list()
      for (b in seq_len(nrow(combos))) {
        at_b <- at
        for (f in others) at_b[[f]] <- combos[b, f]
        eb <- update(emmeans(fit, q$compare, at = at_b, vcov. = V, weights = grid_weights), df = Inf)
        sb <- summary(eb)
        ok <- !is.na(sb$emmean)
        if (sum(ok) < 2) next
        eb <- eb[which(ok)]
        if (original) eb <- regrid(eb)
        levs <- as.character(summary(eb)[[q$compare]])
        lev_codes <- match(levs, levels(d[[q$compare]])) - 1L
        res <- switch(q$contrast,
          pairwise = block_contrasts(eb, "pairwise"),
          simple = block_contrasts(eb, "trt.vs.ctrl",
                                   list(ref = if (is.null(q$reference)) length(levs) else match(q$reference, lev_codes))),
          repeated = block_contrasts(eb, "consec", list(reverse = TRUE)),
          deviation = block_contrasts(eb, "eff"),
          block_contrasts(eb, contrast_rows(q$contrast, levs, metric = q$metric[seq_along(levs)])))
        if (q$contrast == "pairwise") {
          pairs <- combn(lev_codes, 2)
          for (i in seq_along(res$rows)) res$rows[[i]]$pair <- I(pairs[, i])
        }
        if (q$contrast == "deviation") {
          # del.eff (each level against the mean of the others) is eff
          # scaled by k/(k - 1)
          dl <- summary(contrast(eb, "del.eff", adjust = "none"))
          k <- length(levs)
          all_checks[[paste0("block_", length(all_checks) + 1, "_eff_vs_scaled_del_eff")]] <<-
            max(abs(sapply(res$rows, `[[`, "estimate") - dl$estimate * (k - 1) / k))
        }
        if (q$contrast == "polynomial" && length(unique(diff(q$metric[seq_along(levs)]))) == 1) {
          # equally spaced metric: emmeans' own "poly" scaled to unit rows
          ps <- summary(contrast(eb, "poly", adjust = "none"))
          cf <- sapply(emmeans:::poly.emmc(levs), function(v) sqrt(sum(v^2)))
          all_checks[[paste0("block_", length(all_checks) + 1, "_poly_vs_emmeans")]] <<-
            max(abs(sapply(res$rows, `[[`, "estimate") - ps$estimate / cf[seq_len(nrow(ps))]))
        }
        for (nm in names(res$checks)) {
          all_checks[[paste0("block_", length(all_checks) + 1, "_", nm)]] <<- unname(res$checks[nm])
        }
        other_codes <- if (length(others)) as.list(sapply(others, function(f) match(combos[b, f], levels(d[[f]])) - 1L))
                       else setNames(list(), character())
        blocks[[length(blocks) + 1]] <- list(other = other_codes, levels = I(lev_codes),
                                             contrasts = res$rows, overall = res$overall)
      }
    }
    c(q, list(covariate_values = as.list(cov_values), cells = cells, blocks = blocks))
  })

  if (!is.null(s$csv_write)) write_data_csv(d, s$csv)
  effects <- s$effects
  write_fixture(list(
    versions = versions(c("stats", "emmeans")),
    title = s$title, source = s$source,
    model = list(distribution = s$dist, link = s$link, dependent = s$dep, trials = NULL, offset = NULL,
                 binary_event = s$binary_event, intercept = TRUE, effects = I(effects),
                 factors = factor_info(d[, setdiff(names(d), s$dep), drop = FALSE]),
                 covariates = I(covariates),
                 scale = if (s$dist == "normal") "maximum likelihood" else "fixed at 1"),
    data = s$csv,
    alpha = ALPHA,
    conventions = I(c(
      "Asymptotic (z) reference distribution (emmeans df = Inf); limits at the 95% level.",
      if (isTRUE(s$incomplete))
        "Incomplete design: the means average the linear predictor over the cells observed in the data (emmeans weights = \"flat\"); with equal weights over all cells a mean that needs the missing cell is not estimable (NA in emmeans), and korvel reports only the observed cells."
      else "Complete design: the means average the linear predictor over the levels of the other factors with equal weights (emmeans weights = \"equal\").",
      "Covariates not named in control are held at their means over the fitted records.",
      "Scale original: mean = inverse link of the averaged linear predictor, standard error by the delta method, limits = inverse link of the linear-predictor limits (ordered); scale transformed: the linear predictor itself. The contrasts of the original scale are taken on the back-transformed cell means (emmeans regrid), their covariance by the delta method.",
      "Cells: categories are 0-based codes of the request's factors in tables order; estimable false marks a cell emmeans cannot estimate (korvel leaves it out).",
      "Blocks: one per combination of the other factors of the request (other: their codes), over the estimable levels of the compared factor (levels); every block is its own family of comparisons.",
      "Contrasts: pairwise a - b for a < b in level order (korvel also lists b - a with the sign reversed); simple: emmeans trt.vs.ctrl, each level against the reference (default the last level); repeated: emmeans consec with reverse = TRUE (level r - level r + 1); deviation: emmeans eff (each level against the mean of all levels; del.eff scaled by (k - 1)/k); difference (each level against the mean of the earlier ones), Helmert (each level against the mean of the later ones) and polynomial (contr.poly over the metric, rows of unit length) as custom coefficient lists.",
      "adjusted: lsd = unadjusted p and limits at 1 - alpha; bonferroni = emmeans bonferroni (min(1, m p), limits at 1 - alpha/(2m)); sidak = 1 - (1 - p)^m (through expm1 and log1p; emmeans' own value loses digits for small p) with emmeans' sidak limits; seqbonferroni = emmeans holm (checked against the step-down formula); seqsidak = step-down Sidak from the unadjusted p. The limits of the two sequential methods follow korvel's step-down interval rule (see sequential() in the script).",
      "overall: Wald chi-square d'(CVC')^-d of the block's contrast matrix C (V the covariance of the block's means), df the rank of CVC'; checked against emmeans' joint test, which reports its F ratio rounded (checks.*joint_F_abs_diff).",
      s$conventions)),
    requests = requests,
    checks = all_checks
  ), paste0(s$name, ".json"))
}

read_coded <- function(file, factors, labels = list()) {
  d <- read.csv(file.path(REF_OUT, file))
  for (f in factors) {
    lv <- sort(unique(d[[f]]))
    d[[f]] <- factor(d[[f]], levels = lv, labels = if (is.null(labels[[f]])) as.character(lv) else labels[[f]])
  }
  d
}

# ---------------------------------------------------------------------------
ins <- read_coded("insurance.csv", c("District", "Group", "Age"))
ins <- ins[, c("Claims", "District", "Age")]
emmeans_reference(list(
  name = "emmeans_poisson_insurance", csv = "insurance.csv", data = ins, dep = "Claims",
  formula = Claims ~ District * Age, effects = c("District", "Age", "District*Age"),
  dist = "poisson", link = "log", covariates = character(),
  title = "Poisson, log link, two factors with their interaction",
  source = "insurance.csv (MASS::Insurance); Group and the offset left out of the model",
  requests = list(
    list(tables = c("District", "Age"), scale = "original", compare = "Age", contrast = "pairwise"),
    list(tables = c("District", "Age"), scale = "transformed", compare = "District", contrast = "simple",
         reference = 1L),
    list(tables = "Age", scale = "original", compare = "Age", contrast = "deviation"),
    list(tables = "Age", scale = "transformed", compare = "Age", contrast = "difference"),
    list(tables = "District", scale = "original", compare = "District", contrast = "helmert"),
    list(tables = "District", scale = "original", compare = "District", contrast = "repeated"),
    list(tables = "Age", scale = "transformed", compare = "Age", contrast = "polynomial",
         metric = c(1, 2, 4, 8)),
    list(tables = "Age", scale = "original", compare = "Age", contrast = "polynomial",
         metric = c(20, 27, 32.5, 40)),
    list(tables = "District", scale = "original", compare = "District", contrast = "simple"),
    list(scale = "original"),
    list(scale = "transformed"))))

bw <- read_coded("birthwt.csv", c("race", "smoke", "ht"))
bw <- bw[, c("low", "race", "smoke", "age", "lwt")]
emmeans_reference(list(
  name = "emmeans_logit_birthwt", csv = "birthwt.csv", data = bw, dep = "low",
  formula = low ~ race * smoke + age + lwt, effects = c("race", "smoke", "race*smoke", "age", "lwt"),
  dist = "binomial", link = "logit", covariates = c("age", "lwt"), binary_event = "low = 1",
  title = "Binomial (0/1), logit link, covariates held at CONTROL values",
  source = "birthwt.csv (MASS::birthwt); ht left out of the model",
  conventions = c("The event is low = 1 (R's glm models P(low = 1)): korvel's dependent reference category 0 (REFERENCE = FIRST)."),
  requests = list(
    list(tables = c("race", "smoke"), control = list(age = 30), scale = "original", compare = "race",
         contrast = "pairwise"),
    list(tables = "race", control = list(age = 30, lwt = 120), scale = "original", compare = "race",
         contrast = "simple", reference = 0L),
    list(tables = "smoke", control = list(age = 20), scale = "transformed", compare = "smoke",
         contrast = "pairwise"),
    list(tables = c("smoke", "race"), control = list(age = 30), scale = "original", compare = "race",
         contrast = "helmert"),
    list(control = list(age = 25), scale = "original"))))

mt <- read_coded("mtcars.csv", c("cyl", "am"))
emmeans_reference(list(
  name = "emmeans_normal_mtcars", csv = "mtcars.csv", data = mt, dep = "mpg",
  formula = mpg ~ cyl * am + wt, effects = c("cyl", "am", "cyl*am", "wt"),
  dist = "normal", link = "identity", covariates = "wt",
  title = "Normal, identity link, maximum-likelihood scale, covariate at its mean",
  source = "mtcars.csv (datasets::mtcars: mpg, cyl, am, wt)",
  conventions = c("The covariance is vcov(glm) times (N - p)/N: korvel's maximum-likelihood scale."),
  requests = list(
    list(tables = c("cyl", "am"), scale = "original", compare = "cyl", contrast = "deviation"),
    list(tables = "cyl", scale = "original", compare = "cyl", contrast = "polynomial", metric = c(4, 6, 8)),
    list(tables = "cyl", scale = "transformed", compare = "cyl", contrast = "difference"),
    list(tables = "am", scale = "original", compare = "am", contrast = "repeated"),
    list(scale = "original"))))

wb <- read_coded("warpbreaks.csv", c("wool", "tension"))
wbi <- wb[!(wb$wool == "0" & wb$tension == "2"), ]
emmeans_reference(list(
  name = "emmeans_poisson_incomplete", csv = "warpbreaks_incomplete.csv", csv_write = TRUE, data = wbi,
  dep = "breaks", formula = breaks ~ wool * tension, effects = c("wool", "tension", "wool*tension"),
  dist = "poisson", link = "log", covariates = character(), incomplete = TRUE,
  title = "Poisson, log link, incomplete two-factor design",
  source = "warpbreaks.csv (datasets::warpbreaks) without the 9 looms of wool A (code 0), tension H (code 2)",
  requests = list(
    list(tables = "wool", scale = "original", compare = "wool", contrast = "pairwise"),
    list(tables = "tension", scale = "transformed", compare = "tension", contrast = "pairwise"),
    list(tables = c("wool", "tension"), scale = "original", compare = "tension", contrast = "pairwise"),
    list(tables = c("wool", "tension"), scale = "transformed", compare = "wool", contrast = "pairwise"),
    list(tables = c("wool", "tension"), scale = "original", compare = "tension", contrast = "repeated"))))
