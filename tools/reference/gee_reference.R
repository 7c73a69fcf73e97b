#!/usr/bin/env Rscript
# Reference fixtures of the generalized estimating equations, from the
# independent implementation in gee_common.R (plain loops over the subjects),
# cross-checked against geepack::geeglm:
#   - with the independence structure the estimating equations are the same:
#     estimates, robust and model-based standard errors, the scale and the
#     kernel QIC must agree, once geepack's scale (the Pearson statistic
#     over N, and estimated even when fixed) is converted;
#   - with any other structure the two moment estimators of the correlation
#     differ (geepack divides the pair sums by the number of pairs and by the
#     scale over N - p, whatever the adjustment; korvel subtracts p from the
#     pair count when adjusting, and uses SSR/N otherwise), so geepack is run
#     with corstr = "fixed" at the working correlation found here: given R the
#     equations for b and the sandwich are the same, and must agree.
# Data sets from the R package geepack (GPL >= 3): respiratory, dietox,
# seizure, ohio, muscatine, koch; see the notes of each fixture.
# Run from the repository root: Rscript tools/reference/gee_reference.R
this_file <- sub("^--file=", "", grep("^--file=", commandArgs(FALSE), value = TRUE))
source(file.path(dirname(this_file), "common.R"))
source(file.path(dirname(this_file), "gee_common.R"))
suppressPackageStartupMessages({ library(geepack); library(ordinal) })

GEE_NOTES <- c(
  "Parameters in korvel's order and coding (last category of a factor as reference, redundant columns with estimate 0).",
  "Subject positions are 0-based: the rank of the within-subject value among the values of the data, or the order of the case within its subject when there is no within-subject variable.",
  "robust_std_error and covariance_robust: the sandwich H^-1 M H^-1; model_std_error and covariance_model: H^-1 with the scale of the fit.",
  "working_correlation: the matrix R at the estimates (order t, or (J-1) t for the ordinal multinomial).",
  "qbetai, trace, qic, qicc: the quasi-likelihood under independence at the estimates, trace(Omega_I V_R), QIC = 2(trace - QBetaI), QICC = 2(p - QBetaI) with p the number of non-redundant parameters.",
  "type3/type1: Wald chi-square tests under the covariance the fixture names (cov); type3_score/type1_score: generalized score statistics. Type I hypotheses are built from the GEE information H at the estimates as type1_wald of common.R builds them from X'WX."
)

# The design of a fixture and its model list for gee_fit.
setup_model <- function(d, effects, dep, family, corr, sorted = TRUE, subject, within = NULL,
                        mdep = NA, fixed = NULL, adjust = TRUE, scale_est = FALSE, robust = TRUE, kernel = FALSE) {
  D <- build_design(d, effects, TRUE)
  keep <- nonredundant(D$X)
  key <- do.call(paste, c(lapply(subject, function(v) as.character(d[[v]])), sep = "\r"))
  subjects <- gee_subjects(key, sorted)
  ps <- gee_positions(subjects, if (is.null(within)) NULL else d[within], nrow(d))
  list(D = D, keep = keep, effn = D$effect[keep],
       m = list(X = D$X[, keep, drop = FALSE], y = d[[dep]], off = rep(0, nrow(d)), f = rep(1, nrow(d)),
                w = rep(1, nrow(d)), subjects = subjects, pos = ps$pos, t = ps$t, fam = family, corr = corr,
                mdep = mdep, fixed = fixed, adjust = adjust, scale_est = scale_est, scale_value = 1,
                robust = robust, kernel = kernel))
}

glm_family_of <- function(fam) {
  switch(fam$dist, normal = gaussian(fam$link$name), binomial = binomial(fam$link$name),
         poisson = poisson(fam$link$name), gamma = Gamma(fam$link$name))
}

# Independence start and, for a fixed scale, the information of the
# independence model at its own estimates (the canonical links used here
# make it X'WX).
independence_fit <- function(m) {
  g <- glm(m$y ~ 0 + m$X, family = glm_family_of(m$fam), control = glm.control(epsilon = 1e-14, maxit = 100))
  b <- unname(coef(g))
  rec <- gee_records(m, b)
  W <- m$w * rec$dmu^2 / rec$V
  list(beta = b, info = crossprod(m$X * W, m$X) / m$scale_value)
}

