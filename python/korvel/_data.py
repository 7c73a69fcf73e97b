"""Turning a pandas DataFrame into the columns of korvel's data set.

Every column of the frame becomes a variable of the same name:

- float and integer columns are numeric variables; NaN is missing. A
  float64 column that lies in one block of memory and holds no NaN is read
  where it lies, without a copy (the frame must not be changed while a run
  reads it). Any other numeric column is copied once into korvel's column
  store as doubles: integer, float32 and boolean columns (converted to
  doubles), and float64 columns with NaN (NaN becomes korvel's missing
  value).
- pandas' nullable types (Int64, Float64, boolean) are numeric, pd.NA missing.
- booleans are 0/1.
- a Categorical keeps its categories and their order: numeric categories in
  ascending order are the variable's values themselves; otherwise the
  values are 1, 2, ... in the categories' order, labelled with the
  categories. An ordered Categorical is an ordinal variable, an unordered
  one nominal.
- strings (object columns of str, or the string dtype) are string
  variables; None, NaN and pd.NA are an empty string that is declared
  user-missing.
- an object column of numbers and missing values is numeric.

Any other column (dates, complex numbers, mixtures of text and numbers, ...)
is a korvel.Error naming the column; so is an infinite value (a data file
cannot hold one either).
"""

import json
import numbers

import numpy as np
import pandas as pd
from pandas.api import types as ptypes

from ._korvel import Error


def _missing(value):
    return value is None or value is pd.NA or (isinstance(value, float) and np.isnan(value))


def _categorical(name, series, entry):
    dtype = series.dtype
    categories = dtype.categories
    codes = series.cat.codes.to_numpy()
    if ptypes.is_numeric_dtype(categories.dtype) and not ptypes.is_bool_dtype(categories.dtype) \
            and categories.is_monotonic_increasing:
        values = categories.to_numpy(dtype="float64")[codes]
    else:
        values = (codes + 1).astype("float64")
        entry["value_labels"] = {str(i + 1): str(c) for i, c in enumerate(categories)}
    values[codes < 0] = np.nan
    entry["measure"] = "ordinal" if dtype.ordered else "nominal"
    return values


def _strings(name, series, entry):
    values = series.to_list()
    out = []
    any_missing = False
    for v in values:
        if isinstance(v, str):
            out.append(v)
        elif _missing(v):
            out.append("")
            any_missing = True
        else:
            return None
    if any_missing:
        entry["missing"] = {"values": [""]}
    return out


def _object_numbers(series):
    values = series.to_list()
    if not all(_missing(v) or (isinstance(v, numbers.Real) and not isinstance(v, str)) for v in values):
        return None
    return np.array([np.nan if _missing(v) else float(v) for v in values], dtype="float64")


def frame_columns(frame):
    """The columns for the extension module and the dictionary entries they
    need (value labels, levels, missing values), by variable name."""
    if not isinstance(frame, pd.DataFrame):
        raise Error("The data must be a pandas DataFrame or the path of a CSV file.")
    columns = []
    entries = {}
    for name in frame.columns:
        if not isinstance(name, str):
            raise Error(f"The column {name!r} has a name that is not a string; korvel's variables are named by "
                        "strings (rename the column).")
        series = frame[name]
        if isinstance(series, pd.DataFrame):
            raise Error(f"The column '{name}' is there twice.")
        dtype = series.dtype
        entry = {}
        if isinstance(dtype, pd.CategoricalDtype):
            columns.append((name, "numeric", _categorical(name, series, entry)))
        elif ptypes.is_bool_dtype(dtype) or ptypes.is_integer_dtype(dtype) or ptypes.is_float_dtype(dtype):
            if isinstance(dtype, np.dtype):
                values = series.to_numpy()
            else:
                values = series.to_numpy(dtype="float64", na_value=np.nan)
            columns.append((name, "numeric", values))
        elif ptypes.is_string_dtype(dtype) or ptypes.is_object_dtype(dtype):
            strings = _strings(name, series, entry)
            if strings is not None:
                columns.append((name, "string", strings))
            else:
                numbers_ = _object_numbers(series)
                if numbers_ is None:
                    raise Error(f"The column '{name}' mixes text with other values; korvel reads a column "
                                "either as numbers or as strings.")
                columns.append((name, "numeric", numbers_))
        else:
            raise Error(f"The column '{name}' has the type {dtype}, which korvel cannot use; convert it to "
                        "numbers, strings or a Categorical.")
        kind, values = columns[-1][1], columns[-1][2]
        if kind == "numeric" and values.dtype.kind == "f" and np.isinf(values).any():
            raise Error(f"The column '{name}' holds an infinite value, which korvel cannot use; make it NaN "
                        "(missing) or a finite number.")
        if entry:
            entries[name] = entry
    return columns, entries


def load_dictionary(dictionary):
    """The dictionary argument as a dict (None: none)."""
    if dictionary is None:
        return None
    if isinstance(dictionary, dict):
        return dictionary
    try:
        with open(dictionary, encoding="utf-8") as f:
            return json.load(f)
    except OSError as e:
        raise Error(f"The dictionary {dictionary} cannot be read: {e.strerror}.") from None
    except ValueError as e:
        raise Error(f"The dictionary {dictionary} is no valid JSON: {e}.") from None


def merged_dictionary(user, entries):
    """The dictionary the data set gets: the frame's own entries (categories,
    levels, missing strings) with the user's dictionary over them."""
    if not entries and user is None:
        return ""
    document = dict(user) if user is not None else {}
    variables = [dict(v) for v in document.get("variables", [])] if user is not None else []
    by_name = {str(v.get("name", "")).lower(): v for v in variables}
    for name, entry in entries.items():
        given = by_name.get(name.lower())
        if given is None:
            variables.append({"name": name, **entry})
        else:
            for key, value in entry.items():
                given.setdefault(key, value)
    document["variables"] = variables
    return json.dumps(document)
