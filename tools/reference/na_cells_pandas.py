#!/usr/bin/python3
"""A data file as pandas writes it, with missing values, and statsmodels' fit of it.

  tests/data/reference/na_cells_pandas.csv   DataFrame.to_csv() with its defaults:
                                             an index column with an empty name,
                                             missing numbers (NaN, pd.NA) as empty fields
  tests/data/reference/na_cells_pandas.json  the counts of complete and incomplete
                                             cases and the normal-model fit of the
                                             complete cases (dropna)

The model: y ~ group + x1 + x2, normal distribution, identity link; group a
factor of strings (no missing values), x1 a covariate, x2 a nullable integer
column. The parameters are given in korvel's coding: the last category of
group ("c") is the reference, the others by name ("[group=a]"). korvel
estimates the scale by maximum likelihood (RSS / N) where statsmodels uses
Pearson chi-square / (N - p): the standard errors here are statsmodels' times
sqrt((N - p) / N), and "(Scale)" is RSS / N.

Run from the repository root with Debian's Python (python3-pandas, python3-statsmodels):
  /usr/bin/python3 tools/reference/na_cells_pandas.py
"""
import json
import pathlib

import numpy as np
import pandas as pd
import statsmodels
import statsmodels.api as sm
import statsmodels.formula.api as smf

out = pathlib.Path(__file__).resolve().parent.parent.parent / "tests" / "data" / "reference"

rng = np.random.default_rng(20240917)
n = 150
group = rng.choice(["a", "b", "c"], size=n)
x1 = np.round(rng.normal(size=n), 3)
x2 = rng.integers(0, 10, size=n)
y = 2.0 + np.select([group == "a", group == "b"], [0.8, -0.4], 0.0) + 0.6 * x1 - 0.15 * x2 + rng.normal(0, 0.7, n)
d = pd.DataFrame({"y": np.round(y, 4), "group": group, "x1": x1, "x2": pd.array(x2, dtype="Int64")})
d.loc[rng.choice(n, 6, replace=False), "y"] = np.nan
d.loc[rng.choice(n, 5, replace=False), "x1"] = np.nan
d.loc[rng.choice(n, 4, replace=False), "x2"] = pd.NA
d.to_csv(out / "na_cells_pandas.csv")

dc = d.dropna().astype({"x2": "float64"})
fit = smf.glm("y ~ C(group, Treatment(reference='c')) + x1 + x2", data=dc,
              family=sm.families.Gaussian()).fit(tol=1e-12)
nc = len(dc)
p = len(fit.params)
ml_ratio = np.sqrt((nc - p) / nc)


def korvel_name(name):
    if name == "Intercept":
        return "(Intercept)"
    if name.startswith("C(group"):
        return "[group=" + name.split("[T.")[1].rstrip("]") + "]"
    return name


params = [{"name": korvel_name(k), "estimate": float(fit.params[k]), "std_error": float(fit.bse[k] * ml_ratio)}
          for k in fit.params.index]
params.append({"name": "[group=c]", "estimate": 0.0, "std_error": None})
rss = float(np.sum(fit.resid_response ** 2))
params.append({"name": "(Scale)", "estimate": rss / nc, "std_error": None})

fixture = {
    "generated_by": "/usr/bin/python3 tools/reference/na_cells_pandas.py",
    "versions": {"pandas": pd.__version__, "numpy": np.__version__, "statsmodels": statsmodels.__version__},
    "data": "na_cells_pandas.csv",
    "command": "KORVEL y BY group WITH x1 x2 /MODEL group x1 x2 DISTRIBUTION=NORMAL LINK=IDENTITY",
    "cases": {"total": n, "included": nc, "excluded": n - nc},
    "missing_cells": {k: int(v) for k, v in d.isna().sum().items()},
    "parameters": params,
    "notes": "Standard errors converted to the maximum-likelihood scale (times sqrt((N-p)/N)); (Scale) = RSS/N, "
             "its standard error not given.",
}
(out / "na_cells_pandas.json").write_text(json.dumps(fixture, indent=2) + "\n")
