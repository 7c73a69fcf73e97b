# Shared machinery of the whole-fit reference scripts in tools/reference/.
#
# Every script fits one model family with R, converts the results to the
# conventions of korvel and writes two files under tests/data/reference/:
#   <data>.csv   the data exactly as fitted, one file per data set, shared by
#                the fixtures fitted to it (factors as 0-based category codes
#                in R's level order, so that the last code is the last level);
#   <name>.json  the reference results (see write_fixture for the layout).
#
# Conventions of korvel that the fixtures follow:
#   * Overparameterised coding: each factor effect has one column per observed
#     category combination (combinations in lexicographic order of the codes,
#     first factor slowest). Columns that are linear combinations of earlier
#     columns are redundant (estimate 0, no standard error). For complete
#     designs this is R's contr.treatment with base = number of levels
#     (contr.SAS): the last category is the reference.
#   * The scale of the normal, gamma, inverse Gaussian and Tweedie families is
#     the maximum-likelihood estimate; binomial, Poisson and negative binomial
#     have the scale fixed at 1.
#   * Standard errors come from the inverse of the observed information matrix
#     at the estimates (the fit ends with Newton-Raphson steps), over the
#     non-redundant regression parameters plus log(scale) or log(k) when that
#     one is estimated. The regression block of that inverse is the reported
#     covariance; the standard error of the scale (or of k) is
#     value * sqrt(-1/h), h being the second derivative of the log-likelihood
#     with respect to log(scale) (or log(k)) alone.
#   * Information criteria use the full log-likelihood, k = number of
#     non-redundant regression parameters (+1 for an estimated scale or k):
#     AIC = -2l + 2k, AICC = -2l + 2kN'/(N'-k-1), BIC = -2l + k log N',
#     CAIC = -2l + k (log N' + 1).

suppressPackageStartupMessages({
  library(jsonlite)
  library(numDeriv)
  library(car)
  library(MASS)
  library(statmod)
})

ref_this_file <- function() {
  f <- sub("^--file=", "", grep("^--file=", commandArgs(FALSE), value = TRUE))
  if (length(f) != 1) stop("run the reference scripts with Rscript")
  normalizePath(f)
}
REF_SCRIPT <- ref_this_file()
REF_OUT <- normalizePath(file.path(dirname(REF_SCRIPT), "..", "..", "tests", "data", "reference"),
                         mustWork = FALSE)
dir.create(REF_OUT, recursive = TRUE, showWarnings = FALSE)
REF_COMMAND <- paste("Rscript tools/reference/", basename(REF_SCRIPT), sep = "")

versions <- function(pkgs) {
  v <- lapply(pkgs, function(p) as.character(packageVersion(p)))
  names(v) <- pkgs
  c(list(R = R.version.string), v)
}

# ---------------------------------------------------------------------------
# Links: g, inverse, g'(mu) and g''(mu). The derivatives take eta as well, so
# that the probit does not lose precision by going through qnorm(mu).
make_link <- function(name) {
  switch(name,
    identity = list(name = name, inv = function(eta) eta,
                    d1 = function(mu, eta) rep(1, length(mu)),
                    d2 = function(mu, eta) rep(0, length(mu))),
    log = list(name = name, inv = exp,
               d1 = function(mu, eta) 1 / mu,
               d2 = function(mu, eta) -1 / mu^2),
    inverse = list(name = name, inv = function(eta) 1 / eta,
                   d1 = function(mu, eta) -1 / mu^2,
                   d2 = function(mu, eta) 2 / mu^3),
    logit = list(name = name, inv = plogis,
                 d1 = function(mu, eta) 1 / (mu * (1 - mu)),
                 d2 = function(mu, eta) (2 * mu - 1) / (mu * (1 - mu))^2),
    probit = list(name = name, inv = pnorm,
                  d1 = function(mu, eta) 1 / dnorm(eta),
                  d2 = function(mu, eta) eta / dnorm(eta)^2),
    stop("unknown link ", name))
}

# Variance functions V(mu), V'(mu).
make_variance <- function(dist, k = NA, p = NA) {
  switch(dist,
    normal = list(V = function(mu) rep(1, length(mu)), dV = function(mu) rep(0, length(mu))),
    binomial = list(V = function(mu) mu * (1 - mu), dV = function(mu) 1 - 2 * mu),
    poisson = list(V = function(mu) mu, dV = function(mu) rep(1, length(mu))),
    gamma = list(V = function(mu) mu^2, dV = function(mu) 2 * mu),
    invgauss = list(V = function(mu) mu^3, dV = function(mu) 3 * mu^2),
    negbin = list(V = function(mu) mu + k * mu^2, dV = function(mu) 1 + 2 * k * mu),
    tweedie = list(V = function(mu) mu^p, dV = function(mu) p * mu^(p - 1)),
    stop("unknown distribution ", dist))
}