geepack_data <- function(s, m) {
  idn <- rep(NA_integer_, length(m$y))
  for (i in seq_along(m$subjects)) idn[m$subjects[[i]]] <- i
  o <- order(idn, m$pos)
  list(o = o, df = data.frame(y = m$y[o], id = idn[o], waves = m$pos[o] + 1L), X = m$X[o, , drop = FALSE])
}

run_geepack <- function(m, corstr, R = NULL) {
  g <- geepack_data(NULL, m)
  X <- g$X; dd <- g$df
  zc <- if (!is.null(R)) fixed2Zcor(R, dd$id, dd$waves) else NULL
  fit <- geeglm(y ~ 0 + X, data = dd, id = id, waves = waves, family = glm_family_of(m$fam), corstr = corstr,
                zcor = zc, scale.fix = !m$scale_est, std.err = "san.se",
                control = geese.control(epsilon = 1e-13, maxit = 200))
  list(fit = fit, beta = unname(coef(fit)), robust = unname(fit$geese$vbeta), naive = unname(fit$geese$vbeta.naiv),
       scale = unname(fit$geese$gamma), alpha = unname(fit$geese$alpha), env = environment())
}

rel <- function(a, b) max(abs(a - b) / pmax(abs(b), 1e-2))

write_gee_fixture <- function(name, s, st, res, extra = list()) {
  D <- st$D; keep <- st$keep; m <- st$m
  params <- param_table(D$names, keep, res$beta, res$robust, res$model)
  params <- rbind(params, data.frame(name = "(Scale)", estimate = res$phi, robust_std_error = NA,
                                     model_std_error = NA, redundant = FALSE))
  write_data_csv(s$data, paste0(name, ".csv"))
  write_fixture(c(list(
    versions = versions(c("geepack", "jsonlite")),
    title = s$title, source = s$source,
    model = list(distribution = m$fam$dist, link = m$fam$link$name, dependent = s$dep, intercept = TRUE,
                 effects = I(D$effect_names), factors = factor_info(s$data), covariates = I(s$covariates),
                 subjects = I(s$subject), within_subjects = I(if (is.null(s$within)) character() else s$within),
                 sorted = s$sorted, working_correlation = m$corr, m_dependent = m$mdep,
                 fixed_values = I(if (is.null(m$fixed)) numeric() else m$fixed), adjust = m$adjust,
                 scale = if (m$scale_est) "maximum likelihood" else "fixed at 1",
                 likelihood = if (m$kernel) "kernel" else "full",
                 covariance = if (m$robust) "robust" else "model"),
    data = paste0(name, ".csv"),
    conventions = I(GEE_NOTES),
    subjects = list(n = length(m$subjects), min_size = min(lengths(m$subjects)), max_size = max(lengths(m$subjects)),
                    t = m$t),
    parameters = params,
    covariance_robust = matrix_json(res$robust), covariance_model = matrix_json(res$model),
    nonredundant = I(D$names[keep]),
    scale = res$phi,
    working_correlation = matrix_json(res$R), ridge = res$ridge,
    qbetai = res$qbetai, trace = res$trace, qic = res$qic, qicc = res$qicc,
    gradient_max_abs = max(abs(res$U))),
    res[intersect(c("type3", "type1", "type3_score", "type1_score"), names(res))],
    extra, list(notes = I(s$notes))), paste0(name, ".json"))
}

