"""korvel.glm and korvel.gee: a model from a formula, and its results by the
names statsmodels and R users know.

The formula and the arguments are translated into one KORVEL command
(Fit.command), which runs exactly as korvel.run would run it, so both paths
give the same numbers. Everything an accessor returns is read from the
tables (and, for augment(), the saved variables) of that command or of a
variant of it run on demand: conf_int(method="profile") adds profile
intervals, tests() another type of test, emmeans() marginal means,
augment() the casewise scores.
"""

import numpy as np
import pandas as pd

from ._formula import parse
from ._korvel import Error
from ._run import run

_FAMILIES = {
    "gaussian": "NORMAL", "normal": "NORMAL",
    "binomial": "BINOMIAL", "logistic": "BINOMIAL",
    "poisson": "POISSON",
    "gamma": "GAMMA",
    "inverse_gaussian": "IGAUSS", "inversegaussian": "IGAUSS", "igauss": "IGAUSS",
    "negative_binomial": "NEGBIN(MLE)", "negativebinomial": "NEGBIN(MLE)", "negbin": "NEGBIN(MLE)",
    "tweedie": "TWEEDIE",
    "ordinal": "MULTINOMIAL", "multinomial": "MULTINOMIAL", "orderedmodel": "MULTINOMIAL",
}

_LINKS = {
    "identity": "IDENTITY", "log": "LOG", "logit": "LOGIT", "probit": "PROBIT", "cloglog": "CLOGLOG",
    "loglog": "NLOGLOG", "nloglog": "NLOGLOG", "logc": "LOGC",
    "inverse_power": "POWER(-1)", "inverse": "POWER(-1)", "inverse_squared": "POWER(-2)",
    "sqrt": "POWER(0.5)", "cumlogit": "CUMLOGIT", "cumprobit": "CUMPROBIT", "cumcloglog": "CUMCLOGLOG",
    "cumnloglog": "CUMNLOGLOG", "cumcauchit": "CUMCAUCHIT",
}

# Keyword arguments of the fit and the CRITERIA keyword each sets.
_CRITERIA = {
    "maxiter": "MAXITERATIONS", "tol": "PCONVERGE", "scale": "SCALE", "ci_level": "CILEVEL",
    "method": "METHOD", "singular": "SINGULAR", "likelihood": "LIKELIHOOD", "max_step_halving": "MAXSTEPHALVING",
    "lconverge": "LCONVERGE", "hconverge": "HCONVERGE", "checksep": "CHECKSEP",
}

_CORR = {"independent": "INDEPENDENT", "independence": "INDEPENDENT", "exchangeable": "EXCHANGEABLE",
         "ar1": "AR(1)", "ar(1)": "AR(1)", "autoregressive": "AR(1)", "unstructured": "UNSTRUCTURED"}

_SAVE = [("XBPRED", ".linear"), ("MEANPRED", ".fitted"), ("RESID", ".resid"), ("PEARSONRESID", ".pearson"),
         ("DEVIANCERESID", ".deviance_resid"), ("LEVERAGE", ".hat"), ("COOK", ".cooksd")]
_SAVE_GEE = [("XBPRED", ".linear"), ("MEANPRED", ".fitted"), ("RESID", ".resid"), ("PEARSONRESID", ".pearson")]


def _family_key(family):
    if isinstance(family, str):
        return family.lower()
    # A statsmodels family object: its class name.
    return type(family).__name__.lower()


def _word(value):
    return str(value).upper() if isinstance(value, str) else repr(value)


def _columns_of(data):
    if isinstance(data, pd.DataFrame):
        return {name: data[name] for name in data.columns}, data
    frame = pd.read_csv(data, nrows=0)
    return {name: None for name in frame.columns}, None