# Tweedie log-density (1 < p < 2) as the compound Poisson-gamma law:
# N ~ Poisson(lambda), Y | N = n ~ Gamma(n a, scale s), with
# lambda = mu^(2-p) / (phi (2-p)), a = (2-p)/(p-1), s = phi (p-1) mu^(p-1);
# P(Y = 0) = exp(-lambda); for y > 0 the sum over n >= 1, taken in log space
# far enough that the neglected tail is below exp(-40) of the largest term.
dtweedie_cpg <- function(y, mu, phi, p) {
  lambda <- mu^(2 - p) / (phi * (2 - p))
  a <- (2 - p) / (p - 1)
  s <- phi * (p - 1) * mu^(p - 1)
  out <- numeric(length(y))
  for (i in seq_along(y)) {
    if (y[i] == 0) { out[i] <- -lambda[i]; next }
    nmax <- 200
    repeat {
      n <- 1:nmax
      t <- dpois(n, lambda[i], log = TRUE) + dgamma(y[i], shape = n * a, scale = s[i], log = TRUE)
      m <- max(t)
      if (t[nmax] < m - 40 && which.max(t) < nmax) break
      nmax <- nmax * 2
    }
    out[i] <- m + log(sum(exp(t - m)))
  }
  out
}

# The same density by the series of Dunn and Smyth (2005): for y > 0
# f = exp{(y mu^(1-p)/(1-p) - mu^(2-p)/(2-p)) / phi} / y * sum_j W_j,
# log W_j = j log z - lgamma(j+1) - lgamma(-j alpha), alpha = (2-p)/(1-p),
# log z = alpha log(p-1) - alpha log y - log(2-p) - (1-alpha) log phi;
# summed over j = 1 .. 4000 here (a second, independent computation).
dtweedie_series <- function(y, mu, phi, p) {
  alpha <- (2 - p) / (1 - p)
  out <- -mu^(2 - p) / (phi * (2 - p))
  j <- 1:4000
  for (i in which(y > 0)) {
    logz <- alpha * log(p - 1) - alpha * log(y[i]) - log(2 - p) - (1 - alpha) * log(phi)
    lw <- j * logz - lgamma(j + 1) - lgamma(-j * alpha)
    m <- max(lw)
    out[i] <- (y[i] * mu[i]^(1 - p) / (1 - p) - mu[i]^(2 - p) / (2 - p)) / phi - log(y[i]) +
      m + log(sum(exp(lw - m)))
  }
  out
}

# Full log-likelihood of one record set. a = trials for the binomial (y the
# proportion), 1 otherwise.
loglik_full <- function(dist, y, mu, phi, a, k = NA, p = NA) {
  switch(dist,
    normal = sum(dnorm(y, mu, sqrt(phi), log = TRUE)),
    binomial = sum(dbinom(round(y * a), a, mu, log = TRUE)),
    poisson = sum(dpois(y, mu, log = TRUE)),
    gamma = sum(dgamma(y, shape = 1 / phi, rate = 1 / (phi * mu), log = TRUE)),
    invgauss = sum(dinvgauss(y, mean = mu, dispersion = phi, log = TRUE)),
    negbin = sum(dnbinom(y, size = 1 / k, mu = mu, log = TRUE)),
    tweedie = sum(dtweedie_cpg(y, mu, phi, p)))
}

# Full minus kernel log-likelihood (the part that does not depend on mu, and
# for these families not on the scale either).
loglik_constant <- function(dist, y, a) {
  switch(dist,
    normal = -length(y) * 0.5 * log(2 * pi),
    binomial = sum(lchoose(a, round(y * a))),
    poisson = -sum(lgamma(y + 1)),
    gamma = -sum(log(y)),
    invgauss = -length(y) * 0.5 * log(2 * pi),
    negbin = -sum(lgamma(y + 1)),
    tweedie = -sum(log(y[y > 0])))
}

unit_deviance <- function(dist, y, mu, k = NA, p = NA) {
  ylogy <- function(y, mu) ifelse(y > 0, y * log(y / mu), 0)
  switch(dist,
    normal = (y - mu)^2,
    binomial = 2 * (ylogy(y, mu) + ylogy(1 - y, 1 - mu)),
    poisson = 2 * (ylogy(y, mu) - (y - mu)),
    gamma = 2 * (y / mu - log(y / mu) - 1),
    invgauss = (y - mu)^2 / (mu^2 * y),
    negbin = 2 * (ylogy(y, mu) - (y + 1 / k) * log((y + 1 / k) / (mu + 1 / k))),
    tweedie = 2 * (y^(2 - p) / ((1 - p) * (2 - p)) - y * mu^(1 - p) / (1 - p) +
                     mu^(2 - p) / (2 - p)))
}