run_case <- function(name, s) {
  st <- do.call(setup_model, s$setup)
  m <- st$m
  ind <- independence_fit(m)
  res <- gee_fit(m, ind$beta, tests = s$tests, effn = st$effn, effect_names = st$D$effect_names,
                 indep_info = ind$info)
  # A working correlation that needs the ridge makes the equations
  # ill-conditioned: no fixture is made from one.
  stopifnot(!res$ridge)
  checks <- list()
  extra <- list()
  if (identical(s$geepack, FALSE)) {
    extra$checks <- list(note = paste("not run: geepack's fixed working correlation takes hours on this many",
                                      "subjects; the same computations are checked on the other fixtures"))
    return(write_gee_fixture(name, s, st, res, extra))
  }
  # geepack: the same equations at the same working correlation.
  gp <- run_geepack(m, if (m$corr == "independent") "independence" else "fixed",
                    if (m$corr == "independent") NULL else res$R)
  checks$geepack_beta_rel <- rel(res$beta, gp$beta)
  checks$geepack_robust_se_rel <- rel(sqrt(diag(res$robust)), sqrt(diag(gp$robust)))
  # geepack estimates the Pearson scale even with scale.fix = TRUE and
  # multiplies its naive covariance by it; korvel's model-based covariance
  # uses the fixed scale 1, so geepack's is divided by its scale here.
  # Its scale is the Pearson statistic over N, korvel's (adjusted) over N - p.
  N <- sum(m$f); p <- ncol(m$X)
  naive_gp <- gp$naive / gp$scale * (if (m$scale_est) res$phi else 1)
  checks$geepack_model_se_rel <- rel(sqrt(diag(res$model)), sqrt(diag(naive_gp)))
  if (m$scale_est) checks$geepack_scale_rel <- abs(res$phi - gp$scale * N / (if (m$adjust) N - p else N)) / res$phi
  if (m$kernel || m$fam$dist == "binomial") {
    # geepack's QIC takes Omega_I from the same naive covariance of the
    # independence model, so its trace is korvel's over that model's scale.
    q <- QIC(gp$fit, env = gp$env)
    ind_scale <- if (m$scale_est) 1 else run_geepack(m, "independence")$scale
    checks$geepack_qic_rel <- abs(2 * (res$trace / ind_scale - res$qbetai) - q[["QIC"]]) / abs(q[["QIC"]])
    checks$geepack_qicu_rel <- abs(res$qicc - q[["QICu"]]) / abs(q[["QICu"]])
  }
  for (v in names(checks)) if (!is.na(checks[[v]]) && checks[[v]] > 1e-7) stop(name, ": ", v, " = ", checks[[v]])
  # geepack's own moment estimator of the correlation, for the record.
  extra$checks <- checks
  if (!m$corr %in% c("independent", "fixed")) {
    own <- run_geepack(m, switch(m$corr, exchangeable = "exchangeable", ar1 = "ar1", unstructured = "unstructured",
                                 mdependent = "exchangeable"))
    if (m$corr != "mdependent") {
      extra$geepack_own_estimator <- list(alpha = own$alpha, beta = own$beta,
        note = paste("geepack's moment estimator of the correlation (pair sums over the number of pairs, scale",
                     "over N - p) differs from korvel's (pair count less p when adjusted); its estimates",
                     "differ accordingly and are recorded only."))
    }
  }
  write_gee_fixture(name, s, st, res, extra)
}

fac <- function(x, levels = NULL) if (is.null(levels)) factor(x) else factor(x, levels = levels)

# ---------------------------------------------------------------------------
# respiratory: 111 patients of two centers, four visits, binary outcome
# (Koch et al. 1990; Stokes, Davis and Koch 1995), as shipped with geepack.
data(respiratory, package = "geepack")
resp <- data.frame(center = fac(respiratory$center), id = fac(respiratory$id), treat = respiratory$treat,
                   sex = respiratory$sex, age = respiratory$age, baseline = respiratory$baseline,
                   visit = fac(respiratory$visit), outcome = respiratory$outcome)
resp_case <- function(corr, fixed = NULL, tests = character()) list(
  data = resp, dep = "outcome", covariates = c("age", "baseline"), subject = c("center", "id"),
  within = "visit", sorted = TRUE,
  title = paste("Respiratory illness, binomial logit,", corr, "working correlation"),
  source = "geepack::respiratory (111 patients x 4 visits; subjects are center x id)",
  notes = c("The event is outcome = 1 (code 1).", "Subjects: the combination of center and id (ids restart in each center)."),
  tests = tests,
  setup = list(d = resp, effects = list("treat", "sex", "age", "baseline"), dep = "outcome",
               family = gee_family("binomial", "logit"), corr = corr, subject = c("center", "id"),
               within = "visit", fixed = fixed))
run_case("gee_binomial_exchangeable_respiratory", resp_case("exchangeable", tests = c("type3", "type1", "score")))
run_case("gee_binomial_fixed_respiratory", resp_case("fixed", fixed = c(0.5, 0.4, 0.5, 0.3, 0.4, 0.5)))

# ---------------------------------------------------------------------------
# dietox: weights of 72 pigs over 12 weeks (Lauridsen et al. 1999); three pigs
# miss one week, which leaves a gap in their positions.
data(dietox, package = "geepack")
diet <- data.frame(Pig = fac(dietox$Pig), Evit = dietox$Evit, Cu = dietox$Cu, Time = dietox$Time,
                   wave = fac(dietox$Time), Weight = dietox$Weight)
