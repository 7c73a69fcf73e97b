#!/usr/bin/env Rscript
# References for the test of the constant term (the intercept, or the
# thresholds of the ordinal multinomial) in the Type I and Type III effect
# tests, computed here independently of korvel's sweeps:
#   constant_poisson_sim            counts ~ a + b + a*b + x (simulated), Poisson log
#   constant_poisson_sim_noint      the same without intercept (no constant term)
#   constant_binomial_birthwt       low ~ race + smoke + ht + age + lwt, logistic
#   constant_normal_mtcars          mpg ~ cyl + am + wt, normal identity (ML scale)
#   constant_ordinal_housing        Sat ~ Infl + Type + Cont + Infl*Cont, cumulative logit
#
# The intercept is tested as an effect with no factors or covariates, which
# every effect contains:
#   Type I  (nothing before it): L = [1, S_0k / S_00] with S = X'WX over every
#           column of the overparameterised design (W the working weights at
#           the estimates): the linear predictor at the W-weighted centroid of
#           the design. Checked against the first sequential sum of squares of
#           the working response (QR), which it equals for canonical links.
#   Type III: the linear predictor averaged over every cell of the model's
#           factors with the covariates at 0, i.e. L = mean of the design rows
#           of the full grid of factor levels (covariates 0) under the
#           last-category-reference coding. Checked against car::Anova's
#           intercept row of the sum-to-zero coded model, and checked to be
#           estimable (in the row space of X).
# The ordinal multinomial has no intercept; its J - 1 thresholds take its
# place. korvel's cross-product matrix has one column for them (the sum of
# the threshold directions of the information H, S = A'HA), so "(Threshold)"
# is tested by J - 1 rows, one per threshold c, each the slot's row with the
# slot's coefficient on threshold c: every cumulative linear predictor
# theta_c - x'b is 0 at the reference point (Type I: x the H-weighted
# centroid, coefficient S_0k/S_00 with S_0k = sum_c H[c, k]; Type III: x the
# cell average of the factors). The Type III value is checked against the
# joint Wald test of the thresholds of the sum-to-zero coded clm fit.
#
# Statistic: W = (L b)' (L C L')^-1 (L b), df = rows of L, C the covariance of
# the estimates (observed information, maximum-likelihood scale).
# Run from the repository root: Rscript tools/reference/constant_term_tests.R
this_file <- sub("^--file=", "", grep("^--file=", commandArgs(FALSE), value = TRUE))
source(file.path(dirname(this_file), "common.R"))
suppressPackageStartupMessages(library(ordinal))

read_reference_data <- function(fixture) {
  fx <- fromJSON(file.path(REF_OUT, fixture), simplifyVector = FALSE)
  d <- read.csv(file.path(REF_OUT, fx$data))
  for (f in names(fx$model$factors)) {
    labels <- unlist(fx$model$factors[[f]]$labels)
    d[[f]] <- factor(labels[d[[f]] + 1L], levels = labels)
  }
  list(data = d, model = fx$model, csv = fx$data, fixture = fx)
}

wald <- function(L, b, C) {
  L <- matrix(L, ncol = length(b))
  dd <- L %*% b
  w <- as.numeric(t(dd) %*% solve(L %*% C %*% t(L), dd))
  list(df = nrow(L), chisq = w, p = pchisq(w, nrow(L), lower.tail = FALSE))
}

# The design rows of every cell of the model's factors, covariates at 0.
grid_rows <- function(d, effects, intercept, names_expected) {
  vars <- unique(unlist(effects))
  facs <- vars[sapply(vars, function(v) is.factor(d[[v]]))]
  g <- expand.grid(lapply(setNames(facs, facs), function(f) levels(d[[f]])))
  for (f in facs) g[[f]] <- factor(g[[f]], levels = levels(d[[f]]))
  for (v in setdiff(vars, facs)) g[[v]] <- 0
  Dg <- build_design(g, effects, intercept)
  stopifnot(identical(Dg$names, names_expected))   # every cell is observed in the data
  Dg$X
}

