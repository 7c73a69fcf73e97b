"""Shared data of the Python package's tests: the examples' data sets, read
with pandas, and small simulated frames."""

import os
import pathlib

import numpy as np
import pandas as pd
import pytest

SOURCE = pathlib.Path(os.environ.get("KORVEL_SOURCE_DIR", pathlib.Path(__file__).resolve().parents[2]))
EXAMPLES = SOURCE / "examples"

INSURANCE_COMMAND = """KORVEL Claims BY District Group Age
  /MODEL District Group Age OFFSET=logHolders DISTRIBUTION=POISSON LINK=LOG
  /PRINT MODELINFO CPS FIT SUMMARY SOLUTION COVB."""


@pytest.fixture(scope="session")
def insurance():
    return pd.read_csv(EXAMPLES / "insurance.csv", float_precision="round_trip")


@pytest.fixture(scope="session")
def birthwt():
    return pd.read_csv(EXAMPLES / "birthwt.csv", float_precision="round_trip")


@pytest.fixture(scope="session")
def housing():
    return pd.read_csv(EXAMPLES / "housing.csv", float_precision="round_trip")


@pytest.fixture(scope="session")
def respiratory():
    return pd.read_csv(EXAMPLES / "respiratory.csv", float_precision="round_trip")


@pytest.fixture()
def counts():
    """A small Poisson data set: a three-level string factor, a covariate."""
    rng = np.random.default_rng(7)
    n = 60
    g = rng.choice(["north", "south", "west"], n)
    x = np.round(rng.normal(size=n), 3)
    y = rng.poisson(np.exp(0.5 + 0.3 * (g == "south") + 0.2 * x))
    return pd.DataFrame({"y": y, "g": g, "x": x})


def flat(labels):
    """Each label path as its innermost label."""
    return [i if isinstance(i, str) else [v for v in i if v][-1] for i in labels]


def estimates(result):
    """The ParameterEstimates frame of a result, rows and columns named by
    their innermost labels ("(Intercept)", "B", "Lower", ...)."""
    frame = result.table("ParameterEstimates").frame.copy()
    frame.index = flat(frame.index)
    frame.columns = flat(frame.columns)
    return frame
