"""korvel.run: KORVEL commands over a DataFrame or a CSV file."""

import json
import os
import tempfile

import pandas as pd

from . import _korvel
from ._data import frame_columns, load_dictionary, merged_dictionary
from ._korvel import Error
from ._result import Result


def _failure_text(output):
    errors = [text for level, text in output.messages() if level == "error"]
    return "\n".join(errors) if errors else "A command ended in an error."


def run(command, data, *, dictionary=None, threads=None, split=None, weight=None):
    """Runs one or more KORVEL commands on `data` and returns a korvel.Result.

    command     the commands, as the program takes them (each ending with a
                period at the end of a line; the last may omit it)
    data        a pandas DataFrame, or the path of a CSV file
    dictionary  a dict in the dictionary's JSON form, or the path of a
                dictionary file: labels, value labels, missing values, levels
    threads     threads of the data passes (default: every core)
    split       split-file variables (a name or a list of names)
    weight      the frequency-weight variable

    A command that is refused or ends in an error raises korvel.Error with
    the procedure's messages (the exception's `result` holds what was made
    before); so does a column that cannot be used. Ctrl-C stops the run.
    """
    if not isinstance(command, str):
        raise Error("The command must be a string.")
    if threads is not None and (not isinstance(threads, int) or threads < 1):
        raise Error("threads must be a positive integer.")
    if isinstance(split, str):
        split = [split]
    options = dict(threads=threads or 0, split=list(split or []), weight=weight or "")
    index = None
    if isinstance(data, pd.DataFrame):
        columns, entries = frame_columns(data)
        text = merged_dictionary(load_dictionary(dictionary), entries)
        output = _korvel.run(command, columns=columns, dictionary_json=text, **options)
        index = data.index
    elif isinstance(data, (str, os.PathLike)):
        path = os.fspath(data)
        if isinstance(dictionary, dict):
            with tempfile.NamedTemporaryFile("w", suffix=".json", encoding="utf-8") as f:
                json.dump(dictionary, f)
                f.flush()
                output = _korvel.run(command, csv=path, dictionary_path=f.name, **options)
        else:
            dictionary_path = None if dictionary is None else os.fspath(dictionary)
            output = _korvel.run(command, csv=path, dictionary_path=dictionary_path, **options)
    else:
        raise Error("The data must be a pandas DataFrame or the path of a CSV file.")
    if output.commands() == 0:
        raise Error("The command text holds no command.")
    result = Result(output, index, command)
    if output.failed():
        error = Error(_failure_text(output))
        error.result = result
        raise error
    return result
