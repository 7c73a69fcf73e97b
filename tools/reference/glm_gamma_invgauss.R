#!/usr/bin/env Rscript
# Whole-fit references for the gamma and inverse Gaussian distributions
# (MASS::cats, 144 cats): Hwt ~ Sex + Bwt (Sex factor F, M; Bwt covariate)
#   gamma_inverse_cats     gamma, inverse (canonical) link
#   gamma_log_cats         gamma, log link
#   invgauss_log_cats      inverse Gaussian, log link
# The scale is estimated by maximum likelihood: for the gamma by maximising
# the full log-likelihood (dgamma) over log(phi) at the fitted means, for the
# inverse Gaussian in closed form, phi = sum((y-mu)^2/(mu^2 y))/N.
# Run from the repository root: Rscript tools/reference/glm_gamma_invgauss.R
this_file <- sub("^--file=", "", grep("^--file=", commandArgs(FALSE), value = TRUE))
source(file.path(dirname(this_file), "common.R"))

d <- data.frame(Hwt = MASS::cats$Hwt, Sex = MASS::cats$Sex, Bwt = MASS::cats$Bwt)
base <- list(csv = "cats.csv", data = d, dep = "Hwt", effects = list("Sex", "Bwt"),
             formula_words = "Hwt on factor Sex and covariate Bwt, with intercept",
             source = "MASS::cats (144 cats)", packages = c("stats", "MASS", "statmod", "car", "numDeriv"))
glm_reference(c(base, list(
  name = "gamma_inverse_cats", dist = "gamma", link = "inverse",
  title = "Gamma distribution, inverse (canonical) link, scale by maximum likelihood",
  conventions = c("Scale phi (= 1/shape) by maximum likelihood: the root of the derivative of sum(dgamma(y, 1/phi, 1/(phi mu), log = TRUE)) in log(phi), found by optimize() and Newton steps; R's summary.glm uses the Pearson estimate, so its standard errors times sqrt(phi_ML/phi_Pearson) give the ones here (checked)."),
  notes = character())))
glm_reference(c(base, list(
  name = "gamma_log_cats", dist = "gamma", link = "log",
  title = "Gamma distribution, log link, scale by maximum likelihood",
  conventions = c("Scale phi (= 1/shape) by maximum likelihood, as for gamma_inverse_cats.",
    "Non-canonical link: standard errors from the observed information (R's glm uses the expected one)."),
  notes = c("type1 uses S = X'WX with the expected (working) weights; alternatives.type1_observed_weights uses the observed-information weights instead."))))
glm_reference(c(base, list(
  name = "invgauss_log_cats", dist = "invgauss", link = "log",
  title = "Inverse Gaussian distribution, log link, scale by maximum likelihood",
  conventions = c("Scale phi (variance = phi mu^3) by maximum likelihood, phi = sum((y-mu)^2/(mu^2 y))/N = deviance/N; log-likelihood from statmod::dinvgauss.",
    "Non-canonical link: standard errors from the observed information (R's glm uses the expected one)."),
  notes = c("type1 uses S = X'WX with the expected (working) weights; alternatives.type1_observed_weights uses the observed-information weights instead."))))