# ---------------------------------------------------------------------------
# Overparameterised design of korvel. `effects` is a list of character
# vectors (the variables of each effect, factors and covariates); factors are
# R factors of `data`.
build_design <- function(data, effects, intercept = TRUE) {
  cols <- list(); nm <- character(); eff <- integer(); rname <- character()
  if (intercept) {
    cols[[1]] <- rep(1, nrow(data)); nm <- "(Intercept)"; eff <- 0L; rname <- "(Intercept)"
  }
  for (e in seq_along(effects)) {
    vars <- effects[[e]]
    facs <- vars[sapply(vars, function(v) is.factor(data[[v]]))]
    covs <- setdiff(vars, facs)
    covprod <- rep(1, nrow(data))
    for (v in covs) covprod <- covprod * data[[v]]
    if (length(facs) == 0) {
      cols[[length(cols) + 1]] <- covprod
      nm <- c(nm, paste(covs, collapse = "*")); eff <- c(eff, e)
      rname <- c(rname, paste(covs, collapse = ":"))
      next
    }
    codes <- sapply(facs, function(f) as.integer(data[[f]]))
    if (!is.matrix(codes)) codes <- matrix(codes, ncol = length(facs))
    combos <- unique(codes)
    combos <- combos[do.call(order, as.data.frame(combos)), , drop = FALSE]
    for (r in seq_len(nrow(combos))) {
      hit <- apply(codes, 1, function(z) all(z == combos[r, ]))
      cols[[length(cols) + 1]] <- as.numeric(hit) * covprod
      labs <- sapply(seq_along(facs), function(i) levels(data[[facs[i]]])[combos[r, i]])
      nm <- c(nm, paste(c(sprintf("[%s=%s]", facs, labs), covs), collapse = "*"))
      rname <- c(rname, paste(c(paste0(facs, labs), covs), collapse = ":"))
      eff <- c(eff, e)
    }
  }
  X <- do.call(cbind, cols)
  colnames(X) <- nm
  list(X = X, names = nm, effect = eff, rname = rname,
       effect_names = sapply(effects, paste, collapse = "*"))
}

# Non-redundant columns: a column is redundant when it lies (relative
# tolerance 1e-9) in the span of the non-redundant columns before it.
nonredundant <- function(X, tol = 1e-9) {
  keep <- logical(ncol(X)); Q <- NULL
  for (j in seq_len(ncol(X))) {
    v <- X[, j]
    r <- if (is.null(Q)) v else v - Q %*% crossprod(Q, v)
    if (sqrt(sum(r^2)) > tol * max(1, sqrt(sum(v^2)))) {
      keep[j] <- TRUE
      Q <- cbind(Q, r / sqrt(sum(r^2)))
    }
  }
  keep
}

# Observed information of the regression parameters (columns of X), and the
# cross terms with log(scale) or log(k).
glm_info <- function(X, y, mu, eta, a, phi, link, vf) {
  V <- vf$V(mu); dV <- vf$dV(mu); g1 <- link$d1(mu, eta); g2 <- link$d2(mu, eta)
  wE <- a / (phi * V * g1^2)
  wO <- wE + a * (y - mu) * (dV * g1 + V * g2) / (phi * V^2 * g1^3)
  list(expected = crossprod(X * wE, X), observed = crossprod(X * wO, X), wE = wE, wO = wO,
       score = colSums(X * (a * (y - mu) / (V * g1 * phi))))
}

# ---------------------------------------------------------------------------
# Type I (sequential) Wald tests. For effect e with the columns P of the
# effects before it (intercept included), its own non-redundant columns E and
# the later columns R, the hypothesis is L = [0, I, S_EE.P^-1 S_ER.P] with
# S = X'WX and S_AB.P = S_AB - S_AP S_PP^-1 S_PB (the rows of X'WX swept over
# P and E); statistic (L b)' (L C L')^-1 (L b).
type1_wald <- function(S, beta, C, effect, effect_names) {
  out <- list()
  for (e in seq_along(effect_names)) {
    P <- which(effect < e); E <- which(effect == e); R <- which(effect > e)
    if (length(E) == 0) {
      out[[e]] <- list(effect = effect_names[e], df = 0L, chisq = NA, p = NA); next
    }
    adj <- function(A, B) {
      if (length(P) == 0) return(S[A, B, drop = FALSE])
      S[A, B, drop = FALSE] - S[A, P, drop = FALSE] %*% solve(S[P, P, drop = FALSE], S[P, B, drop = FALSE])
    }
    L <- matrix(0, length(E), length(beta))
    L[, E] <- diag(length(E))
    if (length(R) > 0) L[, R] <- solve(adj(E, E), adj(E, R))
    d <- L %*% beta
    w <- as.numeric(t(d) %*% solve(L %*% C %*% t(L), d))
    out[[e]] <- list(effect = effect_names[e], df = length(E), chisq = w,
                     p = pchisq(w, length(E), lower.tail = FALSE))
  }
  out
}

# Check of type1_wald for a canonical link: the sequential weighted sums of
# squares of the working response (QR in column order) over the scale.
type1_by_qr <- function(X, z, w, phi, effect, effect_names) {
  qrx <- qr(X * sqrt(w))
  stopifnot(qrx$rank == ncol(X), all(qrx$pivot == seq_len(ncol(X))))
  eff <- qr.qty(qrx, z * sqrt(w))[seq_len(ncol(X))]
  sapply(seq_along(effect_names), function(e) sum(eff[effect == e]^2) / phi)
}