# Distance of the rows of L from the row space of X (0: estimable).
estimability <- function(L, X) {
  L <- matrix(L, ncol = ncol(X))
  P <- MASS::ginv(X) %*% X
  max(abs(L - L %*% P))
}

test_entry <- function(L, b_full, C_full, known = rep(TRUE, length(b_full)), row_indices) {
  L <- matrix(L, ncol = length(b_full))
  t <- wald(L, b_full, C_full)
  Lout <- L; Lout[, !known] <- NA
  c(t, list(row_indices = I(row_indices), L = Lout))
}

glm_constant <- function(s) {
  d <- s$data; n <- nrow(d)
  link <- make_link(s$link); vf <- make_variance(s$dist)
  D <- build_design(d, s$effects, s$intercept)
  keep <- nonredundant(D$X)
  Xn <- D$X[, keep, drop = FALSE]
  y <- d[[s$dep]]; a <- rep(1, n)
  fam <- switch(s$dist, normal = gaussian(s$link), binomial = binomial(s$link), poisson = poisson(s$link))
  g <- glm(y ~ 0 + Xn, family = fam, control = glm.control(epsilon = 1e-14, maxit = 100))
  b <- coef(g)
  for (it in 1:20) {           # Newton steps to the maximum (canonical links: observed = expected)
    eta <- drop(Xn %*% b); mu <- link$inv(eta)
    inf <- glm_info(Xn, y, mu, eta, a, 1, link, vf)
    step <- solve(inf$observed, inf$score)
    b <- b + step
    if (max(abs(step)) < 1e-15 * (1 + max(abs(b)))) break
  }
  eta <- drop(Xn %*% b); mu <- link$inv(eta)
  phi <- if (s$dist == "normal") sum((y - mu)^2) / n else 1
  inf <- glm_info(Xn, y, mu, eta, a, phi, link, vf)
  C <- solve(inf$observed); C <- (C + t(C)) / 2
  p <- ncol(D$X)
  b_full <- rep(0, p); b_full[keep] <- b
  C_full <- matrix(0, p, p); C_full[keep, keep] <- C

  out <- list(constant = NULL, type1_constant = NULL, type3_constant = NULL)
  checks <- list(max_abs_score = max(abs(inf$score)),
                 r_glm_coef_max_abs_diff = max(abs(coef(g) - b)))
  if (s$intercept) {
    S <- crossprod(D$X * inf$wE, D$X)
    L1 <- S[1, ] / S[1, 1]
    t1 <- test_entry(L1, b_full, C_full, row_indices = 1L)
    # first sequential sum of squares of the working response
    z <- eta + (y - mu) * link$d1(mu, eta)
    w <- a / (vf$V(mu) * link$d1(mu, eta)^2)
    qrx <- qr(Xn * sqrt(w))
    stopifnot(qrx$pivot[1] == 1)
    ss1 <- qr.qty(qrx, z * sqrt(w))[1]^2 / phi
    checks$type1_vs_first_sequential_ss_rel <- abs(t1$chisq - ss1) / ss1
    checks$type1_L_estimable <- estimability(L1, D$X)

    L3 <- colMeans(grid_rows(d, s$effects, s$intercept, D$names))
    t3 <- test_entry(L3, b_full, C_full, row_indices = 1L)
    checks$type3_L_estimable <- estimability(L3, D$X)
    # car on the sum-to-zero coded refit, with its own observed information
    fv <- names(d)[sapply(d, is.factor)]
    fml <- as.formula(paste("y ~", paste(sapply(s$effects, paste, collapse = ":"), collapse = " + ")))
    gs <- glm(fml, family = fam, data = cbind(d, y = y), contrasts = setNames(rep(list("contr.sum"), length(fv)), fv),
              control = glm.control(epsilon = 1e-14, maxit = 100))
    Xs <- model.matrix(gs)
    gs$coefficients <- qr.solve(Xs, eta)
    Vs <- solve(glm_info(Xs, y, mu, eta, a, phi, link, vf)$observed)
    dimnames(Vs) <- list(colnames(Xs), colnames(Xs))
    car_int <- Filter(function(r) r$effect == "(Intercept)", type3_car(gs, Vs)$rows)[[1]]
    checks$type3_vs_car_sum_coded_intercept_rel <- abs(t3$chisq - car_int$chisq) / car_int$chisq
    out$constant <- "(Intercept)"
    out$type1_constant <- t1
    out$type3_constant <- t3
  }
  effn <- D$effect[keep]
  S_nr <- crossprod(Xn * inf$wE, Xn)
  out$type1 <- type1_wald(S_nr, b, C, effn, D$effect_names)
  list(out = out, checks = checks, names = D$names, keep = keep, phi = phi)
}