class Fit:
    """A fitted model: the result of korvel.glm or korvel.gee."""

    def __init__(self, data, dictionary, threads, parts, is_gee):
        self._data = data
        self._dictionary = dictionary
        self._threads = threads
        self._parts = parts
        self._is_gee = is_gee
        self.command = self._command()
        self.result = self._run(self.command)
        self._estimates = self.result.table("ParameterEstimates").frame
        self._variants = {}

    @classmethod
    def of_result(cls, result):
        """The accessors that read a single model's tables, over the output
        of korvel.run (nothing is run again: conf_int reads the interval the
        table holds, and tests, emmeans and augment are not offered)."""
        fit = cls.__new__(cls)
        fit._parts = None
        fit._is_gee = False
        fit.command = result.commands
        fit.result = result
        fit._estimates = result.table("ParameterEstimates").frame
        fit._variants = {}
        return fit

    # ---- the command ----
    def _command(self, criteria=(), extra=()):
        p = self._parts
        criteria = list(p["criteria"]) + list(criteria)
        lines = [p["variables"], f"  /MODEL {p['model']}"]
        if criteria:
            lines.append("  /CRITERIA " + " ".join(criteria))
        if p["repeated"]:
            lines.append("  /REPEATED " + p["repeated"])
        lines.extend("  " + e for e in extra)
        if not any(e.startswith("/PRINT") for e in extra):
            lines.append("  /PRINT " + p["print"])
        return "\n".join(lines) + "."

    def _run(self, command):
        return run(command, self._data, dictionary=self._dictionary, threads=self._threads,
                   weight=self._parts["freq_weights"])

    def _variant(self, key, command):
        if key not in self._variants:
            self._variants[key] = self._run(command)
        return self._variants[key]

    # ---- the estimates ----
    def _column(self, frame, *names):
        for name in names:
            matches = [c for c in frame.columns if (c if isinstance(c, str) else c[0]) == name
                       or (not isinstance(c, str) and name in c)]
            if matches:
                return frame[matches[0]]
        raise Error(f"The table has no column {names[0]!r}.")

    @staticmethod
    def _labels(frame):
        return pd.Index([i if isinstance(i, str) else [v for v in i if v][-1] for i in frame.index],
                        name="parameter")

    def _series(self, frame, *names):
        values = self._column(frame, *names)
        if isinstance(values, pd.DataFrame):
            values = values.iloc[:, 0]
        return pd.Series(values.to_numpy(dtype="float64"), index=self._labels(frame))

    @property
    def params(self):
        """The estimates B by parameter label (redundant parameters 0)."""
        return self._series(self._estimates, "B")

    @property
    def bse(self):
        """The standard errors (NaN for redundant parameters)."""
        return self._series(self._estimates, "Std. Error")

    @property
    def pvalues(self):
        """The Wald tests' significance by parameter."""
        return self._series(self._estimates, "Sig.")

    @property
    def tvalues(self):
        """The Wald chi-square statistics by parameter."""
        return self._series(self._estimates, "Wald Chi-Square")

    def conf_int(self, method="wald"):
        """The confidence intervals (lower, upper) of the parameters:
        method "wald" (the default) or "profile" (profile likelihood; not
        for GEE)."""
        if method == "wald":
            frame = self._estimates
        elif method == "profile" and self._parts is None:
            frame = self._estimates
            if not any("Profile" in " ".join(c if isinstance(c, tuple) else (c,)) for c in frame.columns):
                raise Error("The output holds Wald intervals; run the command with /CRITERIA CITYPE=PROFILE.")
        elif method == "profile":
            if self._is_gee:
                raise Error("Profile-likelihood intervals are not available for a GEE model.")
            frame = self._variant("profile", self._command(["CITYPE=PROFILE"])).table("ParameterEstimates").frame
        else:
            raise Error(f"Unknown interval method {method!r}: 'wald' or 'profile'.")
        lower = self._series(frame, "Lower")
        upper = self._series(frame, "Upper")
        return pd.DataFrame({"lower": lower, "upper": upper})

    def cov_params(self):
        """The covariance matrix of the non-redundant parameters."""
        table = self.result.table("CovariancesOfParameterEstimates").frame
        labels = self._labels(table)
        columns = [c if isinstance(c, str) else [v for v in c if v][-1] for c in table.columns]
        return pd.DataFrame(table.to_numpy(dtype="float64"), index=labels, columns=pd.Index(columns, name="parameter"))

    def _fit_value(self, row):
        if self._is_gee:
            raise Error(f"A GEE model has no {row.lower()}; see result.table('GoodnessOfFit').")
        frame = self.result.table("GoodnessOfFit").frame
        labels = [i if isinstance(i, str) else i[0] for i in frame.index]
        for label, value in zip(labels, frame.iloc[:, 0]):
            if label.startswith(row):
                return float(value)
        raise Error(f"The Goodness of Fit table has no row {row!r}.")

    @property
    def llf(self):
        """The log-likelihood (full, unless likelihood="kernel")."""
        return self._fit_value("Log Likelihood")

    @property
    def deviance(self):
        return self._fit_value("Deviance")

    @property
    def aic(self):
        return self._fit_value("Akaike")

    @property
    def bic(self):
        return self._fit_value("Bayesian")

    @property
    def scale(self):
        """The scale parameter: the "(Scale)" row's estimate (1 where fixed)."""
        params = self.params
        return float(params["(Scale)"]) if "(Scale)" in params.index else 1.0

    @property
    def nobs(self):
        frame = self.result.table("CaseProcessingSummary").frame
        return int(frame.iloc[0, 0])

    # ---- the tidy forms ----
    def tidy(self, conf_int_method="wald"):
        """One row per parameter: term, estimate, std.error, statistic (the
        Wald chi-square), p.value, conf.low, conf.high."""
        ci = self.conf_int(conf_int_method)
        return pd.DataFrame({
            "term": self.params.index.to_numpy(),
            "estimate": self.params.to_numpy(),
            "std.error": self.bse.to_numpy(),
            "statistic": self.tvalues.to_numpy(),
            "p.value": self.pvalues.to_numpy(),
            "conf.low": ci["lower"].to_numpy(),
            "conf.high": ci["upper"].to_numpy(),
        })

    def glance(self):
        """One row of fit statistics: the Goodness of Fit table's values
        (GLM) and the number of cases used."""
        frame = self.result.table("GoodnessOfFit").frame
        row = {}
        for label, value in zip(frame.index, frame.iloc[:, 0]):
            row[label if isinstance(label, str) else " ".join(v for v in label if v)] = float(value)
        if not self._is_gee:
            dfs = dict(zip([i if isinstance(i, str) else i[0] for i in frame.index], frame.iloc[:, 1]))
            row["df.residual"] = float(dfs.get("Deviance", np.nan))
        row["nobs"] = self.nobs
        return pd.DataFrame([row])

    def augment(self):
        """The data with the fit's casewise values: .linear (linear
        predictor), .fitted (predicted mean), .resid (raw residual),
        .pearson, and for a GLM .deviance_resid, .hat (leverage) and
        .cooksd (Cook's distance); NaN for the cases left out of the fit."""
        keywords = _SAVE_GEE if self._is_gee else _SAVE
        names = [f"korvel_{k.lower()}" for k, _ in keywords]
        save = "/SAVE " + " ".join(f"{k}({n})" for (k, _), n in zip(keywords, names))
        saved = self._variant("augment", self._command(extra=[save])).saved
        data = self._data if isinstance(self._data, pd.DataFrame) else pd.read_csv(self._data)
        out = data.copy()
        for (_, column), name in zip(keywords, names):
            out[column] = saved[name].to_numpy()
        return out

    def tests(self, kind="type3", statistic="wald"):
        """The Tests of Model Effects table's frame for kind "type1" or
        "type3" and statistic "wald" or "lr" (likelihood ratio)."""
        types = {"type1": "1", "type3": "3", "1": "1", "3": "3"}
        if str(kind).lower() not in types or statistic.lower() not in ("wald", "lr"):
            raise Error("tests(kind, statistic): kind 'type1' or 'type3', statistic 'wald' or 'lr'.")
        word = f"ANALYSISTYPE={types[str(kind).lower()]}({statistic.upper()})"
        result = self._variant(word, self._command([word], ["/PRINT SUMMARY"]))
        return result.table("TestsOfModelEffects").frame

    def emmeans(self, tables=None, *, compare=None, contrast=None, adjust=None, scale=None, control=None):
        """Estimated marginal means of the factors `tables` (a name or a
        list; None: the grand mean), optionally comparing the levels of
        `compare` by `contrast` ("pairwise", ...) with the p-value
        adjustment `adjust` ("bonferroni", ...); `scale` "original" or
        "transformed"; `control` a dict {covariate: value or "mean"}.
        Returns the korvel.Result of the fit run with these means: its
        tables hold the model's tables, the means and the comparisons."""
        if isinstance(tables, str):
            tables = [tables]
        spec = "/EMMEANS TABLES=" + "*".join(tables or [])
        if compare:
            spec += f" COMPARE={compare}"
        if contrast:
            spec += f" CONTRAST={_word(contrast)}"
        if adjust:
            spec += f" PADJUST={_word(adjust)}"
        if scale:
            spec += f" SCALE={_word(scale)}"
        if control:
            spec += " CONTROL=" + " ".join(f"{k}({_word(v)})" for k, v in control.items())
        return self._run(self._command(extra=[spec]))

    def __repr__(self):
        return f"<korvel.Fit\n{self.command}>"


