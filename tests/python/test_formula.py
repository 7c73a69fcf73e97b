"""korvel.glm and korvel.gee: formulas translated into the command, the
same tables as the command run by hand, and the accessors agreeing with
the tables and the saved variables."""

import numpy as np
import pandas as pd
import pytest

import korvel
from conftest import estimates


@pytest.mark.parametrize("formula, kwargs, command", [
    ("Claims ~ C(District) + Group*Age + offset(logHolders)", {"family": "poisson"},
     "KORVEL Claims BY District WITH Group Age /MODEL District Group Age Group*Age OFFSET=logHolders "
     "INTERCEPT=YES DISTRIBUTION=POISSON /PRINT MODELINFO CPS FIT SUMMARY SOLUTION COVB."),
    ("Claims ~ C(District):C(Age) + Holders - 1", {"family": "poisson", "link": "sqrt"},
     "KORVEL Claims BY District Age WITH Holders /MODEL District*Age Holders INTERCEPT=NO "
     "DISTRIBUTION=POISSON LINK=POWER(0.5) /PRINT MODELINFO CPS FIT SUMMARY SOLUTION COVB."),
    ("Claims + Holders ~ C(Age)", {"family": "binomial", "link": "probit"},
     "KORVEL Claims OF Holders BY Age /MODEL Age INTERCEPT=YES DISTRIBUTION=BINOMIAL LINK=PROBIT "
     "/PRINT MODELINFO CPS FIT SUMMARY SOLUTION COVB."),
    ("cbind(Claims, Holders) ~ 0 + C(Group)", {"family": "binomial", "maxiter": 50},
     "KORVEL Claims OF Holders BY Group /MODEL Group INTERCEPT=NO DISTRIBUTION=BINOMIAL "
     "/CRITERIA MAXITERATIONS=50 /PRINT MODELINFO CPS FIT SUMMARY SOLUTION COVB."),
])
def test_a_formula_and_its_command_give_identical_tables(insurance, formula, kwargs, command):
    fit = korvel.glm(formula, insurance, **kwargs)
    by_hand = korvel.run(command, insurance)
    assert fit.result.json() == by_hand.json()


def test_the_response_of_a_binomial_formula_is_the_probability_of_one(birthwt):
    fit = korvel.glm("low ~ age", birthwt, family="binomial")
    assert "(REFERENCE=FIRST)" in fit.command
    # The slope of age is negative in these data for P(low = 1).
    assert fit.params["age"] < 0


@pytest.mark.parametrize("formula, term", [
    ("Claims ~ log(Holders)", "log(Holders)"),
    ("Claims ~ I(Holders**2)", "I(Holders**2)"),
    ("Claims ~ Holders**2", "Holders**2"),
    ("Claims ~ (District + Age)*Group", "(District + Age)"),
    ("Claims ~ nosuch", "nosuch"),
    ("log(Claims) ~ Age", "log(Claims)"),
    ("Claims ~ Age + C(Age)", "Age"),
])
def test_an_unsupported_term_is_an_error_naming_it(insurance, formula, term):
    with pytest.raises(korvel.Error) as caught:
        korvel.glm(formula, insurance, family="poisson")
    assert term in str(caught.value)


def test_unknown_family_link_and_argument(insurance):
    with pytest.raises(korvel.Error, match="poison"):
        korvel.glm("Claims ~ Age", insurance, family="poison")
    with pytest.raises(korvel.Error, match="logt"):
        korvel.glm("Claims ~ Age", insurance, family="poisson", link="logt")
    with pytest.raises(korvel.Error, match="maxiterations"):
        korvel.glm("Claims ~ Age", insurance, family="poisson", maxiterations=5)


@pytest.fixture(scope="module")
def poisson_fit():
    import conftest
    data = pd.read_csv(conftest.EXAMPLES / "insurance.csv")
    data.loc[3, "Age"] = np.nan
    return data, korvel.glm("Claims ~ C(District) + C(Group) + C(Age) + offset(logHolders)", data,
                            family="poisson")


def test_the_accessors_read_the_tables(poisson_fit):
    data, fit = poisson_fit
    table = estimates(fit.result)
    pd.testing.assert_series_equal(fit.params, table["B"].astype(float), check_names=False)
    pd.testing.assert_series_equal(fit.bse, table["Std. Error"].astype(float), check_names=False)
    assert list(fit.params.index[:2]) == ["(Intercept)", "[District=0]"]
    estimable = fit.bse.dropna().index.drop("(Scale)", errors="ignore")
    ci = fit.conf_int().loc[estimable]
    assert (ci["lower"] < fit.params[estimable]).all() and (fit.params[estimable] < ci["upper"]).all()
    cov = fit.cov_params()
    np.testing.assert_allclose(np.sqrt(np.diag(cov.loc[estimable, estimable])), fit.bse[estimable], rtol=1e-9)
    assert fit.aic == pytest.approx(-2 * fit.llf + 2 * len(estimable), rel=1e-9)
    assert fit.scale == 1.0
    assert fit.nobs == len(data) - 1