write_glm_constant <- function(s) {
  r <- glm_constant(s)
  write_fixture(c(list(
    versions = versions(c("stats", "car", "MASS")),
    title = s$title,
    source = s$source,
    model = s$model,
    data = s$csv,
    parameters = I(r$names),
    redundant = I(!r$keep),
    conventions = I(c(
      "Parameters in korvel's order (intercept, then one column per observed category combination of each effect); the last category of each factor is the reference; redundant columns have estimate 0 and no variance.",
      "type1_constant / type3_constant: the Wald test of the constant term, with L over every parameter (redundant ones included) and row_indices the 1-based parameter each row belongs to; null when the model has no constant term.",
      "Type I: L = S[0, ] / S[0, 0] with S = X'WX over all columns (W the working weights a/(phi V g'^2) at the estimates).",
      "Type III: L = mean over the full grid of the model's factor levels of the design row with every covariate at 0.",
      "type1: the Type I Wald tests of the effects (common.R's type1_wald), in effect order.",
      if (s$model$scale == "maximum likelihood") "Scale: maximum-likelihood estimate (sum of squared residuals / n)." else "Scale fixed at 1.")),
    scale = r$phi),
    r$out,
    list(checks = r$checks)), paste0(s$name, ".json"))
}

# ---------------------------------------------------------------------------
# Simulated Poisson counts: two factors (unequal cell sizes) with their
# interaction and an uncentred covariate.
set.seed(20240613)
n <- 90
sim <- data.frame(a = factor(sample(c("p", "q", "r"), n, replace = TRUE, prob = c(0.5, 0.3, 0.2)),
                             levels = c("p", "q", "r")),
                  b = factor(sample(c("u", "v"), n, replace = TRUE, prob = c(0.6, 0.4)), levels = c("u", "v")),
                  x = round(runif(n, 10, 30), 3))
cell <- c(p.u = 0.2, q.u = 0.5, r.u = -0.1, p.v = 0.4, q.v = -0.3, r.v = 0.1)
sim$counts <- rpois(n, exp(0.6 + cell[paste(sim$a, sim$b, sep = ".")] + 0.035 * sim$x))
stopifnot(all(table(sim$a, sim$b) > 0))
sim <- sim[, c("counts", "a", "b", "x")]
write_data_csv(sim, "constant_poisson_sim.csv")
sim_model <- function(intercept) {
  list(distribution = "poisson", link = "log",
       formula = paste("counts on factors a, b, their interaction and covariate x,",
                       if (intercept) "with intercept" else "without intercept"),
       dependent = "counts", trials = NULL, offset = NULL, binary_event = NULL, intercept = intercept,
       effects = I(c("a", "b", "a*b", "x")), factors = factor_info(sim), covariates = I("x"),
       scale = "fixed at 1", negative_binomial_k = NULL, tweedie_power = NULL, canonical_link = TRUE)
}
for (intercept in c(TRUE, FALSE)) {
  write_glm_constant(list(
    name = if (intercept) "constant_poisson_sim" else "constant_poisson_sim_noint",
    title = paste("Poisson log, two factors with interaction and a covariate,",
                  if (intercept) "with intercept" else "without intercept (no constant term)"),
    source = "simulated in this script (set.seed(20240613), 90 cases)",
    data = sim, csv = "constant_poisson_sim.csv", model = sim_model(intercept),
    dist = "poisson", link = "log", dep = "counts", intercept = intercept,
    effects = list("a", "b", c("a", "b"), "x")))
}

