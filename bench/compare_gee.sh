#!/bin/sh
# The korvel program end to end on a repeated-measures model (read the CSV,
# sort and encode, the independence fit, the GEE iterations, the tables)
# against R reading the same CSV with read.csv and fitting geepack::geeglm,
# in one run: S subjects with 5 visits each, Poisson counts with a shared
# subject effect (so the visits are correlated), a 4-level factor and two
# covariates, the exchangeable working correlation and robust standard
# errors. The data are written by R with a fixed seed. Prints both wall-clock
# times and both peak resident memories (GNU time), and their ratios.
#
#   sh bench/compare_gee.sh [S]        (from the repository root; S = 100000)
set -e
cd "$(dirname "$0")/.."
S=${1:-100000}
make build TARGET=korvel >/dev/null
DIR=$(mktemp -d)
trap 'rm -rf "$DIR"' EXIT
CSV="$DIR/gee.csv"

Rscript --vanilla - "$S" "$CSV" <<'REOF'
args <- commandArgs(TRUE)
s <- as.integer(args[1]); csv <- args[2]
set.seed(20240611)
id <- rep(seq_len(s), each = 5); visit <- rep(1:5, s); n <- length(id)
u <- rep(rnorm(s, 0, 0.4), each = 5)
f <- sample(0:3, n, TRUE); x1 <- round(runif(n, -1, 1), 6); x2 <- round(rnorm(n), 6)
y <- rpois(n, exp(0.2 + 0.15 * f - 0.3 * x1 + 0.1 * x2 + u))
write.csv(data.frame(id, visit, y, f, x1, x2), csv, row.names = FALSE, quote = FALSE)
REOF

. bench/time_report.sh

COMMAND='KORVEL y BY f WITH x1 x2 /MODEL f x1 x2 DISTRIBUTION=POISSON LINK=LOG
 /REPEATED SUBJECT=id WITHINSUBJECT=visit CORRTYPE=EXCHANGEABLE /PRINT CPS FIT SUMMARY SOLUTION WORKINGCORR.'
/usr/bin/time -v -o "$DIR/time.txt" ./build/korvel --no-progress --format json --output "$DIR/out.json" \
  --data "$CSV" --command "$COMMAND" 2>"$DIR/err.txt" || { cat "$DIR/err.txt"; exit 1; }
K_SECONDS=$(seconds "$DIR/time.txt")
K_PEAK=$(peak "$DIR/time.txt")

/usr/bin/time -v -o "$DIR/rtime.txt" Rscript --vanilla - "$CSV" "$DIR/r.txt" <<'REOF'
args <- commandArgs(TRUE)
suppressPackageStartupMessages(library(geepack))
d <- read.csv(args[1])
d$f <- factor(d$f)
fit <- geeglm(y ~ f + x1 + x2, family = poisson, data = d, id = id, waves = visit, corstr = "exchangeable")
s <- summary(fit)
writeLines(format(c(coef(fit), alpha = fit$geese$alpha), digits = 10), args[2])
REOF
R_SECONDS=$(seconds "$DIR/rtime.txt")
R_PEAK=$(peak "$DIR/rtime.txt")

echo "subjects $S (records $((S * 5)))"
echo "korvel_seconds $K_SECONDS (read, sort, encode, fit, tables; wall clock)"
echo "korvel_peak_rss_kb $K_PEAK"
echo "r_seconds $R_SECONDS (R start, read.csv, geeglm, summary)"
echo "r_peak_rss_kb $R_PEAK"
awk -v k="$K_SECONDS" -v r="$R_SECONDS" 'BEGIN { printf "speed-up R/korvel %.2f (target at least 5)\n", r / k }'
awk -v k="$K_PEAK" -v r="$R_PEAK" 'BEGIN { printf "memory korvel/R %.3f (target at most 0.25)\n", k / r }'