# Type III Wald tests by car::Anova on a sum-to-zero coded fit whose
# covariance matrix is given; also computed directly as b_e' C_ee^-1 b_e.
type3_car <- function(mod_sum, V_sum) {
  invisible(capture.output(a <- suppressMessages(
    car::Anova(mod_sum, type = 3, test.statistic = "Wald", vcov. = V_sum))))
  asgn <- attr(model.matrix(mod_sum), "assign")
  tl <- attr(terms(mod_sum), "term.labels")
  b <- coef(mod_sum)
  rows <- list(); maxdiff <- 0
  for (i in seq_len(nrow(a))) {
    lab <- rownames(a)[i]
    idx <- if (lab == "(Intercept)") which(asgn == 0) else which(asgn == match(lab, tl))
    direct <- as.numeric(t(b[idx]) %*% solve(V_sum[idx, idx, drop = FALSE], b[idx]))
    maxdiff <- max(maxdiff, abs(direct - a$Chisq[i]) / max(1, a$Chisq[i]))
    rows[[i]] <- list(effect = lab, df = a$Df[i], chisq = a$Chisq[i], p = a[["Pr(>Chisq)"]][i])
  }
  list(rows = rows, direct_rel_diff = maxdiff)
}

r_effect_label <- function(vars) paste(vars, collapse = ":")

# ---------------------------------------------------------------------------
# Output helpers.
write_data_csv <- function(df, file, digits17 = character()) {
  out <- df
  for (v in names(out)) {
    if (is.factor(out[[v]])) out[[v]] <- as.integer(out[[v]]) - 1L
    else if (v %in% digits17) out[[v]] <- sprintf("%.17g", out[[v]])
    else if (is.numeric(out[[v]])) out[[v]] <- as.character(out[[v]])
  }
  write.csv(out, file.path(REF_OUT, file), row.names = FALSE, quote = FALSE)
}

factor_info <- function(df) {
  f <- names(df)[sapply(df, is.factor)]
  res <- lapply(f, function(v) list(codes = I(seq_along(levels(df[[v]])) - 1L),
                                    labels = I(levels(df[[v]]))))
  names(res) <- f
  res
}

write_fixture <- function(x, file) {
  x <- c(list(generated_by = REF_COMMAND), x)
  write_json(x, file.path(REF_OUT, file), auto_unbox = TRUE, digits = NA, pretty = TRUE,
             na = "null", null = "null")
  cat("wrote", file, "\n")
}

info_criteria <- function(ll, k, nprime) {
  list(aic = -2 * ll + 2 * k,
       aicc = if (nprime - k - 1 > 0) -2 * ll + 2 * k * nprime / (nprime - k - 1) else NA,
       bic = -2 * ll + k * log(nprime),
       caic = -2 * ll + k * (log(nprime) + 1))
}

CONVENTION_NOTES <- c(
  "Factor columns of the CSV hold 0-based category codes in R's level order (model.factors lists the labels); the last code is the reference category.",
  "Parameters follow korvel's overparameterised coding: intercept, then every effect in model order with one column per observed category combination (lexicographic in the codes, first factor slowest); redundant (aliased) columns have estimate 0 and std_error null. R was fitted with contr.treatment(K, base = K) (contr.SAS), which gives the same estimates for the non-redundant columns.",
  "Information criteria from the full log-likelihood with k = non-redundant regression parameters (+1 for an estimated scale or negative binomial k): AIC = -2l+2k, AICC = -2l+2kN'/(N'-k-1), BIC = -2l+k log N', CAIC = -2l+k(log N'+1).",
  "Covariance: the default hybrid method ends with Newton-Raphson steps, so standard errors come from the observed information at the estimates (for canonical links it equals the expected one). When the scale or k is estimated, the information matrix is taken over (non-redundant beta, log scale or log k) and inverted whole; its beta block is the reported covariance (covariance.matrix). For the normal, gamma, inverse Gaussian and Tweedie families the beta-log(scale) cross terms are the beta score, zero at the estimates, so this equals the inverse of the beta block alone. The standard error of the scale (or k) is value * sqrt(-1/h), h the second derivative of the log-likelihood in log(scale) (or log k) alone; a fixed scale or k has standard error 0.",
  "Omnibus test: 2(l1 - l0) with l0 the full log-likelihood of the intercept-only model fitted by maximum likelihood (with its own scale or k when those are estimated); df = difference of the numbers of non-redundant regression parameters.",
  "Type III: car::Anova(type = 3, test.statistic = \"Wald\", vcov. = V) on the same model refitted with contr.sum coding, V being korvel's covariance (observed information, maximum-likelihood scale) of that parameterisation; checked against b_e' V_ee^-1 b_e computed directly. The intercept's own Type III row is given separately as type3_intercept.",
  "Type I: Wald statistic (Lb)'(LCL')^-1(Lb) of the sequential hypothesis L = [0, I, S_EE.P^-1 S_ER.P] built from S = X'WX (W the working weights a/(V g'^2) at the estimates; P the columns before the effect, E its non-redundant columns, R the later ones), C the reported covariance. R has no Wald Type I for GLMs, so it is computed here from the fit's X, W, estimates and covariance; for canonical links it is checked against the sequential weighted sums of squares of the working response divided by the scale (QR)."
)