# Two whole-fit data sets with their models as fitted there.
for (ref in list(
  list(name = "constant_binomial_birthwt", from = "binomial_logit_birthwt.json", dist = "binomial",
       link = "logit", dep = "low", title = "Binomial logit, three factors and two covariates",
       source = "MASS::birthwt as in binomial_logit_birthwt"),
  list(name = "constant_normal_mtcars", from = "normal_identity_mtcars.json", dist = "normal",
       link = "identity", dep = "mpg", title = "Normal identity, two factors and a covariate",
       source = "datasets::mtcars as in normal_identity_mtcars"))) {
  r <- read_reference_data(ref$from)
  write_glm_constant(c(ref, list(
    data = r$data, csv = r$csv, model = r$model, intercept = TRUE,
    effects = lapply(r$model$effects, function(e) strsplit(e, "*", fixed = TRUE)[[1]]))))
}

# ---------------------------------------------------------------------------
# Ordinal multinomial: the thresholds. The model has an interaction, so that
# the Type III hypotheses of the thresholds and of the main effects it
# contains average over the levels of the other factor.
ho <- read_reference_data("ordinal_logit_housing.json")
hd <- ho$data
h_effects <- list("Infl", "Type", "Cont", c("Infl", "Cont"))
fv <- c("Infl", "Type", "Cont")
h_formula <- Sat ~ Infl + Type + Cont + Infl:Cont
D <- build_design(hd, h_effects, intercept = FALSE)
keep <- nonredundant(cbind(1, D$X))[-1]
ctl <- clm.control(gradTol = 1e-12, relTol = 1e-14, maxIter = 200)
hdo <- transform(hd, Sat = factor(Sat, ordered = TRUE))
fit <- clm(h_formula, weights = Freq, data = hdo, link = "logit",
           contrasts = setNames(rep(list("contr.SAS"), 3), fv), control = ctl)
th <- fit$alpha; nth <- length(th)
stopifnot(setequal(names(fit$beta), D$rname[keep]))
b <- fit$beta[D$rname[keep]]
V <- vcov(fit)[c(names(th), names(b)), c(names(th), names(b))]
H <- solve(V)
p_all <- nth + ncol(D$X)
reg_cols <- nth + which(keep)           # positions of the non-redundant regression parameters
known_all <- c(rep(TRUE, nth), keep)
b_full <- rep(0, p_all); b_full[c(seq_len(nth), reg_cols)] <- c(th, b)
C_full <- matrix(0, p_all, p_all); C_full[c(seq_len(nth), reg_cols), c(seq_len(nth), reg_cols)] <- V
# Type I: slot = sum of the threshold directions of H.
S00 <- sum(H[seq_len(nth), seq_len(nth)])
S0k <- colSums(H[seq_len(nth), -seq_len(nth), drop = FALSE])
L1 <- matrix(0, nth, p_all)
for (c in seq_len(nth)) { L1[c, c] <- 1; L1[c, reg_cols] <- S0k / S00 }
t1 <- test_entry(L1, b_full, C_full, known_all, seq_len(nth))
# Type III: theta_c - (cell average of x)'b.
xbar <- colMeans(grid_rows(hd, h_effects, FALSE, D$names))
L3 <- matrix(0, nth, p_all)
for (c in seq_len(nth)) { L3[c, c] <- 1; L3[c, nth + seq_len(ncol(D$X))] <- -xbar }
t3 <- test_entry(L3, b_full, C_full, row_indices = seq_len(nth))
# The sum-to-zero coded fit: its thresholds are theta_c - xbar'b (a check of
# L3), and its effects' coefficients give the Type III tests of the effects.
fit_s <- clm(h_formula, weights = Freq, data = hdo, link = "logit",
             contrasts = setNames(rep(list("contr.sum"), 3), fv), control = ctl)
