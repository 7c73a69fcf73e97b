#!/usr/bin/env Rscript
# Whole-fit references for the negative binomial distribution with log link
# (MASS::quine, 146 children): Days ~ Eth + Sex + Age + Lrn (all factors).
#   negbin_fixed_quine   k fixed at 1 (korvel's default NEGBIN), R family
#                        MASS::negative.binomial(theta = 1/k)
#   negbin_mle_quine     k estimated by maximum likelihood: MASS::glm.nb
#                        (k = 1/theta), refined by alternating the fit of beta
#                        at fixed k with the root of the k score at fixed beta
#                        until log k changes by less than 1e-13.
# Run from the repository root: Rscript tools/reference/glm_negbin.R
this_file <- sub("^--file=", "", grep("^--file=", commandArgs(FALSE), value = TRUE))
source(file.path(dirname(this_file), "common.R"))

q <- MASS::quine
d <- data.frame(Days = q$Days, Eth = q$Eth, Sex = q$Sex, Age = q$Age, Lrn = q$Lrn)
base <- list(csv = "quine.csv", data = d, dep = "Days", effects = list("Eth", "Sex", "Age", "Lrn"),
             dist = "negbin", link = "log",
             formula_words = "Days on factors Eth, Sex, Age, Lrn, with intercept",
             source = "MASS::quine (146 children)", packages = c("stats", "MASS", "car", "numDeriv"))
nb_notes <- c(
  "Variance mu + k mu^2 (k = 1/theta of R). Scale fixed at 1.",
  "The log link is not the canonical link of the negative binomial: standard errors from the observed information, whose regression weights are 1/(V g'^2) + (y-mu) k mu/(1+k mu)^2 for the log link (glm and glm.nb use the expected information).")
glm_reference(c(base, list(
  name = "negbin_fixed_quine", k = 1,
  title = "Negative binomial distribution, log link, k fixed at 1",
  conventions = c(nb_notes, "k is fixed: its row has std_error 0."),
  notes = c("type1 uses S = X'WX with the expected (working) weights; alternatives.type1_observed_weights uses the observed-information weights instead."))))
glm_reference(c(base, list(
  name = "negbin_mle_quine", k = "MLE",
  title = "Negative binomial distribution, log link, k by maximum likelihood",
  conventions = c(nb_notes,
    "k estimated: the information matrix includes the row of log k, with cross terms k sum((y-mu) mu^2 x/(V^2 g')) that do not vanish at the estimates; the regression covariance is the regression block of the inverse of the whole matrix (so it differs slightly from the inverse of the regression block alone, given in alternatives).",
    "std_error of k = k sqrt(-1/h), h = d2 l / d(log k)^2 alone (the Hessian element of the ancillary parameter); alternatives.k_std_error_from_full_inverse is k sqrt of the (log k) diagonal element of the inverse of the whole matrix.",
    "The intercept-only model of the omnibus test estimates its own k; k counts in k of the information criteria and reduces the degrees of freedom by one."),
  notes = c("glm.nb's theta and this k agree to the precision of glm.nb's iterations (checks.glm_nb_k_rel_diff).",
            "type1 uses S = X'WX with the expected (working) weights; alternatives.type1_observed_weights uses the observed-information weights instead."))))
