"""The estimates, standard errors and deviance of korvel's fits equal
statsmodels' on the same DataFrame (to 1e-6).

Conventions, converted here where they differ:
- korvel's factors are coded with every level and the last level as the
  reference (its parameter redundant, estimate 0): statsmodels is given the
  design with dummies of all but the last level, which has the same
  non-redundant parameters.
- korvel's binomial dependent by default describes the probability of the
  lower value (REFERENCE=LAST); korvel.glm and the commands here use
  REFERENCE=FIRST, the probability of 1, as statsmodels does.
- The normal model's scale is estimated by maximum likelihood in korvel
  (deviance / N) and as deviance / (N - p) in statsmodels: korvel's standard
  errors are statsmodels' times sqrt((N - p) / N).
- The deviance of a binary (0/1) response: korvel sums it over the
  subpopulations, statsmodels over the cases (-2 log L there).
- The ordinal model: P(Y <= j) = F(theta_j - x'b) in both; statsmodels'
  OrderedModel stores the thresholds as the first one and the logs of the
  increments, which are turned into thresholds here (and their standard
  errors by the delta method). OrderedModel reports no deviance, so its
  log-likelihood is compared instead; it takes no frequency weights, so it
  fits the data expanded case by case where korvel uses WEIGHT.
- Both fits are converged tightly, so that the two solutions agree well
  beyond the tolerance compared.
"""

import numpy as np
import pandas as pd
import pytest
import statsmodels.api as sm
from statsmodels.genmod import cov_struct
from statsmodels.miscmodels.ordinal_model import OrderedModel

import korvel
from conftest import estimates

TIGHT = "/CRITERIA PCONVERGE=1E-12 SCALE={scale}"


def _label(value):
    return str(int(value)) if float(value).is_integer() else str(value)


def design(frame, factors, covariates, intercept=True):
    """The design statsmodels fits, its columns named as korvel's parameters."""
    X = pd.DataFrame(index=frame.index)
    if intercept:
        X["(Intercept)"] = 1.0
    for f in factors:
        for level in sorted(frame[f].unique())[:-1]:
            X[f"[{f}={_label(level)}]"] = (frame[f] == level).astype(float)
    for c in covariates:
        X[c] = frame[c].astype(float)
    return X


def compare(result, sm_params, sm_bse, bse_factor=1.0, rtol=1e-6):
    est = estimates(result)
    names = list(sm_params.index)
    np.testing.assert_allclose(est.loc[names, "B"].to_numpy(float), sm_params[names].to_numpy(), rtol=rtol,
                               atol=1e-9)
    np.testing.assert_allclose(est.loc[names, "Std. Error"].to_numpy(float),
                               sm_bse[names].to_numpy() * bse_factor, rtol=rtol)


def fit_value(result, row):
    frame = result.table("GoodnessOfFit").frame
    labels = [i if isinstance(i, str) else i[0] for i in frame.index]
    return float(frame.iloc[labels.index(row), 0])


def test_poisson_with_offset(insurance):
    factors = ["District", "Group", "Age"]
    command = ("KORVEL Claims BY District Group Age /MODEL District Group Age OFFSET=logHolders "
               "DISTRIBUTION=POISSON LINK=LOG " + TIGHT.format(scale=1) + " /PRINT FIT SOLUTION.")
    result = korvel.run(command, insurance)
    X = design(insurance, factors, [])
    ref = sm.GLM(insurance["Claims"], X, family=sm.families.Poisson(), offset=insurance["logHolders"]).fit(tol=1e-12)
    compare(result, ref.params, ref.bse)
    assert fit_value(result, "Deviance") == pytest.approx(ref.deviance, rel=1e-6)
    assert fit_value(result, "Log Likelihood") == pytest.approx(ref.llf, rel=1e-6)


