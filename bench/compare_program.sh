#!/bin/sh
# The korvel program end to end (read the CSV, encode, fit, tables) on a
# Poisson model of N records with three 10-level factors and two covariates,
# against R (read.csv + glm) and Python (pandas.read_csv + statsmodels
# GLM.fit) reading the same CSV, in one run. Prints each one's wall-clock
# time and peak resident memory (GNU time) and the ratios.
#
#   sh bench/compare_program.sh [N] [THREADS]     (from the repository root)
#
# THREADS is korvel's --threads (default: the machine's cores). With
# KORVEL_ONLY=1 only korvel runs (for sizes the others cannot hold).
# The timings of the three are of whole processes on a shared machine: noisy;
# the instruction counts of valgrind --tool=callgrind on korvel are the
# stable figure.
set -e
cd "$(dirname "$0")/.."
N=${1:-1000000}
THREADS=${2:-}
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

. bench/time_report.sh

COMMAND='KORVEL y BY f1 f2 f3 WITH x1 x2 /MODEL f1 f2 f3 x1 x2 DISTRIBUTION=POISSON LINK=LOG /PRINT FIT SUMMARY SOLUTION.'
/usr/bin/time -v -o "$DIR/korvel.txt" ./build/korvel --no-progress --format json --output "$DIR/out.json" \
  ${THREADS:+--threads "$THREADS"} --data "$CSV" --command "$COMMAND" 2>"$DIR/err.txt" || { cat "$DIR/err.txt"; exit 1; }
K_SECONDS=$(seconds "$DIR/korvel.txt")
K_PEAK=$(peak "$DIR/korvel.txt")
echo "records $N"
echo "korvel_seconds $K_SECONDS (read, encode, fit, tables; wall clock${THREADS:+, $THREADS threads})"
echo "korvel_peak_rss_kb $K_PEAK"
[ "${KORVEL_ONLY:-0}" = 1 ] && exit 0

cat >"$DIR/r.R" <<'REOF'
csv <- commandArgs(TRUE)[1]
t <- system.time({
  d <- read.csv(csv)
  d$f1 <- factor(d$f1); d$f2 <- factor(d$f2); d$f3 <- factor(d$f3)
  fit <- glm(y ~ f1 + f2 + f3 + x1 + x2, family = poisson, data = d)
})[["elapsed"]]
cat(t, "\n")
REOF
R_SECONDS=$(/usr/bin/time -v -o "$DIR/r.txt" Rscript --vanilla "$DIR/r.R" "$CSV")
R_PEAK=$(peak "$DIR/r.txt")

cat >"$DIR/py.py" <<'PYEOF'
import sys, time
t0 = time.perf_counter()
import pandas as pd
import statsmodels.api as sm
d = pd.read_csv(sys.argv[1])
X = pd.get_dummies(d[["f1", "f2", "f3"]].astype("category"), drop_first=True, dtype=float)
X[["x1", "x2"]] = d[["x1", "x2"]]
X = sm.add_constant(X)
fit = sm.GLM(d["y"], X, family=sm.families.Poisson()).fit()
print(time.perf_counter() - t0)
PYEOF
PY_SECONDS=$(/usr/bin/time -v -o "$DIR/py.txt" /usr/bin/python3 "$DIR/py.py" "$CSV")
PY_PEAK=$(peak "$DIR/py.txt")

echo "r_seconds $R_SECONDS (read.csv + glm, inside R)"
echo "r_peak_rss_kb $R_PEAK"
echo "pandas_statsmodels_seconds $PY_SECONDS (import, read_csv, dummies, GLM.fit)"
echo "pandas_statsmodels_peak_rss_kb $PY_PEAK"
awk -v k="$K_SECONDS" -v r="$R_SECONDS" -v p="$PY_SECONDS" -v km="$K_PEAK" -v rm="$R_PEAK" -v pm="$PY_PEAK" 'BEGIN {
  printf "ratio R/korvel time %.2f\n", r / k
  printf "ratio pandas+statsmodels/korvel time %.2f\n", p / k
  printf "ratio korvel/R peak memory %.3f\n", km / rm
  printf "ratio korvel/pandas+statsmodels peak memory %.3f\n", km / pm
}'