def _parts(formula, data, family, link, offset, weights, freq_weights, criteria, repeated):
    columns, frame = _columns_of(data)
    f = parse(formula, columns)
    family_key = _family_key(family)
    if family_key not in _FAMILIES:
        raise Error(f"Unknown family {family!r}; korvel has: {', '.join(sorted(set(_FAMILIES)))}.")
    distribution = _FAMILIES[family_key]
    if distribution == "TWEEDIE":
        power = criteria.pop("var_power", None)
        if power is None:
            raise Error("The tweedie family needs var_power (1 < p < 2).")
        distribution = f"TWEEDIE({power!r})"
    if distribution.startswith("NEGBIN") and "alpha" in criteria:
        distribution = f"NEGBIN({criteria.pop('alpha')!r})"
    if f.trials is not None and distribution != "BINOMIAL":
        raise Error("An events/trials response needs the binomial family.")
    if distribution == "MULTINOMIAL" and not f.intercept:
        f.intercept = True

    dependent = f.response
    if f.trials is not None:
        dependent = f"{f.response} OF {f.trials}"
    elif distribution == "BINOMIAL":
        # The probability of the higher value (1 of a 0/1 response), as
        # statsmodels and R model it.
        dependent = f"{f.response} (REFERENCE=FIRST)"
    variables = f"KORVEL {dependent}"
    if f.factors:
        variables += " BY " + " ".join(f.factors)
    if f.covariates:
        variables += " WITH " + " ".join(f.covariates)

    model = " ".join("*".join(e) for e in f.effects)
    if offset is not None and f.offset is not None:
        raise Error("The offset is given twice: in the formula and as the offset argument.")
    offset = offset if offset is not None else f.offset
    if offset is not None:
        if not isinstance(offset, str):
            raise Error("offset must name a column of the data.")
        model += f" OFFSET={offset}"
    if weights is not None:
        model += f" SCALEWEIGHT={weights}"
    if distribution != "MULTINOMIAL":
        model += f" INTERCEPT={'YES' if f.intercept else 'NO'}"
    model += f" DISTRIBUTION={distribution}"
    if link is not None:
        key = str(link).lower() if isinstance(link, str) else type(link).__name__.lower()
        power = key[len("power("):-1] if key.startswith("power(") and key.endswith(")") else None
        if power is not None:
            model += f" LINK=POWER({power})"
        elif key in _LINKS:
            model += f" LINK={_LINKS[key]}"
        else:
            raise Error(f"Unknown link {link!r}; korvel has: {', '.join(sorted(_LINKS))} and power(a).")

    words = []
    cov_type = criteria.pop("cov_type", None)
    if cov_type is not None and repeated is None:
        words.append(f"COVB={_word(cov_type)}")
    for key, value in criteria.items():
        if key not in _CRITERIA:
            raise Error(f"Unknown argument {key!r}; the fit takes: {', '.join(sorted(_CRITERIA))}, cov_type.")
        words.append(f"{_CRITERIA[key]}={_word(value)}")
    printed = "MODELINFO CPS FIT SUMMARY SOLUTION COVB"
    if repeated is not None:
        printed = "MODELINFO CPS FIT SUMMARY SOLUTION COVB WORKINGCORR"
    return dict(variables=variables, model=model, criteria=words, repeated=repeated, print=printed,
                freq_weights=freq_weights), frame


