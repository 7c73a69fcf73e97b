#!/usr/bin/env Rscript
# Whole-fit references for the normal distribution (mtcars):
#   normal_identity_mtcars  mpg ~ cyl + am + wt, identity link
#   normal_log_mtcars       mpg ~ cyl + am + wt, log link
# cyl and am are factors (levels 4, 6, 8 and 0, 1), wt a covariate.
# Run from the repository root: Rscript tools/reference/glm_normal.R
this_file <- sub("^--file=", "", grep("^--file=", commandArgs(FALSE), value = TRUE))
source(file.path(dirname(this_file), "common.R"))

d <- data.frame(mpg = mtcars$mpg, cyl = factor(mtcars$cyl), am = factor(mtcars$am), wt = mtcars$wt)
base <- list(csv = "mtcars.csv", data = d, dep = "mpg", effects = list("cyl", "am", "wt"), dist = "normal",
             formula_words = "mpg on factors cyl, am and covariate wt, with intercept",
             source = "R datasets::mtcars (32 cars)", packages = c("stats", "car", "numDeriv"))

r1 <- glm_reference(c(base, list(
  name = "normal_identity_mtcars", link = "identity",
  title = "Normal distribution, identity link, scale by maximum likelihood",
  conventions = c(
    "Scale phi = RSS/N (maximum likelihood), not R's RSS/(N-p); standard errors are R's summary.lm ones times sqrt(phi_ML/phi_R).",
    "For the identity link the observed and expected information coincide: covariance = phi_ML (X'X)^-1."),
  notes = c("Check: Type I Wald chi-squares equal the sequential sums of squares of anova(lm) divided by phi_ML (checks.type1_vs_sequential_ss_rel)."))))
# independent check of the Type I statistics by anova(lm)
a <- anova(lm(mpg ~ cyl + am + wt, data = d))
stopifnot(max(abs(a[["Sum Sq"]][1:3] / r1$params$estimate[r1$params$name == "(Scale)"] -
                  sapply(r1$type1, function(z) z$chisq))) < 1e-8)

glm_reference(c(base, list(
  name = "normal_log_mtcars", link = "log",
  title = "Normal distribution, log link, scale by maximum likelihood",
  conventions = c(
    "Scale phi = RSS/N (maximum likelihood).",
    "Non-canonical link: standard errors from the observed information sum (1/(phi V g'^2) + (y-mu)(V'g'+V g'')/(phi V^2 g'^3)) x x' (R's glm uses the expected one); the scale row of the information is uncorrelated with beta at the estimates."),
  notes = c("type1 uses S = X'WX with the expected (working) weights; alternatives.type1_observed_weights uses the observed-information weights instead. Which of the two korvel's sweep matrix holds for a non-canonical link decides which one applies."))))