def test_logistic_through_the_formula(birthwt):
    fit = korvel.glm("low ~ C(race) + C(smoke) + C(ht) + age + lwt", birthwt, family="binomial",
                     tol=1e-12)
    X = design(birthwt, ["race", "smoke", "ht"], ["age", "lwt"])
    ref = sm.GLM(birthwt["low"], X, family=sm.families.Binomial()).fit(tol=1e-12)
    compare(fit.result, ref.params, ref.bse)
    assert fit.llf == pytest.approx(ref.llf, rel=1e-6)
    # korvel's deviance of a binary response sums over the subpopulations
    # (the cases with one pattern of predictor values); statsmodels' sums
    # over the cases, whose saturated log-likelihood is 0: -2 log L.
    assert -2 * fit.llf == pytest.approx(ref.deviance, rel=1e-6)
    assert fit.deviance < ref.deviance


def test_normal_with_the_maximum_likelihood_scale(birthwt):
    command = "KORVEL lwt BY race WITH age /MODEL race age /PRINT FIT SOLUTION."
    result = korvel.run(command, birthwt)
    X = design(birthwt, ["race"], ["age"])
    ref = sm.GLM(birthwt["lwt"], X, family=sm.families.Gaussian()).fit()
    n, p = X.shape
    compare(result, ref.params, ref.bse, bse_factor=np.sqrt((n - p) / n))
    assert fit_value(result, "Deviance") == pytest.approx(ref.deviance, rel=1e-6)
    assert estimates(result).loc["(Scale)", "B"] == pytest.approx(ref.deviance / n, rel=1e-6)


def test_ordinal_cumulative_logit(housing):
    command = ("KORVEL Sat BY Infl Type Cont /MODEL Infl Type Cont DISTRIBUTION=MULTINOMIAL LINK=CUMLOGIT "
               "/CRITERIA PCONVERGE=1E-12 /PRINT FIT SOLUTION.")
    result = korvel.run(command, housing, weight="Freq")
    cases = housing.loc[housing.index.repeat(housing["Freq"])].reset_index(drop=True)
    X = design(cases, ["Infl", "Type", "Cont"], [], intercept=False)
    ref = OrderedModel(cases["Sat"], X, distr="logit").fit(method="bfgs", maxiter=5000, gtol=1e-10, disp=False)
    k = X.shape[1]
    # Thresholds: theta_0 = p_0, theta_j = theta_{j-1} + exp(p_j).
    raw = ref.params.to_numpy()[k:]
    thresholds = np.cumsum(np.r_[raw[0], np.exp(raw[1:])])
    jacobian = np.tril(np.ones((len(raw), len(raw)))) * np.r_[1.0, np.exp(raw[1:])]
    cov = ref.cov_params().to_numpy()[k:, k:]
    threshold_se = np.sqrt(np.diag(jacobian @ cov @ jacobian.T))
    names = ["[Sat=0]", "[Sat=1]"]
    params = pd.concat([pd.Series(thresholds, index=names), ref.params[:k]])
    bse = pd.concat([pd.Series(threshold_se, index=names), ref.bse[:k]])
    # OrderedModel's standard errors come from a numerical Hessian.
    compare(result, params, bse, rtol=1e-5)
    np.testing.assert_allclose(estimates(result).loc[names, "B"].to_numpy(float), thresholds, rtol=1e-6)
    # korvel's full log-likelihood adds, per subpopulation, the multinomial
    # coefficient of its counts; the kernel is what OrderedModel reports.
    kernel = korvel.run(command.replace("/CRITERIA", "/CRITERIA LIKELIHOOD=KERNEL"), housing, weight="Freq")
    assert fit_value(kernel, "Log Likelihood") == pytest.approx(ref.llf, rel=1e-6)


@pytest.mark.parametrize("corr, structure", [("independent", cov_struct.Independence),
                                              ("exchangeable", cov_struct.Exchangeable)])
def test_gee_binomial(respiratory, corr, structure):
    data = respiratory.copy()
    fit = korvel.gee("outcome ~ C(treat) + C(sex) + age + baseline", data, groups=["center", "id"],
                     within="visit", corr=corr, family="binomial", tol=1e-12)
    X = design(data, ["treat", "sex"], ["age", "baseline"])
    subject = data["center"] * 1000 + data["id"]
    ref = sm.GEE(data["outcome"], X, groups=subject.to_numpy(), time=(data["visit"] - 1).to_numpy(),
                 family=sm.families.Binomial(),
                 cov_struct=structure()).fit(ctol=1e-12, params_niter=200)
    compare(fit.result, ref.params, ref.bse)