def glm(formula, data, *, family="gaussian", link=None, offset=None, weights=None, freq_weights=None,
        dictionary=None, threads=None, **criteria):
    """Fits a generalized linear model given by a formula.

    formula       "y ~ a + b*c + x", "events + trials ~ ...", "y ~ C(x) + offset(z) - 1"
    data          a pandas DataFrame or the path of a CSV file
    family        "gaussian", "binomial", "poisson", "gamma", "inverse_gaussian",
                  "negative_binomial" (k estimated; alpha=k fixes it), "tweedie"
                  (with var_power=p), "ordinal" (the cumulative model), or a
                  statsmodels family object of those names
    link          "identity", "log", "logit", "probit", "cloglog", "loglog",
                  "inverse", "sqrt", "power(a)", "cumlogit", ... (default: the
                  family's canonical link)
    offset        the name of the offset column
    weights       the name of the scale-weight column (R's prior weights,
                  statsmodels' var_weights)
    freq_weights  the name of the frequency-weight column
    **criteria    maxiter, tol, scale ("mle", "deviance", "pearson" or a number),
                  ci_level, method ("fisher", "newton"), cov_type ("model",
                  "robust"), likelihood ("full", "kernel"), ...

    Returns a korvel.Fit; its command attribute is the KORVEL command that ran.
    """
    parts, _ = _parts(formula, data, family, link, offset, weights, freq_weights, dict(criteria), None)
    return Fit(data, dictionary, threads, parts, is_gee=False)


