"""korvel.run: the data a DataFrame or a CSV file, the tables as frames,
the saved variables, the messages and the errors."""

import json
import math
import os
import signal
import threading

import numpy as np
import pandas as pd
import pytest

import korvel
from conftest import EXAMPLES, INSURANCE_COMMAND, estimates


def _frame_holds_json(table, item):
    """Every cell of the table's frame equals the JSON output's cell."""
    assert table.title == item["title"]
    assert table.footnotes == item["footnotes"]
    frame = table.frame
    assert frame.shape == (len(item["rows"]), len(item["columns"]))
    for r, row in enumerate(item["rows"]):
        labels = frame.index[r] if isinstance(frame.index[r], tuple) else (frame.index[r],)
        assert [v for v in labels if v != ""] == [v for v in row["labels"] if v != ""]
        for c, cell in enumerate(row["cells"]):
            value = frame.iat[r, c]
            if cell is None:
                assert isinstance(value, float) and math.isnan(value)
            else:
                assert value == cell


def test_frames_equal_the_json_output(insurance):
    result = korvel.run(INSURANCE_COMMAND, insurance)
    items = [i for i in json.loads(result.json())["output"] if i["kind"] == "table"]
    assert [t.id for t in result.tables] == [i["id"] for i in items]
    assert "ParameterEstimates" in [t.id for t in result.tables]
    for table, item in zip(result.tables, items):
        _frame_holds_json(table, item)


def test_a_frame_and_its_csv_file_give_the_same_output(insurance):
    from_file = korvel.run(INSURANCE_COMMAND, str(EXAMPLES / "insurance.csv"))
    from_frame = korvel.run(INSURANCE_COMMAND, insurance)
    assert from_frame.json() == from_file.json()
    # A dictionary as a dict and as its file give the same labels.
    with open(EXAMPLES / "insurance.json", encoding="utf-8") as f:
        dictionary = json.load(f)
    by_path = korvel.run(INSURANCE_COMMAND, str(EXAMPLES / "insurance.csv"),
                         dictionary=str(EXAMPLES / "insurance.json"))
    by_dict = korvel.run(INSURANCE_COMMAND, insurance, dictionary=dictionary)
    assert by_dict.json() == by_path.json()
    assert by_dict.json() != from_frame.json()


def test_a_categorical_keeps_its_order_and_labels(counts):
    order = ["west", "north", "south"]
    frame = counts.assign(g=pd.Categorical(counts["g"], categories=order))
    result = korvel.run("KORVEL y BY g WITH x /MODEL g x DISTRIBUTION=POISSON LINK=LOG.", frame)
    labels = list(estimates(result).index)
    assert labels[:4] == ["(Intercept)", "[g=west]", "[g=north]", "[g=south]"]
    # The last category is the reference: its parameter is redundant.
    assert estimates(result).loc["[g=south]"].iloc[0] == 0.0
    # The same model from the strings: the same numbers, alphabetical order.
    plain = estimates(korvel.run("KORVEL y BY g WITH x /MODEL g x DISTRIBUTION=POISSON LINK=LOG.", counts))
    assert list(plain.index[:4]) == ["(Intercept)", "[g=north]", "[g=south]", "[g=west]"]


def test_numeric_categories_are_the_values_and_ordered_ones_ordinal(counts):
    frame = counts.assign(k=pd.Categorical(np.where(counts["g"] == "north", 3, 7)))
    result = korvel.run("KORVEL y BY k /MODEL k DISTRIBUTION=POISSON LINK=LOG /PRINT SOLUTION.", frame)
    assert "[k=3]" in estimates(result).index and "[k=7]" in estimates(result).index


@pytest.mark.parametrize("missing", [np.nan, None, pd.NA])
def test_missing_values_are_left_out(counts, missing):
    frame = counts.astype({"x": object, "g": object})
    frame.loc[[3, 10], "x"] = missing
    frame.loc[[20], "g"] = missing
    command = "KORVEL y BY g WITH x /MODEL g x DISTRIBUTION=POISSON LINK=LOG /PRINT CPS SOLUTION."
    result = korvel.run(command, frame)
    cps = result.table("CaseProcessingSummary").frame
    assert cps.iloc[0, 0] == len(frame) - 3
    complete = korvel.run(command, counts.drop(index=[3, 10, 20]).reset_index(drop=True))
    pd.testing.assert_frame_equal(estimates(result), estimates(complete))


def test_nullable_and_boolean_columns(counts):
    frame = counts.assign(y=counts["y"].astype("Int64"), b=counts["x"] > 0)
    frame.loc[5, "y"] = pd.NA
    result = korvel.run("KORVEL y BY b WITH x /MODEL b x DISTRIBUTION=POISSON LINK=LOG /PRINT CPS SOLUTION.", frame)
    assert result.table("CaseProcessingSummary").frame.iloc[0, 0] == len(frame) - 1
    assert "[b=0]" in estimates(result).index


