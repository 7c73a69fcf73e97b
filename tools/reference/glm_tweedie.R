#!/usr/bin/env Rscript
# Whole-fit reference for the Tweedie distribution with power p = 1.5 and log
# link (MASS::quine, 146 children, 2 with Days = 0):
#   tweedie_log_quine   Days ~ Eth + Sex + Age + Lrn (all factors)
# The regression estimates are those of glm() with statmod::tweedie(var.power
# = 1.5, link.power = 0) (they do not depend on the scale). The full
# log-likelihood uses the compound Poisson-gamma density (dtweedie_cpg in
# common.R; statmod has no Tweedie density) and is checked against the series
# of Dunn and Smyth; the scale is its maximiser in log(phi).
# Run from the repository root: Rscript tools/reference/glm_tweedie.R
this_file <- sub("^--file=", "", grep("^--file=", commandArgs(FALSE), value = TRUE))
source(file.path(dirname(this_file), "common.R"))

q <- MASS::quine
d <- data.frame(Days = q$Days, Eth = q$Eth, Sex = q$Sex, Age = q$Age, Lrn = q$Lrn)
glm_reference(list(csv = "quine.csv",
  name = "tweedie_log_quine", data = d, dep = "Days", effects = list("Eth", "Sex", "Age", "Lrn"),
  dist = "tweedie", link = "log", p = 1.5,
  formula_words = "Days on factors Eth, Sex, Age, Lrn, with intercept",
  title = "Tweedie distribution with p = 1.5, log link, scale by maximum likelihood",
  source = "MASS::quine (146 children)", packages = c("stats", "MASS", "statmod", "car", "numDeriv"),
  conventions = c(
    "Variance phi mu^1.5; scale phi by maximum likelihood of the full Tweedie log-likelihood (compound Poisson-gamma density summed in log space; checked against the Dunn-Smyth series, checks.tweedie_series_vs_cpg_max_abs_record_diff).",
    "The log link is not canonical for p = 1.5 (canonical: power 1-p = -0.5): standard errors from the observed information. The second derivative in log(phi) is numerical (numDeriv, Richardson extrapolation).",
    "Full minus kernel log-likelihood = -sum(log y) over y > 0."),
  notes = c("type1 uses S = X'WX with the expected (working) weights; alternatives.type1_observed_weights uses the observed-information weights instead.")))