def gee(formula, data, *, groups, within=None, corr="independent", family="gaussian", link=None, offset=None,
        weights=None, cov_type="robust", dictionary=None, threads=None, **criteria):
    """Fits a generalized estimating equations model.

    groups    the subject column(s) (a name or a list of names)
    within    the column(s) ordering the measurements of a subject (default:
              data order)
    corr      the working correlation: "independent", "exchangeable", "ar1",
              "unstructured", "mdependent(m)"
    cov_type  "robust" (sandwich, the default) or "model"
    The other arguments are those of korvel.glm; maxiter and tol apply to
    the GEE iterations.
    """
    groups = [groups] if isinstance(groups, str) else list(groups)
    repeated = "SUBJECT=" + " ".join(groups)
    if within is not None:
        within = [within] if isinstance(within, str) else list(within)
        repeated += " WITHINSUBJECT=" + " ".join(within)
    key = str(corr).lower()
    if key in _CORR:
        repeated += f" CORRTYPE={_CORR[key]}"
    elif key.startswith("mdependent(") and key.endswith(")"):
        repeated += f" CORRTYPE=MDEPENDENT({key[len('mdependent('):-1]})"
    else:
        raise Error(f"Unknown working correlation {corr!r}; korvel has: {', '.join(sorted(_CORR))}, "
                    "mdependent(m).")
    repeated += f" COVB={_word(cov_type)}"
    gee_criteria = {k: criteria.pop(k) for k in ("maxiter", "tol") if k in criteria}
    if "maxiter" in gee_criteria:
        repeated += f" MAXITERATIONS={gee_criteria['maxiter']!r}"
    if "tol" in gee_criteria:
        repeated += f" PCONVERGE={gee_criteria['tol']!r}"
    parts, _ = _parts(formula, data, family, link, offset, weights, None, dict(criteria), repeated)
    return Fit(data, dictionary, threads, parts, is_gee=True)