def test_saved_variables_follow_the_input_index(counts):
    frame = counts.copy()
    frame.index = [f"case{i}" for i in range(len(frame))][::-1]
    frame.iloc[4, frame.columns.get_loc("x")] = np.nan
    result = korvel.run("KORVEL y BY g WITH x /MODEL g x DISTRIBUTION=POISSON LINK=LOG "
                        "/SAVE XBPRED MEANPRED.", frame)
    saved = result.saved
    assert list(saved.index) == list(frame.index)
    assert list(saved.columns) == ["XBPredicted", "MeanPredicted"]
    assert math.isnan(saved["MeanPredicted"].iloc[4])
    ok = saved.drop(index=frame.index[4])
    np.testing.assert_allclose(ok["MeanPredicted"], np.exp(ok["XBPredicted"]), rtol=1e-12)


def test_split_files_carry_their_values(counts):
    # As with the program's --split, a group is a run of equal values: sorted first.
    frame = counts.sort_values("g", kind="stable").reset_index(drop=True)
    result = korvel.run("KORVEL y WITH x /MODEL x DISTRIBUTION=POISSON LINK=LOG /PRINT SOLUTION.", frame, split="g")
    splits = [t.split for t in result.tables if t.id == "ParameterEstimates"]
    assert splits == [{"g": "north"}, {"g": "south"}, {"g": "west"}]
    assert result.table("ParameterEstimates", split={"g": "south"}) is result.tables[
        [t.split for t in result.tables].index({"g": "south"})]


def test_the_document_renders_as_html_text_and_json(insurance):
    result = korvel.run(INSURANCE_COMMAND, insurance)
    assert result._repr_html_() == result.html()
    assert "<table" in result.html()
    assert "Parameter Estimates" in result.text()
    assert json.loads(result.json())["output"]


@pytest.mark.parametrize("command, text", [
    ("KORVEL y BY g /MODEL g DISTRIBUTION=POISON.", "POISON"),
    ("KORVEL nosuch BY g /MODEL g.", "nosuch"),
    ("KORVEL y BY g /MODEL g DISTRIBUTION=POISSON LINK=LOGIT.", "cannot be combined"),
])
def test_a_bad_command_is_an_error_with_the_message(counts, command, text):
    with pytest.raises(korvel.Error) as caught:
        korvel.run(command, counts)
    assert text.lower() in str(caught.value).lower()
    assert isinstance(caught.value.result, korvel.Result)


@pytest.mark.parametrize("column, text", [
    (pd.to_datetime(["2020-01-01"] * 60), "datetime"),
    (np.ones(60) * 1j, "complex"),
    ([1, "a"] * 30, "mixes text"),
    ([1.0, np.inf] * 30, "infinite"),
])
def test_an_unusable_column_is_an_error_naming_it(counts, column, text):
    frame = counts.assign(bad=column)
    with pytest.raises(korvel.Error, match="'bad'") as caught:
        korvel.run("KORVEL y WITH x /MODEL x DISTRIBUTION=POISSON.", frame)
    assert text in str(caught.value)


@pytest.mark.parametrize("data, text", [
    (pd.DataFrame({"y": [1, 2], "my var": [1, 2]}), "'my var'"),
    (pd.DataFrame({"y": [1, 2], 3: [1, 2]}), "3"),
    (pd.DataFrame({"y": [1, 2], "Y": [1, 2]}), "'Y'"),
    ("/nonexistent/data.csv", "/nonexistent/data.csv"),
    (42, "DataFrame"),
])
def test_unusable_data_is_an_error(data, text):
    with pytest.raises(korvel.Error) as caught:
        korvel.run("KORVEL y /MODEL DISTRIBUTION=POISSON.", data)
    assert text in str(caught.value)


def test_a_missing_table_names_the_tables_present(counts):
    result = korvel.run("KORVEL y WITH x /MODEL x DISTRIBUTION=POISSON /PRINT SOLUTION.", counts)
    with pytest.raises(KeyError, match="ParameterEstimates"):
        result.table("NoSuchTable")


def test_ctrl_c_stops_a_long_fit_and_the_interpreter_goes_on():
    # A fit that runs for many seconds: profile-likelihood intervals of a
    # 150-level factor on 200,000 cases. A SIGINT shortly after the start
    # must end it with KeyboardInterrupt.
    rng = np.random.default_rng(1)
    n = 200_000
    frame = pd.DataFrame({"f": rng.integers(0, 150, n), "x": rng.normal(size=n)})
    frame["y"] = rng.poisson(np.exp(0.1 + 0.2 * frame["x"]))
    timer = threading.Timer(0.5, os.kill, (os.getpid(), signal.SIGINT))
    timer.start()
    try:
        with pytest.raises(KeyboardInterrupt):
            korvel.run("KORVEL y BY f WITH x /MODEL f x DISTRIBUTION=POISSON /CRITERIA CITYPE=PROFILE "
                       "/PRINT SOLUTION.", frame, threads=1)
    finally:
        timer.cancel()
    # The module works on after the interrupt.
    assert korvel.run("KORVEL y WITH x /MODEL x DISTRIBUTION=POISSON /PRINT SOLUTION.", frame.head(100)).tables