ths <- fit_s$alpha
Vs <- vcov(fit_s); bs <- coef(fit_s)
w_sum <- as.numeric(t(ths) %*% solve(Vs[names(ths), names(ths)], ths))
asg <- attr(model.matrix(fit_s)$X, "assign")[-1]
bnames <- names(fit_s$beta)
type3 <- lapply(seq_along(h_effects), function(e) {
  idx <- bnames[asg == e]
  wv <- as.numeric(t(bs[idx]) %*% solve(Vs[idx, idx, drop = FALSE], bs[idx]))
  list(effect = D$effect_names[e], df = length(idx), chisq = wv, p = pchisq(wv, length(idx), lower.tail = FALSE))
})
# check: clm's Hessian against a numerical one of the log-likelihood written out
Xn <- D$X[, keep, drop = FALSE]; yh <- as.integer(hd$Sat); wh <- hd$Freq; J <- nth + 1
llk <- function(par) {
  s <- drop(Xn %*% par[-(1:nth)])
  G <- cbind(0, sapply(1:nth, function(j) plogis(par[j] - s)), 1)
  P <- G[, -1, drop = FALSE] - G[, -(J + 1), drop = FALSE]
  sum(wh * log(P[cbind(seq_along(yh), yh)]))
}
Hnum <- -numDeriv::hessian(llk, c(th, b))
names_all <- c(sprintf("[Sat=%s]", levels(hd$Sat)[seq_len(nth)]), D$names)
h_model <- ho$model
h_model$effects <- I(D$effect_names)
h_model$formula <- "Sat (ordered Low, Medium, High) on factors Infl, Type, Cont and Infl*Cont; frequency weight Freq"
write_fixture(list(
  versions = versions(c("stats", "ordinal", "numDeriv", "MASS")),
  title = "Ordinal multinomial, cumulative logit, with an interaction: the thresholds as the constant term",
  source = "MASS::housing as in ordinal_logit_housing",
  model = h_model, data = ho$csv,
  parameters = I(names_all), redundant = I(!known_all),
  conventions = I(c(
    "P(Sat <= j) = F(theta_j - x'b): thresholds first, then the regression parameters (last category reference).",
    "(Threshold) is tested with J - 1 = 2 rows, row c the hypothesis theta_c - x0'b = 0 at the reference point x0; row_indices 1, 2 are the thresholds.",
    "Type I: x0'b = -(S_0k/S_00)'b with S = A'HA, H the observed information (inverse of clm's covariance) and A summing the threshold rows; the coefficients of redundant parameters depend on how the information is extended to them and are null here.",
    "Type III: x0 the average of the design rows over the 3 x 4 x 2 grid of Infl, Type, Cont.",
    "type3: Wald tests of each effect's sum-to-zero coded coefficients (clm with contr.sum), the Type III tests of the effects.")),
  constant = "(Threshold)",
  type1_constant = t1,
  type3_constant = t3,
  type3 = type3,
  checks = list(
    clm_gradient_max_abs = max(abs(fit$gradient)),
    information_vs_numerical_hessian_rel = max(abs(Hnum - H)) / max(abs(H)),
    type3_vs_sum_coded_thresholds_rel = abs(t3$chisq - w_sum) / w_sum,
    sum_coded_thresholds_vs_L3_max_abs = max(abs(ths - drop(L3 %*% b_full))),
    sum_coding_loglik_diff = as.numeric(logLik(fit_s) - logLik(fit)))
), "constant_ordinal_housing.json")
