#!/bin/sh
# The korvel program end to end (read the CSV, encode, fit, tables) on a
# Poisson model of N records with three 10-level factors and two covariates,
# against R reading the same CSV with read.csv and fitting glm, in one run.
# Prints both times, the ratio and korvel's peak memory (GNU time).
#
#   sh bench/compare_program.sh [N]        (from the repository root)
set -e
cd "$(dirname "$0")/.."
N=${1:-1000000}
make build TARGET=korvel >/dev/null
DIR=$(mktemp -d)
trap 'rm -rf "$DIR"' EXIT
CSV="$DIR/program.csv"

Rscript --vanilla - "$N" "$CSV" <<'REOF'
args <- commandArgs(TRUE)
n <- as.integer(args[1]); csv <- args[2]
set.seed(20240611)
f1 <- sample(0:9, n, TRUE); f2 <- sample(0:9, n, TRUE); f3 <- sample(0:9, n, TRUE)
x1 <- round(runif(n, -1, 1), 6); x2 <- round(rnorm(n), 6)
y <- rpois(n, exp(0.3 + 0.05 * f1 - 0.04 * f2 + 0.02 * (f3 %% 3) + 0.4 * x1 - 0.2 * x2))
write.csv(data.frame(y, f1, f2, f3, x1, x2), csv, row.names = FALSE, quote = FALSE)
REOF

COMMAND='KORVEL y BY f1 f2 f3 WITH x1 x2 /MODEL f1 f2 f3 x1 x2 DISTRIBUTION=POISSON LINK=LOG /PRINT FIT SUMMARY SOLUTION.'
/usr/bin/time -v -o "$DIR/time.txt" ./build/korvel --no-progress --format json --output "$DIR/out.json" \
  --data "$CSV" --command "$COMMAND" 2>"$DIR/err.txt" || { cat "$DIR/err.txt"; exit 1; }
K_SECONDS=$(awk -F': ' '/Elapsed \(wall clock\)/ {n = split($2, t, ":"); s = 0; for (i = 1; i <= n; i++) s = s * 60 + t[i]; print s}' "$DIR/time.txt")
K_PEAK=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$DIR/time.txt")

R_SECONDS=$(Rscript --vanilla - "$CSV" <<'REOF'
csv <- commandArgs(TRUE)[1]
t <- system.time({
  d <- read.csv(csv)
  d$f1 <- factor(d$f1); d$f2 <- factor(d$f2); d$f3 <- factor(d$f3)
  fit <- glm(y ~ f1 + f2 + f3 + x1 + x2, family = poisson, data = d)
})[["elapsed"]]
cat(t, "\n")
REOF
)
echo "records $N"
echo "korvel_seconds $K_SECONDS (read, encode, fit, tables; wall clock)"
echo "korvel_peak_rss_kb $K_PEAK"
echo "r_seconds $R_SECONDS (read.csv + glm)"
awk -v k="$K_SECONDS" -v r="$R_SECONDS" 'BEGIN { printf "ratio korvel/R %.3f\n", k / r }'
