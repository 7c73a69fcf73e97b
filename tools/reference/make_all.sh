#!/bin/sh
# Regenerates every whole-fit reference fixture in tests/data/reference/
# (data CSV + JSON results) with R, and the data files written by pandas with
# statsmodels' fit. Needs Rscript with MASS, statmod, car, ordinal, jsonlite
# and numDeriv, and Debian's python3-pandas and python3-statsmodels. Run from
# anywhere:
#   sh tools/reference/make_all.sh
set -e
cd "$(dirname "$0")/../.."
for script in glm_normal glm_binomial glm_poisson glm_gamma_invgauss glm_negbin glm_tweedie \
              ordinal_multinomial na_cells_r; do
  echo "== tools/reference/$script.R"
  Rscript "tools/reference/$script.R"
done
echo "== tools/reference/na_cells_pandas.py"
/usr/bin/python3 tools/reference/na_cells_pandas.py
