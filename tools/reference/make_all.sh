#!/bin/sh
# Regenerates the reference fixtures in tests/data/reference/ (data CSV +
# JSON results) with R, and the data file written by pandas with statsmodels'
# fit. Needs Rscript with MASS, statmod, car, ordinal, emmeans, geepack,
# jsonlite and numDeriv (Debian's r-cran-* packages), and Debian's
# python3-pandas and python3-statsmodels. Run from anywhere:
#   sh tools/reference/make_all.sh
# One script a line, so that new fixtures add a line.
set -e
cd "$(dirname "$0")/../.."
for script in \
  glm_normal \
  glm_binomial \
  glm_poisson \
  glm_gamma_invgauss \
  glm_negbin \
  glm_tweedie \
  ordinal_multinomial \
  constant_term_tests \
  emmeans_glm \
  glm_large_mean \
  glm_newton_fallback \
  na_cells_r \
  lr_tests \
  robust_covariance \
  sweep \
  glm_scores \
  gee_reference \
; do
  echo "== tools/reference/$script.R"
  Rscript "tools/reference/$script.R"
done
echo "== tools/reference/na_cells_pandas.py"
/usr/bin/python3 tools/reference/na_cells_pandas.py
