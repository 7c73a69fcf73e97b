#!/bin/sh
# Poisson fit of 1,000,000 records (three 10-level factors, two covariates,
# log link) by korvel's C++ API against R's glm on the same data in memory.
# Generates the data with R, times both (best of REPS runs each; R times
# glm() alone on its data frame, korvel the design matrix's pass, the fit and
# the post-estimation statistics on records in memory) and prints the ratio.
#
#   sh bench/compare_glm_fit.sh [N] [REPS]       (from the repository root)
set -e
cd "$(dirname "$0")/.."
N=${1:-1000000}
REPS=${2:-3}
make build TARGET=bench_glm_fit >/dev/null
DIR=$(mktemp -d)
trap 'rm -rf "$DIR"' EXIT
CSV="$DIR/glm_fit.csv"

RESULT=$(Rscript --vanilla - "$N" "$REPS" "$CSV" <<'EOF'
args <- commandArgs(TRUE)
n <- as.integer(args[1]); reps <- as.integer(args[2]); csv <- args[3]
set.seed(20240611)
f1 <- sample(0:9, n, TRUE); f2 <- sample(0:9, n, TRUE); f3 <- sample(0:9, n, TRUE)
x1 <- round(runif(n, -1, 1), 6); x2 <- round(rnorm(n), 6)
eta <- 0.3 + 0.05 * f1 - 0.04 * f2 + 0.02 * (f3 %% 3) + 0.4 * x1 - 0.2 * x2
y <- rpois(n, exp(eta))
write.csv(data.frame(y, f1, f2, f3, x1, x2), csv, row.names = FALSE, quote = FALSE)
d <- data.frame(y, f1 = factor(f1), f2 = factor(f2), f3 = factor(f3), x1, x2)
best <- Inf
for (i in seq_len(reps)) {
  t <- system.time(fit <- glm(y ~ f1 + f2 + f3 + x1 + x2, family = poisson, data = d))[["elapsed"]]
  best <- min(best, t)
}
cat("r_seconds", best, "\n")
cat("r_iterations", fit$iter, "\n")
cat("r_deviance", format(deviance(fit), digits = 10), "\n")
cat("r_loglik", format(as.numeric(logLik(fit)), digits = 10), "\n")
EOF
)
KORVEL=$(./build/bench/bench_glm_fit "$CSV" "$REPS")
echo "$RESULT"
echo "$KORVEL"
R_SEC=$(echo "$RESULT" | awk '$1 == "r_seconds" {print $2}')
K_SEC=$(echo "$KORVEL" | awk '$1 == "korvel_seconds" {print $2}')
awk -v k="$K_SEC" -v r="$R_SEC" 'BEGIN {printf "ratio korvel/R %.3f (R takes %.2f times as long)\n", k / r, r / k}'