diet_case <- function(dist, link, corr, robust, mdep = NA, tests = character()) list(
  data = diet, dep = "Weight", covariates = "Time", subject = "Pig", within = "wave", sorted = TRUE,
  title = paste("Pig weights,", dist, link, corr, "working correlation"),
  source = "geepack::dietox (72 pigs, 861 weighings; three pigs have 11 of the 12 weeks)",
  notes = c("Time is a covariate; wave (the same week as a category) is the within-subject variable.",
            "The scale is estimated: the Pearson statistic over N - p."),
  tests = tests,
  setup = list(d = diet, effects = list("Evit", "Cu", "Time"), dep = "Weight", family = gee_family(dist, link),
               corr = corr, subject = "Pig", within = "wave", mdep = mdep, scale_est = TRUE, robust = robust))
run_case("gee_normal_ar1_dietox", diet_case("normal", "identity", "ar1", TRUE, tests = c("type3", "score")))
run_case("gee_normal_ar1_dietox_model", diet_case("normal", "identity", "ar1", FALSE, tests = "type3"))

# ---------------------------------------------------------------------------
# seizure: epileptic seizure counts of 59 patients over four two-week periods
# (Thall and Vail 1990), in long form.
data(seizure, package = "geepack")
sz <- do.call(rbind, lapply(1:4, function(k) data.frame(id = seq_len(nrow(seizure)), period = k,
  y = seizure[[paste0("y", k)]], trt = seizure$trt, lbase = log(seizure$base / 4), lage = log(seizure$age))))
sz <- sz[order(sz$id, sz$period), ]
seiz <- data.frame(id = fac(sz$id), period = fac(sz$period), trt = fac(sz$trt), lbase = sz$lbase, lage = sz$lage,
                   v4 = as.numeric(sz$period == 4), y = sz$y)
seiz_case <- function(corr, kernel = FALSE, tests = character(), mdep = NA) list(
  data = seiz, dep = "y", covariates = c("lbase", "lage", "v4"), subject = "id", within = "period", sorted = TRUE,
  title = paste("Epileptic seizures, Poisson log,", corr, "working correlation"),
  source = "geepack::seizure (59 patients x 4 periods), long form; lbase = log(base/4), lage = log(age)",
  notes = c("trt: code 0 placebo, code 1 progabide (the reference category, being the last)."),
  tests = tests,
  setup = list(d = seiz, effects = list("trt", "lbase", "lage", "v4"), dep = "y",
               family = gee_family("poisson", "log"), corr = corr, subject = "id", within = "period", kernel = kernel,
               mdep = mdep))
run_case("gee_poisson_unstructured_seizure", seiz_case("unstructured", tests = "type3"))
run_case("gee_poisson_mdependent_seizure", seiz_case("mdependent", mdep = 2))
run_case("gee_poisson_independence_seizure", seiz_case("independent", kernel = TRUE, tests = c("type3", "type1", "score")))

# ---------------------------------------------------------------------------
# ohio: wheezing of 537 children at ages 7 to 10 (Ware et al. 1984). The cases
# of each child are put in a random order and the children shuffled: with
# SORT = NO a subject is a run of cases and its positions are the data order.
data(ohio, package = "geepack")
set.seed(20240611)
oh <- ohio[order(ohio$id), ]
blocks <- split(seq_len(nrow(oh)), oh$id)
blocks <- lapply(blocks[sample(length(blocks))], function(b) b[sample(length(b))])
oh <- oh[unlist(blocks), ]
ohd <- data.frame(id = fac(oh$id, levels = unique(oh$id)), age = oh$age, smoke = oh$smoke, resp = oh$resp)
run_case("gee_binomial_ar1_ohio_unsorted", list(
  data = ohd, dep = "resp", covariates = c("age", "smoke"), subject = "id", within = NULL, sorted = FALSE,
  title = "Wheezing in Ohio children, binomial logit, AR(1), cases of each child in random order (SORT = NO)",
  source = "geepack::ohio (537 children x 4 ages), rows shuffled with set.seed(20240611)",
  notes = c("Without sorting the position of a case is its order within the run of its subject in the file.",
            "id codes are in order of first appearance."),
  setup = list(d = ohd, effects = list("age", "smoke"), dep = "resp", family = gee_family("binomial", "logit"),
               corr = "ar1", subject = "id", within = NULL, sorted = FALSE)))

# ---------------------------------------------------------------------------
# muscatine: obesity of 4856 children measured up to three times (Woolson and
# Clarke 1984); many children miss a measurement, which leaves gaps.
data(muscatine, package = "geepack")
mu0 <- muscatine[!is.na(muscatine$obese), ]
musc <- data.frame(id = fac(mu0$id), gender = mu0$gender, age = mu0$age - 12, occasion = fac(mu0$occasion),
                   obese = as.numeric(mu0$obese == "yes"))
