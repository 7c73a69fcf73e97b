#!/usr/bin/env Rscript
# Whole-fit references for the Poisson distribution with log link:
#   poisson_log_insurance   MASS::Insurance (64 groups):
#                           Claims ~ District + Group + Age + offset(log(Holders))
#   poisson_log_warpbreaks  datasets::warpbreaks (54 looms):
#                           breaks ~ wool + tension + wool*tension
#   poisson_log_warpbreaks_aliased
#                           the same with a covariate x added last, x = 1, 2, 3
#                           for tension L, M, H: x lies in the span of the
#                           intercept and the tension columns, so its parameter
#                           is redundant (aliased) and its tests have 0 df.
# Run from the repository root: Rscript tools/reference/glm_poisson.R
this_file <- sub("^--file=", "", grep("^--file=", commandArgs(FALSE), value = TRUE))
source(file.path(dirname(this_file), "common.R"))

ins <- MASS::Insurance
d1 <- data.frame(Claims = ins$Claims, District = factor(ins$District, ordered = FALSE),
                 Group = factor(ins$Group, ordered = FALSE), Age = factor(ins$Age, ordered = FALSE),
                 Holders = ins$Holders, logHolders = log(ins$Holders))
glm_reference(list(
  name = "poisson_log_insurance", csv = "insurance.csv", data = d1, dep = "Claims", offset = "logHolders",
  effects = list("District", "Group", "Age"), dist = "poisson", link = "log",
  formula_words = "Claims on factors District, Group, Age, with intercept and offset logHolders = log(Holders)",
  title = "Poisson distribution, log link, offset",
  source = "MASS::Insurance (64 groups; ordered factors used as plain factors)",
  packages = c("stats", "MASS", "car", "numDeriv"), digits17 = "logHolders",
  conventions = c("Scale fixed at 1; the offset column logHolders is log(Holders) written with 17 significant digits."),
  notes = c("The intercept-only model of the omnibus test keeps the offset.")))

wb <- datasets::warpbreaks
d2 <- data.frame(breaks = wb$breaks, wool = wb$wool, tension = wb$tension)
glm_reference(list(
  name = "poisson_log_warpbreaks", csv = "warpbreaks.csv", data = d2, dep = "breaks",
  effects = list("wool", "tension", c("wool", "tension")), dist = "poisson", link = "log",
  formula_words = "breaks on factors wool, tension and their interaction wool*tension, with intercept",
  title = "Poisson distribution, log link, two factors with interaction",
  source = "datasets::warpbreaks (54 looms)", packages = c("stats", "car", "numDeriv"),
  conventions = c("Scale fixed at 1.",
    "The interaction has one column per wool x tension cell in the order A:L, A:M, A:H, B:L, B:M, B:H; the cells with wool = B or tension = H are redundant."),
  notes = c("Type III of the main effects in the presence of the interaction: sum-to-zero hypotheses (car, contr.sum).")))

d3 <- d2
d3$x <- as.numeric(d3$tension)
glm_reference(list(
  name = "poisson_log_warpbreaks_aliased", csv = "warpbreaks_aliased.csv", data = d3, dep = "breaks",
  effects = list("wool", "tension", c("wool", "tension"), "x"), dist = "poisson", link = "log",
  formula_words = "breaks on wool, tension, wool*tension and covariate x (= 1, 2, 3 for tension L, M, H), with intercept",
  title = "Poisson distribution, log link, interaction and a fully aliased covariate",
  source = "datasets::warpbreaks (54 looms) with x = tension code + 1",
  packages = c("stats", "car", "numDeriv"),
  conventions = c("Scale fixed at 1.",
    "x is an exact linear combination of the intercept and the tension columns (x = 3 - 2 [tension=L] - [tension=M]); being last in the model its parameter is redundant: estimate 0, std_error null, and its Type I and Type III tests have df 0 and null statistics. R's glm gives NA for x as well."),
  notes = c("car::Anova refuses aliased coefficients, so the Type III tests of the other effects come from the model without x, which has the same column space; the result for them is identical to poisson_log_warpbreaks.",
            "Estimates, covariance, fit statistics and omnibus test equal those of poisson_log_warpbreaks (x adds nothing).")))
