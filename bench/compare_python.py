#!/usr/bin/python3
"""korvel.run against statsmodels' GLM.fit on one DataFrame already in memory,
in one run: the Poisson model of N records with three 10-level factors and
two covariates (the model of bench/compare_program.sh).

    PYTHONPATH=build/python /usr/bin/python3 bench/compare_python.py [N] [THREADS]

(make python builds build/python first.) korvel is timed from the frame
to its tables (the columns read into korvel's data set, the fit and every
table); statsmodels is given its design matrix ready built, so that only
GLM(...).fit() is timed. Prints both wall-clock times, their ratio, and
korvel's memory beyond what the process held before the call, beside the
size of korvel's column store (a double per value) and of the frame.
"""

import sys
import time

import numpy as np
import pandas as pd


def status_kb(field):
    with open("/proc/self/status") as f:
        for line in f:
            if line.startswith(field + ":"):
                return int(line.split()[1])
    raise RuntimeError(f"no {field} in /proc/self/status")


def reset_peak():
    # Linux: writing 5 to clear_refs resets the peak resident size (VmHWM).
    with open("/proc/self/clear_refs", "w") as f:
        f.write("5")


def main():
    n = int(sys.argv[1]) if len(sys.argv) > 1 else 1_000_000
    threads = int(sys.argv[2]) if len(sys.argv) > 2 else None
    import korvel
    import statsmodels.api as sm

    rng = np.random.default_rng(20240611)
    f1, f2, f3 = (rng.integers(0, 10, n) for _ in range(3))
    x1 = np.round(rng.uniform(-1, 1, n), 6)
    x2 = np.round(rng.normal(size=n), 6)
    y = rng.poisson(np.exp(0.3 + 0.05 * f1 - 0.04 * f2 + 0.02 * (f3 % 3) + 0.4 * x1 - 0.2 * x2))
    frame = pd.DataFrame({"y": y, "f1": f1, "f2": f2, "f3": f3, "x1": x1, "x2": x2})
    command = ("KORVEL y BY f1 f2 f3 WITH x1 x2 /MODEL f1 f2 f3 x1 x2 DISTRIBUTION=POISSON LINK=LOG "
               "/PRINT FIT SUMMARY SOLUTION.")

    reset_peak()
    before = status_kb("VmRSS")
    t0 = time.perf_counter()
    result = korvel.run(command, frame, threads=threads)
    korvel_seconds = time.perf_counter() - t0
    korvel_peak = status_kb("VmHWM") - before
    estimates = result.table("ParameterEstimates").frame

    X = pd.get_dummies(frame[["f1", "f2", "f3"]].astype("category"), drop_first=True, dtype=float)
    X[["x1", "x2"]] = frame[["x1", "x2"]]
    X = sm.add_constant(X)
    t0 = time.perf_counter()
    fit = sm.GLM(frame["y"], X, family=sm.families.Poisson()).fit()
    statsmodels_seconds = time.perf_counter() - t0

    # The two fits agree (the slopes of the covariates need no recoding).
    labels = [i if isinstance(i, str) else [v for v in i if v][-1] for i in estimates.index]
    b = dict(zip(labels, estimates.iloc[:, 0]))
    for name in ("x1", "x2"):
        if abs(b[name] - fit.params[name]) > 1e-6 * max(1.0, abs(fit.params[name])):
            sys.exit(f"the fits differ: {name} korvel {b[name]} statsmodels {fit.params[name]}")

    store_mb = n * frame.shape[1] * 8 / 2**20
    frame_mb = frame.memory_usage(deep=True).sum() / 2**20
    print(f"records {n}")
    print(f"korvel_seconds {korvel_seconds:.3f} (korvel.run on the frame: columns, fit, tables"
          f"{'' if threads is None else f'; {threads} threads'})")
    print(f"statsmodels_seconds {statsmodels_seconds:.3f} (GLM(...).fit() on the ready design matrix)")
    print(f"ratio statsmodels/korvel time {statsmodels_seconds / korvel_seconds:.2f}")
    print(f"korvel_peak_beyond_start_mb {korvel_peak / 1024:.1f} (column store {store_mb:.1f}, frame {frame_mb:.1f})")


if __name__ == "__main__":
    main()
