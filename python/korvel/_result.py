"""The output of a run as Python objects: each table of the output document
as a Table with its data frame, the saved variables as a frame, the
messages, and the document itself as JSON, HTML and text.

The frames are built from the JSON form of the document, so what a frame
holds is what the program's JSON output holds: the row labels are the
index and the column labels the columns (a MultiIndex where a table nests
them; a shorter label path is filled with "" on the right), numbers are
floats and empty cells NaN.
"""

import json

import numpy as np
import pandas as pd


def _labels_index(paths, name=None):
    depth = max((len(p) for p in paths), default=1)
    if depth <= 1:
        return pd.Index([p[0] if p else "" for p in paths], dtype=object, name=name)
    return pd.MultiIndex.from_tuples([tuple(p) + ("",) * (depth - len(p)) for p in paths])


def _cell(value):
    return np.nan if value is None else value


class Table:
    """One table of the output.

    id         the table's identifier in the JSON output ("ParameterEstimates")
    title      its title
    frame      the table as a pandas DataFrame
    footnotes  its footnotes (list of str)
    split      for split files: the split variables and their values, a dict
               {variable: value}; None without split files
    caption    the table's caption, or None
    """

    def __init__(self, item):
        self.id = item["id"]
        self.title = item.get("title", "")
        self.footnotes = list(item.get("footnotes") or [])
        self.caption = item.get("caption")
        split = item.get("split")
        self.split = None if split is None else {s["variable"]: s["value"] for s in split}
        rows = item.get("rows") or []
        columns = item.get("columns") or []
        index = _labels_index([r["labels"] for r in rows])
        header = _labels_index(columns)
        data = [[_cell(c) for c in r["cells"]] for r in rows]
        frame = pd.DataFrame(data, index=index, columns=header) if rows else pd.DataFrame(index=index,
                                                                                           columns=header)
        # Numbers are floats; a column with text keeps its texts.
        for position in range(frame.shape[1]):
            column = frame.iloc[:, position]
            if all(isinstance(v, (int, float)) and not isinstance(v, bool) for v in column):
                frame.isetitem(position, column.astype("float64"))
        self.frame = frame

    def __repr__(self):
        where = "" if self.split is None else " " + ", ".join(f"{k}={v}" for k, v in self.split.items())
        return f"<korvel.Table {self.id}{where}: {self.title}>\n{self.frame!r}"


class Result:
    """The output of korvel.run.

    tables    the tables in output order (korvel.Table)
    saved     the variables of SAVE as a DataFrame indexed like the input
              (NaN for the cases left out of the fit); empty without SAVE
    messages  every message as (level, text), level "error", "warning" or "note"
    warnings  the warnings and notes as texts
    commands  the commands that ran (the syntax text)

    The output of one model also offers the accessors of korvel.Fit that
    read its tables: params, bse, pvalues, tvalues, conf_int(), cov_params(),
    llf, deviance, aic, bic, scale, nobs, tidy(), glance().
    """

    def __init__(self, output, index, commands):
        self._output = output
        self.commands = commands
        self._json = output.render("json")
        document = json.loads(self._json)
        self.tables = [Table(item) for item in document["output"] if item.get("kind") == "table"]
        self.messages = [(level, text) for level, text in output.messages()]
        self.warnings = [text for level, text in self.messages if level != "error"]
        saved = output.saved()
        if index is None:
            n = len(saved[0][1]) if saved else 0
            index = pd.RangeIndex(n)
        self.saved = pd.DataFrame({name: values for name, values in saved}, index=index)

    # The accessors of a single model's output (korvel.Fit's, read from the tables).
    _MODEL_ACCESSORS = frozenset({"params", "bse", "pvalues", "tvalues", "conf_int", "cov_params", "llf",
                                  "deviance", "aic", "bic", "scale", "nobs", "tidy", "glance"})

    def __getattr__(self, name):
        if name in Result._MODEL_ACCESSORS:
            from ._model import Fit
            return getattr(Fit.of_result(self), name)
        raise AttributeError(f"'Result' object has no attribute '{name}'")

    def table(self, id, split=None):
        """The first table with the identifier `id` (with `split`, a dict of
        split values: the first of that split group)."""
        for t in self.tables:
            if t.id == id and (split is None or t.split == split):
                return t
        present = list(dict.fromkeys(t.id for t in self.tables))
        raise KeyError(f"No table {id!r} in the output; the tables are: {', '.join(present) or 'none'}")

    def json(self):
        """The output document as the program's JSON output."""
        return self._json

    def html(self):
        """The output document as the program's HTML output."""
        return self._output.render("html")

    def text(self):
        """The output document as the program's text output."""
        return self._output.render("text")

    def _repr_html_(self):
        return self.html()

    def __repr__(self):
        ids = ", ".join(t.id for t in self.tables)
        return f"<korvel.Result: {len(self.tables)} tables ({ids})>"
