#!/bin/sh
# Regenerates every whole-fit reference fixture in tests/data/reference/
# (data CSV + JSON results) with R. Needs Rscript with MASS, statmod, car,
# ordinal, jsonlite and numDeriv. Run from anywhere:
#   sh tools/reference/make_all.sh
set -e
cd "$(dirname "$0")/../.."
for script in glm_normal glm_binomial glm_poisson glm_gamma_invgauss glm_negbin glm_tweedie \
              ordinal_multinomial sweep; do
  echo "== tools/reference/$script.R"
  Rscript "tools/reference/$script.R"
done
