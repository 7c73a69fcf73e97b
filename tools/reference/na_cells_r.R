#!/usr/bin/env Rscript
# A data file as R writes it, with missing values, and R's fit of it:
#   tests/data/reference/na_cells_r.csv   write.csv() with its defaults: a
#                                         row-name column with an empty name,
#                                         strings quoted, NA (and NaN) as NA
#   tests/data/reference/na_cells_r.json  the counts of complete and
#                                         incomplete cases and R's Poisson fit
#                                         of the complete cases (na.omit)
# The model: y ~ region + dose + x1 + x2, Poisson, log link; region a factor
# of strings, dose a factor written as numbers (1, 2, 3), x1 and x2
# covariates. NA in y, dose and x1, NaN in x2 (which write.csv writes as NA).
# The parameters are given in korvel's coding: the last category of each
# factor is the reference (contr.SAS), the others by name ("[region=east]").
# The scale is fixed at 1 and the link canonical, so korvel's standard errors
# (observed information) equal R's (expected information).
# Run from the repository root: Rscript tools/reference/na_cells_r.R
suppressPackageStartupMessages(library(jsonlite))

this_file <- normalizePath(sub("^--file=", "", grep("^--file=", commandArgs(FALSE), value = TRUE)))
out <- file.path(dirname(this_file), "..", "..", "tests", "data", "reference")

set.seed(20240917)
n <- 160
region <- factor(sample(c("north", "south", "east"), n, replace = TRUE))
dose <- sample(1:3, n, replace = TRUE)
x1 <- round(rnorm(n), 3)
x2 <- round(runif(n, 0, 2), 3)
eta <- 0.4 + c(east = 0.3, north = -0.2, south = 0)[as.character(region)] + c(0.5, 0.2, 0)[dose] +
  0.3 * x1 - 0.25 * x2
y <- rpois(n, exp(eta))
y[sample(n, 7)] <- NA
dose[sample(n, 5)] <- NA
x1[sample(n, 6)] <- NA
x2[sample(n, 5)] <- NaN
d <- data.frame(y = y, region = region, dose = dose, x1 = x1, x2 = x2)
write.csv(d, file.path(out, "na_cells_r.csv"))

complete <- complete.cases(d)
dc <- d[complete, ]
dc$dose <- factor(dc$dose)
fit <- glm(y ~ region + dose + x1 + x2, family = poisson, data = dc,
           contrasts = list(region = "contr.SAS", dose = "contr.SAS"),
           control = glm.control(epsilon = 1e-12, maxit = 100))
co <- summary(fit)$coefficients
korvel_name <- function(r) {
  for (f in c("region", "dose")) if (startsWith(r, f)) return(sprintf("[%s=%s]", f, substring(r, nchar(f) + 1)))
  r
}
params <- lapply(seq_len(nrow(co)), function(i)
  list(name = korvel_name(rownames(co)[i]), estimate = co[i, 1], std_error = co[i, 2]))
for (ref in c("[region=south]", "[dose=3]")) params[[length(params) + 1]] <- list(name = ref, estimate = 0,
                                                                                  std_error = NULL)

fixture <- list(
  generated_by = "Rscript tools/reference/na_cells_r.R",
  versions = list(R = R.version.string),
  data = "na_cells_r.csv",
  command = "KORVEL y BY region dose WITH x1 x2 /MODEL region dose x1 x2 DISTRIBUTION=POISSON LINK=LOG",
  cases = list(total = n, included = sum(complete), excluded = sum(!complete)),
  missing_cells = lapply(d, function(v) sum(is.na(v))),
  parameters = params,
  deviance = deviance(fit),
  notes = "Parameters in korvel's coding (last category of each factor the reference, estimate 0, no standard error).")
writeLines(toJSON(fixture, auto_unbox = TRUE, digits = NA, pretty = TRUE, null = "null"),
           file.path(out, "na_cells_r.json"))