# ---------------------------------------------------------------------------
# Whole-fit reference of one generalized linear model (every distribution but
# the ordinal multinomial). Fields of `s`:
#   name, title, data (exactly the fitted variables; factors as R factors),
#   dep (response, or events when trials is given), trials, offset (column
#   names or NULL), effects (list of character vectors), intercept,
#   dist, link, k (negative binomial: a number, or "MLE"), p (Tweedie power),
#   binary_event (text: which value is the event of a 0/1 response),
#   formula_words, source, notes, csv (data file name; default <name>.csv).
glm_reference <- function(s) {
  d <- s$data; n <- nrow(d)
  if (is.null(s$intercept)) s$intercept <- TRUE
  dist <- s$dist; link <- make_link(s$link)
  scale_mle <- dist %in% c("normal", "gamma", "invgauss", "tweedie")
  k_mle <- identical(s$k, "MLE")
  D <- build_design(d, s$effects, s$intercept)
  keep <- nonredundant(D$X)
  Xn <- D$X[, keep, drop = FALSE]; effn <- D$effect[keep]
  ev <- d[[s$dep]]
  a <- if (is.null(s$trials)) rep(1, n) else d[[s$trials]]
  y <- ev / a
  off <- if (is.null(s$offset)) rep(0, n) else d[[s$offset]]
  p <- if (is.null(s$p)) NA else s$p

  r_family <- function(k) {
    switch(dist,
      normal = gaussian(s$link), binomial = binomial(s$link), poisson = poisson(s$link),
      gamma = Gamma(s$link), invgauss = inverse.gaussian(s$link),
      negbin = MASS::negative.binomial(theta = 1 / k, link = s$link),
      tweedie = statmod::tweedie(var.power = p, link.power = switch(s$link, log = 0, identity = 1)))
  }
  # Estimates of beta for a given k: R's glm, then Newton-Raphson steps on the
  # observed information until the step is negligible.
  fit_beta <- function(X, k) {
    resp <- if (is.null(s$trials)) ev else cbind(ev, a - ev)
    g <- suppressWarnings(glm(resp ~ 0 + X, family = r_family(k), offset = off,
                              control = glm.control(epsilon = 1e-12, maxit = 500)))
    stopifnot(!any(is.na(coef(g))))
    b <- coef(g); vf <- make_variance(dist, k, p)
    for (it in 1:50) {
      eta <- drop(X %*% b) + off; mu <- link$inv(eta)
      inf <- glm_info(X, y, mu, eta, a, 1, link, vf)
      step <- solve(inf$observed, inf$score)
      b <- b + step
      if (max(abs(step)) < 1e-14 * (1 + max(abs(b)))) break
    }
    eta <- drop(X %*% b) + off
    list(beta = b, eta = eta, mu = link$inv(eta), r_glm = g, r_coef = coef(g))
  }
  ll_at <- function(mu, phi, k) loglik_full(dist, y, mu, phi, a, k, p)
  # Maximum-likelihood scale at fixed means.
  ml_scale <- function(mu) {
    switch(dist,
      normal = sum((y - mu)^2) / n,
      invgauss = sum((y - mu)^2 / (mu^2 * y)) / n,
      gamma = , tweedie = {
        f <- function(lp) -ll_at(mu, exp(lp), NA)
        st <- log(sum(a * (y - mu)^2 / make_variance(dist, NA, p)$V(mu)) / n)
        o <- optimize(f, c(st - 3, st + 3), tol = 1e-12)
        # polish with Newton steps on a numerical derivative in log(phi)
        lp <- o$minimum
        for (i in 1:5) {
          g1 <- numDeriv::grad(function(t) ll_at(mu, exp(t), NA), lp)
          g2 <- numDeriv::hessian(function(t) ll_at(mu, exp(t), NA), lp)[1, 1]
          lp <- lp - g1 / g2
        }
        exp(lp)
      },
      1)
  }
  fit_model <- function(X) {
    if (dist == "negbin") {
      if (k_mle) {
        nb <- suppressWarnings(eval(bquote(glm.nb(ev ~ 0 + X + offset(off), link = .(as.name(s$link)),
                                      control = glm.control(epsilon = 1e-12, maxit = 200)))))
        lk <- log(1 / nb$theta)
        for (it in 1:200) {
          fb <- fit_beta(X, exp(lk))
          sk <- function(t) sum(dnbinom_dlogk(y, fb$mu, exp(t)))
          lk_new <- uniroot(sk, lk + c(-1, 1), tol = 1e-15, extendInt = "yes")$root
          done <- abs(lk_new - lk) < 1e-13
          lk <- lk_new
          if (done) break
        }
        fb <- fit_beta(X, exp(lk))
        return(c(fb, list(phi = 1, k = exp(lk), glm_nb = nb)))
      }
      fb <- fit_beta(X, s$k)
      return(c(fb, list(phi = 1, k = s$k)))
    }
    fb <- fit_beta(X, NA)
    c(fb, list(phi = if (scale_mle) ml_scale(fb$mu) else 1, k = NA))
  }

  fit <- fit_model(Xn)
  mu <- fit$mu; eta <- fit$eta; phi <- fit$phi; k <- fit$k
  vf <- make_variance(dist, k, p)
  inf <- glm_info(Xn, y, mu, eta, a, phi, link, vf)
  ll <- ll_at(mu, phi, k)
  const <- loglik_constant(dist, y, a)

  # Information matrix over (beta, log scale) or (beta, log k).
  anc <- if (scale_mle) "scale" else if (k_mle) "k" else "none"
  ll_anc <- function(t) if (anc == "scale") ll_at(mu, exp(t), k) else ll_at(mu, phi, exp(t))
  anc_value <- if (anc == "scale") phi else k
  h_anc <- NA; cross <- NULL
  if (anc != "none") {
    r <- y - mu
    h_anc <- switch(paste(dist, anc),
      "normal scale" = -0.5 * sum(r^2) / phi,
      "invgauss scale" = -0.5 * sum(r^2 / (mu^2 * y)) / phi,
      "gamma scale" = { nu <- 1 / phi; rr <- y / mu
                        nu * sum(log(rr * nu) - (nu * trigamma(nu) + digamma(nu)) + 2 - rr) },
      numDeriv::hessian(ll_anc, log(anc_value))[1, 1])
    if (anc == "scale") {
      cross <- inf$score
    } else {
      g1 <- link$d1(mu, eta)
      cross <- colSums(Xn * (k * r * mu^2 / (vf$V(mu)^2 * g1)))
    }
  }
  Iobs <- inf$observed
  if (anc != "none") Iobs <- rbind(cbind(Iobs, cross), c(cross, -h_anc))
  Cfull <- solve(Iobs)
  Cfull <- (Cfull + t(Cfull)) / 2
  pn <- ncol(Xn)
  C <- Cfull[1:pn, 1:pn, drop = FALSE]

  # Numerical check of the information matrix: numDeriv Hessian of the full
  # log-likelihood in (beta, log ancillary).
  llfun <- function(th) {
    e <- drop(Xn %*% th[1:pn]) + off; m <- link$inv(e)
    if (anc == "scale") ll_at(m, exp(th[pn + 1]), k)
    else if (anc == "k") ll_at(m, phi, exp(th[pn + 1]))
    else ll_at(m, phi, k)
  }
  th0 <- c(fit$beta, if (anc != "none") log(anc_value))
  Hnum <- -numDeriv::hessian(llfun, th0)
  info_check <- max(abs(Hnum - Iobs)) / max(abs(Iobs))
  grad_check <- max(abs(numDeriv::grad(llfun, th0)))

  # Parameter table in korvel's order.
  est <- rep(0, ncol(D$X)); se <- rep(NA, ncol(D$X))
  est[keep] <- fit$beta; se[keep] <- sqrt(diag(C))
  params <- data.frame(name = D$names, estimate = est, std_error = se, redundant = !keep,
                       stringsAsFactors = FALSE)
  scale_row <- data.frame(name = "(Scale)", estimate = phi,
                          std_error = if (anc == "scale") phi * sqrt(-1 / h_anc) else 0,
                          redundant = FALSE)
  params <- rbind(params, scale_row)
  if (dist == "negbin") {
    params <- rbind(params, data.frame(name = "(Negative binomial)", estimate = k,
                                       std_error = if (k_mle) k * sqrt(-1 / h_anc) else 0,
                                       redundant = FALSE))
  }

  # Goodness of fit.
  binary <- dist == "binomial" && is.null(s$trials)
  vars <- unique(unlist(s$effects))
  if (binary) {
    key <- do.call(paste, c(lapply(vars, function(v) as.character(d[[v]])), sep = "\r"))
    grp <- match(key, unique(key))
    ng <- tabulate(grp); rg <- as.numeric(tapply(ev, grp, sum)); mug <- as.numeric(tapply(mu, grp, mean))
    stopifnot(all(abs(tapply(mu, grp, function(z) diff(range(z)))) < 1e-12))
    dev <- sum(ng * unit_deviance(dist, rg / ng, mug))
    pear <- sum((rg - ng * mug)^2 / (ng * mug * (1 - mug)))
    Nd <- max(grp)
  } else {
    dev <- sum(a * unit_deviance(dist, y, mu, k, p))
    pear <- sum(a * (y - mu)^2 / vf$V(mu))
    Nd <- n
  }
  nprime <- if (is.null(s$trials)) n else sum(a)
  npar <- sum(keep)
  kic <- npar + (anc != "none")
  df <- Nd - npar - (anc == "k")
  fitstats <- c(list(
    deviance = dev, scaled_deviance = dev / phi, pearson_chisq = pear,
    scaled_pearson_chisq = pear / phi, df = df,
    deviance_per_df = if (df > 0) dev / df else NA, pearson_per_df = if (df > 0) pear / df else NA,
    log_likelihood = ll, log_likelihood_kernel = ll - const,
    n = Nd, n_prime = nprime, k = kic), info_criteria(ll, kic, nprime))

  # Omnibus test against the intercept-only model.
  X0 <- matrix(1, n, 1)
  f0 <- fit_model(X0)
  ll0 <- ll_at(f0$mu, f0$phi, f0$k)
  lr <- 2 * (ll - ll0)
  omnibus <- list(chisq = lr, df = npar - 1, p = pchisq(lr, npar - 1, lower.tail = FALSE),
                  null_log_likelihood = ll0, null_scale = f0$phi,
                  null_k = if (dist == "negbin") f0$k else NA)

  # Type III by car on the sum-to-zero coded model.
  dsum <- d
  terms_r <- sapply(s$effects, r_effect_label)
  make_sum_model <- function(terms_use) {
    fml <- as.formula(paste("resp ~", paste(c(if (s$intercept) "1" else "0", terms_use), collapse = " + ")))
    fv <- names(d)[sapply(d, is.factor)]
    ctr <- setNames(rep(list("contr.sum"), length(fv)), fv)
    dd <- d; dd$off <- off
    dd$resp <- if (is.null(s$trials)) ev else cbind(ev, a - ev)
    g <- suppressWarnings(glm(fml, family = r_family(k), data = dd, offset = off, contrasts = ctr,
                              control = glm.control(epsilon = 1e-12, maxit = 500)))
    g
  }
  g_sum <- make_sum_model(terms_r)
  dropped <- character()
  if (any(is.na(coef(g_sum)))) {
    asg <- attr(model.matrix(g_sum), "assign"); tl <- attr(terms(g_sum), "term.labels")
    na_terms <- unique(asg[is.na(coef(g_sum))])
    for (tt in na_terms) if (!all(is.na(coef(g_sum)[asg == tt])))
      stop("a partly aliased term: Type III by car is not defined here")
    dropped <- tl[na_terms]
    g_sum <- make_sum_model(setdiff(terms_r, dropped))
  }
  Xs <- model.matrix(g_sum)
  bs <- qr.solve(Xs, eta - off)          # the same fit in sum-to-zero coding
  stopifnot(max(abs(drop(Xs %*% bs) - (eta - off))) < 1e-8 * max(1, abs(eta)))
  sum_coding_r_diff <- max(abs(bs - coef(g_sum)))
  g_sum$coefficients <- bs
  infs <- glm_info(Xs, y, mu, eta, a, phi, link, vf)
  Is <- infs$observed
  if (anc != "none") {
    cross_s <- if (anc == "scale") infs$score else
      colSums(Xs * (k * (y - mu) * mu^2 / (vf$V(mu)^2 * link$d1(mu, eta))))
    Is <- rbind(cbind(Is, cross_s), c(cross_s, -h_anc))
  }
  Vs <- solve(Is)[seq_len(ncol(Xs)), seq_len(ncol(Xs)), drop = FALSE]
  dimnames(Vs) <- list(colnames(Xs), colnames(Xs))
  t3 <- type3_car(g_sum, Vs)
  t3rows <- Filter(function(r) r$effect != "(Intercept)", t3$rows)
  t3int <- Filter(function(r) r$effect == "(Intercept)", t3$rows)
  type3 <- lapply(seq_along(s$effects), function(e) {
    lab <- terms_r[e]
    if (lab %in% dropped) return(list(effect = D$effect_names[e], df = 0L, chisq = NA, p = NA))
    r <- Filter(function(z) z$effect == lab, t3rows)[[1]]
    r$effect <- D$effect_names[e]; r
  })

  # Type I.
  canonical <- (dist == "normal" && s$link == "identity") || (dist == "binomial" && s$link == "logit") ||
    (dist == "poisson" && s$link == "log") || (dist == "gamma" && s$link == "inverse")
  S <- crossprod(Xn * inf$wE, Xn)
  type1 <- type1_wald(S, fit$beta, C, effn, D$effect_names)
  checks <- list(max_abs_score = max(abs(inf$score)), numerical_gradient_max_abs = grad_check,
                 information_vs_numerical_hessian_rel = info_check,
                 type3_car_vs_direct_rel = t3$direct_rel_diff,
                 sum_coding_r_glm_coef_max_abs_diff = sum_coding_r_diff)
  if (canonical) {
    z <- eta - off + (y - mu) * link$d1(mu, eta)
    ss <- type1_by_qr(Xn, z, a / (vf$V(mu) * link$d1(mu, eta)^2), phi, effn, D$effect_names)
    w1 <- sapply(type1, function(r) r$chisq)
    ok <- !is.na(w1)
    checks$type1_vs_sequential_ss_rel <- max(abs(w1[ok] - ss[ok]) / pmax(1, ss[ok]))
  }
  extra <- list()
  if (!canonical) {
    So <- crossprod(Xn * inf$wO, Xn)
    extra$type1_observed_weights <- type1_wald(So, fit$beta, C, effn, D$effect_names)
  }

  # Cross-checks against R's own summaries.
  checks$r_glm_coef_max_abs_diff <- max(abs(fit$r_coef - fit$beta))
  rs <- summary(fit$r_glm)
  if (dist %in% c("poisson", "binomial", "negbin")) {
    se_r <- sqrt(diag(summary(fit$r_glm, dispersion = 1)$cov.unscaled))
  } else {
    se_r <- rs$coefficients[, 2] * sqrt(phi / rs$dispersion)
  }
  se_exp <- sqrt(diag(solve(inf$expected)))
  if (anc == "none" || anc == "scale") {
    checks$expected_info_se_vs_r_rel <- max(abs(se_exp - se_r) / se_r)
  }
  if (canonical && anc != "k") checks$reported_se_vs_r_rel <- max(abs(sqrt(diag(C)) - se_r) / se_r)
  # the same model in R's usual coding with the last category as reference
  fv <- names(d)[sapply(d, is.factor)]
  g_sas <- suppressWarnings(glm(as.formula(paste("resp ~", paste(c(if (s$intercept) "1" else "0", terms_r),
                                                        collapse = " + "))),
                 family = r_family(k), offset = off,
                 data = within(d, resp <- if (is.null(s$trials)) ev else cbind(ev, a - ev)),
                 contrasts = setNames(rep(list("contr.SAS"), length(fv)), fv),
                 control = glm.control(epsilon = 1e-12, maxit = 500)))
  cs <- coef(g_sas); cs <- cs[!is.na(cs)]
  mine <- setNames(fit$beta, D$rname[keep])
  stopifnot(setequal(names(cs), names(mine)))
  checks$r_last_category_coding_max_abs_diff <- max(abs(cs - mine[names(cs)]))
  if (dist == "negbin" && k_mle) {
    checks$glm_nb_theta <- fit$glm_nb$theta
    checks$glm_nb_k_rel_diff <- abs(1 / fit$glm_nb$theta - k) / k
    checks$k_score_at_estimate <- sum(dnbinom_dlogk(y, mu, k))
  }
  if (anc == "scale") checks$scale_score_at_estimate <- numDeriv::grad(function(t) ll_at(mu, exp(t), k), log(phi))
  if (dist %in% c("normal", "binomial", "poisson", "invgauss", "negbin")) {
    # R's logLik (density-based; for the normal and inverse Gaussian at the
    # maximum-likelihood scale) at R's own, unrefined estimates
    checks$r_logLik_minus_full <- as.numeric(logLik(fit$r_glm)) - ll
  }
  if (dist == "gamma") {
    # MASS::gamma.shape: maximum-likelihood shape 1/phi at the fitted means
    gs <- MASS::gamma.shape(fit$r_glm, it.lim = 100, eps.max = 1e-12)
    checks$gamma_shape_ml_scale_rel_diff <- abs(1 / gs$alpha - phi) / phi
  }
  if (dist == "tweedie") {
    checks$tweedie_series_vs_cpg_max_abs_record_diff <-
      max(abs(dtweedie_series(y, mu, phi, p) - dtweedie_cpg(y, mu, phi, p)))
  }

  alt <- list()
  if (binary) {
    alt$log_likelihood_grouped_full <- ll + sum(lchoose(ng, rg))
    alt$deviance_ungrouped <- sum(unit_deviance(dist, y, mu))
    alt$pearson_ungrouped <- sum((y - mu)^2 / vf$V(mu))
    alt$note <- paste("Deviance, Pearson and N above are over the", Nd, "subpopulations (distinct combinations",
      "of the model variables); the ungrouped values are over the", n, "cases. log_likelihood is the",
      "Bernoulli log-likelihood of the cases (full = kernel here); log_likelihood_grouped_full adds",
      "the binomial coefficients of the subpopulations.")
  }
  if (anc == "k") {
    alt$k_std_error_from_full_inverse <- k * sqrt(Cfull[pn + 1, pn + 1])
    alt$beta_std_error_from_beta_block_only <- setNames(as.list(sqrt(diag(solve(inf$observed)))), D$names[keep])
    alt$beta_std_error_expected_information_k_fixed <- setNames(as.list(se_exp), D$names[keep])
  }
  if (anc == "scale") alt$scale_std_error_from_full_inverse <- phi * sqrt(Cfull[pn + 1, pn + 1])
  alt <- c(alt, extra)

  covm <- C; dimnames(covm) <- list(D$names[keep], D$names[keep])
  csv <- if (is.null(s$csv)) paste0(s$name, ".csv") else s$csv
  write_data_csv(d, csv, digits17 = s$digits17)
  write_fixture(list(
    versions = versions(s$packages),
    title = s$title,
    source = s$source,
    model = list(distribution = dist, link = s$link, formula = s$formula_words,
                 dependent = s$dep, trials = s$trials, offset = s$offset,
                 binary_event = s$binary_event, intercept = s$intercept,
                 effects = I(D$effect_names), factors = factor_info(d),
                 covariates = I(setdiff(vars, names(d)[sapply(d, is.factor)])),
                 scale = if (scale_mle) "maximum likelihood" else "fixed at 1",
                 negative_binomial_k = if (dist == "negbin") list(value = k, estimated = k_mle) else NULL,
                 tweedie_power = if (dist == "tweedie") p else NULL,
                 canonical_link = canonical),
    data = csv,
    conventions = I(c(CONVENTION_NOTES, s$conventions)),
    parameters = params,
    covariance = list(names = I(D$names[keep]), matrix = unname(covm)),
    fit = fitstats,
    omnibus = omnibus,
    type3 = type3,
    type3_intercept = if (length(t3int)) t3int[[1]] else NULL,
    type1 = type1,
    alternatives = if (length(alt)) alt else NULL,
    checks = checks,
    notes = I(s$notes)
  ), paste0(s$name, ".json"))
  invisible(list(params = params, fit = fitstats, checks = checks, type3 = type3, type1 = type1,
                 omnibus = omnibus))
}

# d log f / d log k of the negative binomial density (log link form).
dnbinom_dlogk <- function(y, mu, k) {
  (log(1 + k * mu) - digamma(y + 1 / k) + digamma(1 / k)) / k + (y - mu) / (1 + k * mu)
}
