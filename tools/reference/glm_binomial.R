#!/usr/bin/env Rscript
# Whole-fit references for the binomial distribution:
#   binomial_logit_birthwt, binomial_probit_birthwt
#       single 0/1 dependent low (MASS::birthwt, 189 births):
#       low ~ race + smoke + ht + age + lwt (race, smoke, ht factors)
#   binomial_logit_esoph, binomial_probit_esoph
#       events/trials (datasets::esoph, 88 groups): events ncases, trials
#       ncases + ncontrols; ~ agegp + alcgp + tobgp (factors)
# Run from the repository root: Rscript tools/reference/glm_binomial.R
this_file <- sub("^--file=", "", grep("^--file=", commandArgs(FALSE), value = TRUE))
source(file.path(dirname(this_file), "common.R"))

bw <- MASS::birthwt
d1 <- data.frame(low = bw$low, race = factor(bw$race, labels = c("white", "black", "other")),
                 smoke = factor(bw$smoke), ht = factor(bw$ht), age = bw$age, lwt = bw$lwt)
event_note <- paste(
  "The event is low = 1 (R's glm models P(low = 1)): korvel's dependent reference category is 0",
  "(REFERENCE = FIRST). With korvel's default REFERENCE = LAST the event is low = 0 and, both links",
  "being symmetric, every regression estimate changes sign while standard errors, tests and fit",
  "statistics stay the same.")
for (lk in c("logit", "probit")) {
  glm_reference(list(
    name = paste0("binomial_", lk, "_birthwt"), csv = "birthwt.csv", data = d1, dep = "low",
    effects = list("race", "smoke", "ht", "age", "lwt"), dist = "binomial", link = lk,
    binary_event = "low = 1",
    formula_words = "low (0/1) on factors race, smoke, ht and covariates age, lwt, with intercept",
    title = paste("Binomial distribution with a single 0/1 dependent,", lk, "link"),
    source = "MASS::birthwt (189 births); race coded 1 white, 2 black, 3 other",
    packages = c("stats", "MASS", "car", "numDeriv"),
    conventions = c(event_note,
      "Scale fixed at 1.",
      if (lk == "probit") "Non-canonical link: standard errors from the observed information (R's glm uses the expected one)."),
    notes = c(
      "fit.n (degrees of freedom) counts the subpopulations, the distinct combinations of race, smoke, ht, age and lwt; deviance and Pearson chi-square are computed over them (alternatives has the ungrouped values). n_prime = 189 cases is used by AICC, BIC and CAIC.",
      if (lk == "probit") "type1 uses S = X'WX with the expected (working) weights; alternatives.type1_observed_weights uses the observed-information weights instead.")))
}

es <- datasets::esoph
d2 <- data.frame(agegp = factor(es$agegp, ordered = FALSE), alcgp = factor(es$alcgp, ordered = FALSE),
                 tobgp = factor(es$tobgp, ordered = FALSE), ncases = es$ncases,
                 ntrials = es$ncases + es$ncontrols)
for (lk in c("logit", "probit")) {
  glm_reference(list(
    name = paste0("binomial_", lk, "_esoph"), csv = "esoph.csv", data = d2, dep = "ncases", trials = "ntrials",
    effects = list("agegp", "alcgp", "tobgp"), dist = "binomial", link = lk,
    formula_words = "events ncases of trials ntrials on factors agegp, alcgp, tobgp, with intercept",
    title = paste("Binomial distribution with events/trials,", lk, "link"),
    source = "datasets::esoph (88 groups; the ordered factors are used as plain factors)",
    packages = c("stats", "car", "numDeriv"),
    conventions = c("Scale fixed at 1.",
      "Events/trials: y = ncases/ntrials with prior weight ntrials; the full log-likelihood includes log choose(ntrials, ncases).",
      if (lk == "probit") "Non-canonical link: standard errors from the observed information (R's glm uses the expected one)."),
    notes = c(
      "fit.n = 88 records (degrees of freedom); n_prime = total trials 975 is used by AICC, BIC and CAIC.",
      if (lk == "probit") "type1 uses S = X'WX with the expected (working) weights; alternatives.type1_observed_weights uses the observed-information weights instead.")))
}