run_case("gee_binomial_ar1_muscatine", list(
  data = musc, dep = "obese", covariates = "age", subject = "id", within = "occasion", sorted = TRUE,
  title = "Obesity in Muscatine children, binomial logit, AR(1) with gaps in the occasions",
  source = "geepack::muscatine (cases with a missing response dropped; age centred at 12)",
  notes = c("A child observed at occasions 1 and 3 contributes no AR(1) pair."), geepack = FALSE,
  setup = list(d = musc, effects = list("gender", "age"), dep = "obese", family = gee_family("binomial", "logit"),
               corr = "ar1", subject = "id", within = "occasion")))

# ---------------------------------------------------------------------------
# koch: ordinal response (3 categories) of 72 subjects on four days.
data(koch, package = "geepack")
kd <- data.frame(id = fac(koch$id), trt = fac(koch$trt), day = koch$day, wave = fac(koch$day),
                 y = fac(koch$y))
ordinal_case <- function(corr) {
  D <- build_design(kd, list("trt", "day"), intercept = FALSE)
  keep <- nonredundant(cbind(1, D$X))[-1]
  X <- D$X[, keep, drop = FALSE]
  key <- as.character(kd$id)
  subjects <- gee_subjects(key, TRUE)
  ps <- gee_positions(subjects, kd["wave"], nrow(kd))
  fit0 <- clm(y ~ trt + day, data = transform(kd, y = factor(y, ordered = TRUE)),
              contrasts = list(trt = "contr.SAS"), control = clm.control(gradTol = 1e-12, relTol = 1e-14))
  start <- c(unname(fit0$alpha), unname(fit0$beta))
  m <- list(X = X, off = rep(0, nrow(kd)), f = rep(1, nrow(kd)), w = rep(1, nrow(kd)), subjects = subjects,
            pos = ps$pos, t = ps$t, J = nlevels(kd$y), cat = as.integer(kd$y), F = plogis, dF = dlogis,
            corr = corr, adjust = TRUE, start = start)
  res <- gee_ordinal(m)
  checks <- list()
  if (corr == "independent") {
    checks$clm_estimates_rel <- rel(res$par, start)
    for (v in names(checks)) if (checks[[v]] > 1e-6) stop(v, " = ", checks[[v]])
  }
  nth <- m$J - 1
  names_all <- c(paste0("[y=", levels(kd$y)[1:nth], "]"), D$names)
  keep_all <- c(rep(TRUE, nth), keep)
  params <- param_table(names_all, keep_all, res$par, res$robust, res$model)
  name <- paste0("gee_ordinal_", corr, "_koch")
  write_data_csv(kd, paste0(name, ".csv"))
  write_fixture(list(
    versions = versions(c("geepack", "ordinal", "jsonlite")),
    title = paste("Koch's ordinal data, cumulative logit,", corr, "working correlation"),
    source = "geepack::koch (72 subjects x 4 days, response 1 < 2 < 3)",
    model = list(distribution = "multinomial", link = "cumulative logit", dependent = "y", intercept = FALSE,
                 effects = I(D$effect_names), factors = factor_info(kd), covariates = I("day"),
                 subjects = I("id"), within_subjects = I("wave"), sorted = TRUE, working_correlation = corr,
                 adjust = TRUE, scale = "fixed at 1", covariance = "robust"),
    data = paste0(name, ".csv"),
    conventions = I(c(GEE_NOTES, paste("Ordinal multinomial: P(y <= j) = F(theta_j - x'b); each case contributes",
      "the J-1 cumulative indicators, standardized by the Cholesky factor of their multinomial covariance;",
      "with the independence structure the equations are the score equations of the cumulative link model",
      "(the estimates checked against ordinal::clm; its standard errors use the observed information, the",
      "model-based covariance here the expected one, D'V^-1 D)."))),
    subjects = list(n = length(subjects), min_size = min(lengths(subjects)), max_size = max(lengths(subjects)),
                    t = ps$t),
    parameters = params,
    covariance_robust = matrix_json(res$robust), covariance_model = matrix_json(res$model),
    working_correlation = matrix_json(res$R),
    gradient_max_abs = max(abs(res$U)),
    checks = checks,
    notes = I(c("The working correlation has order 2 t: blocks of the two cumulative indicators per day."))
  ), paste0(name, ".json"))
}
ordinal_case("independent")
ordinal_case("exchangeable")