def test_profile_intervals(poisson_fit):
    _, fit = poisson_fit
    profile = fit.conf_int(method="profile")
    wald = fit.conf_int()
    estimable = fit.bse.dropna().index
    assert not np.allclose(profile.loc[estimable], wald.loc[estimable], rtol=1e-8)
    by_hand = korvel.run(fit.command.replace("/CRITERIA", "/CRITERIA CITYPE=PROFILE")
                         if "/CRITERIA" in fit.command else
                         fit.command.replace("  /PRINT", "  /CRITERIA CITYPE=PROFILE\n  /PRINT"), fit._data)
    np.testing.assert_array_equal(profile["lower"].to_numpy(), estimates(by_hand).iloc[:, 2].to_numpy(float))


def test_tidy_glance_augment_agree_with_the_tables_and_saved_scores(poisson_fit):
    data, fit = poisson_fit
    tidy = fit.tidy()
    assert list(tidy.columns) == ["term", "estimate", "std.error", "statistic", "p.value", "conf.low", "conf.high"]
    np.testing.assert_array_equal(tidy["estimate"].to_numpy(), fit.params.to_numpy())
    np.testing.assert_array_equal(tidy["conf.high"].to_numpy(), fit.conf_int()["upper"].to_numpy())
    glance = fit.glance()
    assert len(glance) == 1
    assert glance["Deviance"].iloc[0] == fit.deviance
    assert glance["nobs"].iloc[0] == fit.nobs
    augmented = fit.augment()
    saved = korvel.run(fit.command.replace("  /PRINT", "  /SAVE MEANPRED RESID LEVERAGE COOK\n  /PRINT"), data).saved
    np.testing.assert_array_equal(augmented[".fitted"].to_numpy(), saved["MeanPredicted"].to_numpy())
    np.testing.assert_array_equal(augmented[".resid"].to_numpy(), saved["Residual"].to_numpy())
    np.testing.assert_array_equal(augmented[".hat"].to_numpy(), saved["Leverage"].to_numpy())
    np.testing.assert_array_equal(augmented[".cooksd"].to_numpy(), saved["CooksDistance"].to_numpy())
    assert np.isnan(augmented[".fitted"].iloc[3])
    pd.testing.assert_frame_equal(augmented[data.columns], data)


def test_tests_and_emmeans(poisson_fit):
    data, fit = poisson_fit
    lr = fit.tests("type3", "lr")
    wald = fit.tests("type1")
    assert lr.shape[0] >= 3 and wald.shape[0] >= 3
    means = fit.emmeans("Age", compare="Age", adjust="bonferroni")
    assert any(t.id == "PairwiseComparisons" for t in means.tables)


def test_gee_fit_offers_the_same_accessors(respiratory):
    fit = korvel.gee("outcome ~ C(treat) + age", respiratory, groups=["center", "id"], within="visit",
                     corr="exchangeable", family="binomial")
    assert "/REPEATED SUBJECT=center id WITHINSUBJECT=visit CORRTYPE=EXCHANGEABLE COVB=ROBUST" in fit.command
    assert fit.params.index[0] == "(Intercept)"
    assert fit.tidy().shape[0] == len(fit.params)
    assert any(t.id == "WorkingCorrelationMatrix" for t in fit.result.tables)
    augmented = fit.augment()
    assert ".fitted" in augmented.columns
    with pytest.raises(korvel.Error):
        fit.conf_int(method="profile")


def test_the_result_of_one_model_offers_the_same_accessors(poisson_fit):
    data, fit = poisson_fit
    result = korvel.run(fit.command, data)
    pd.testing.assert_series_equal(result.params, fit.params)
    pd.testing.assert_series_equal(result.bse, fit.bse)
    pd.testing.assert_frame_equal(result.tidy(), fit.tidy())
    pd.testing.assert_frame_equal(result.cov_params(), fit.cov_params())
    assert result.llf == fit.llf and result.deviance == fit.deviance
    with pytest.raises(korvel.Error, match="CITYPE=PROFILE"):
        result.conf_int(method="profile")
    with pytest.raises(AttributeError):
        result.nosuch
