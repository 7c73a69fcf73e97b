"""Model formulas as statsmodels (patsy) and R users write them, translated
into the KORVEL command's variable list and effects.

Supported:
    y ~ a + b + x          main effects
    a:b                    interaction
    a*b                    a + b + a:b (and a*b*c likewise)
    C(x)                   the numeric column x as a factor
    - 1, + 0, 0 +          no intercept
    + 1                    the intercept (the default)
    offset(z)              z as the offset
    events + trials ~ ...  a binomial response as events out of trials
    cbind(events, trials)  the same, written as in R's glm with trials

A column is a factor when it is a Categorical, holds strings or booleans,
or is wrapped in C(); other numeric columns are covariates. Anything else
(functions of variables, I(), parentheses, powers, nesting) is a
korvel.Error naming the term.
"""

import re

import pandas as pd
from pandas.api import types as ptypes

from ._korvel import Error

_NAME = r"[A-Za-z@#\u0080-\uffff][A-Za-z0-9_.@#$\u0080-\uffff]*"
_VARIABLE = re.compile(rf"^{_NAME}$")
_FACTOR_CALL = re.compile(rf"^C\(\s*({_NAME})\s*\)$")
_OFFSET_CALL = re.compile(rf"^offset\(\s*({_NAME})\s*\)$")
_CBIND = re.compile(rf"^cbind\(\s*({_NAME})\s*,\s*({_NAME})\s*\)$")


class Formula:
    """A parsed formula: the response, the factors and covariates in the
    order met, the effects (tuples of variable names) and the options."""

    def __init__(self):
        self.response = None
        self.trials = None
        self.factors = []
        self.covariates = []
        self.effects = []
        self.intercept = True
        self.offset = None


def _split_top(text, separator):
    """Splits at `separator` outside parentheses."""
    parts, depth, current = [], 0, ""
    for ch in text:
        if ch == "(":
            depth += 1
        elif ch == ")":
            depth -= 1
        if ch == separator and depth == 0:
            parts.append(current)
            current = ""
        else:
            current += ch
    parts.append(current)
    return [p.strip() for p in parts]


def _signed_terms(rhs):
    """The right-hand side as (sign, term) in order: '+' adds, '-' removes."""
    terms, depth, current, sign = [], 0, "", "+"
    for ch in rhs:
        if ch == "(":
            depth += 1
        elif ch == ")":
            depth -= 1
        if ch in "+-" and depth == 0:
            if current.strip():
                terms.append((sign, current.strip()))
            elif ch == "-" and sign == "-":
                raise Error(f"The formula term '{rhs}' cannot be read.")
            sign, current = ch, ""
        else:
            current += ch
    if current.strip():
        terms.append((sign, current.strip()))
    return terms


def _is_factor_column(series):
    dtype = series.dtype
    return (isinstance(dtype, pd.CategoricalDtype) or ptypes.is_bool_dtype(dtype)
            or ptypes.is_string_dtype(dtype) or ptypes.is_object_dtype(dtype))


def _column(columns, name, term):
    if name not in columns:
        raise Error(f"The formula term '{term}' names '{name}', which is not a column of the data.")
    return columns[name]


def parse(formula, columns):
    """Parses `formula` against `columns` (the data's columns by name: a
    Series, or None where only the name is known)."""
    if not isinstance(formula, str) or formula.count("~") != 1:
        raise Error("The formula must be a string of the form 'response ~ terms'.")
    lhs, rhs = (s.strip() for s in formula.split("~"))
    f = Formula()
    cbind = _CBIND.match(lhs)
    response = [cbind.group(1), cbind.group(2)] if cbind else _split_top(lhs, "+")
    for name in response:
        if not _VARIABLE.match(name):
            raise Error(f"The response '{name}' is not supported; write a column name, 'events + trials' "
                        "or 'cbind(events, trials)'.")
        _column(columns, name, lhs)
    if len(response) == 1:
        f.response = response[0]
    elif len(response) == 2:
        f.response, f.trials = response
    else:
        raise Error(f"The response '{lhs}' is not supported; write a column name, 'events + trials' "
                    "or 'cbind(events, trials)'.")

    kinds = {}

    def variable(token, term):
        token = token.strip()
        m = _FACTOR_CALL.match(token)
        if m:
            name, kind = m.group(1), "factor"
            _column(columns, name, term)
        elif _VARIABLE.match(token):
            name = token
            series = _column(columns, name, term)
            kind = "factor" if series is not None and _is_factor_column(series) else "covariate"
        else:
            raise Error(f"The formula term '{term}' is not supported (korvel's formulas take columns, C(), "
                        "offset(), ':' and '*').")
        if kinds.setdefault(name.lower(), kind) != kind:
            raise Error(f"The column '{name}' appears both as a factor (C({name})) and as a covariate.")
        target = f.factors if kind == "factor" else f.covariates
        if name not in target:
            target.append(name)
        return name

    def add(effect):
        key = tuple(sorted(v.lower() for v in effect))
        if all(tuple(sorted(v.lower() for v in e)) != key for e in f.effects):
            f.effects.append(tuple(effect))

    def remove(effect):
        key = tuple(sorted(v.lower() for v in effect))
        f.effects[:] = [e for e in f.effects if tuple(sorted(v.lower() for v in e)) != key]

    for sign, term in _signed_terms(rhs):
        if term in ("0", "1"):
            if (sign == "-" and term == "1") or (sign == "+" and term == "0"):
                f.intercept = False
            else:
                f.intercept = True
            continue
        m = _OFFSET_CALL.match(term)
        if m:
            if sign == "-":
                raise Error(f"The formula term '-{term}' is not supported.")
            if f.offset is not None:
                raise Error("The formula has two offset() terms; give one.")
            _column(columns, m.group(1), term)
            f.offset = m.group(1)
            continue
        # a*b*c: every product of the factors named; a:b: one interaction.
        starred = _split_top(term, "*")
        groups = [[variable(v, term) for v in _split_top(part, ":")] for part in starred]
        effects = [[]]
        for group in groups:
            effects = effects + [e + group for e in effects]
        effects = [e for e in effects if e] if len(groups) > 1 else [groups[0]]
        effects.sort(key=len)
        for effect in effects:
            lowered = [v.lower() for v in effect]
            if len(set(lowered)) != len(lowered):
                raise Error(f"The formula term '{term}' names a variable twice in one effect.")
            (remove if sign == "-" else add)(effect)
    return f
