#!/usr/bin/python3
"""Proof that a change of the code changes no output: runs two korvel programs
on the same commands and compares what they give byte for byte.

    /usr/bin/python3 tools/same_output.py BIN_A BIN_B [--keep DIR] [--only WORD]

The runs: every example (examples/*.sps, with the data, dictionary and weight
its README gives), every case of the degenerate-data corpus
(tests/data/degenerate), the benchmark models of bench/compare_program.sh and
bench/compare_gee.sh on small data sets generated here with a fixed seed, and
commands built from each reference fixture in tests/data/reference (the model
the fixture describes, with the requests its tests make: likelihood-ratio
tests and profile intervals, marginal means, robust covariances, saved
casewise statistics, the PMML file). Every run is --format json; its standard
output, standard error, exit status and every file it writes (--save-data,
/OUTFILE) must be identical. Prints each difference and the count of
identical runs; the exit status is 0 when every run is identical.

Each program runs in a directory of its own, given the same relative names
for what it writes, so that the outputs can be compared as they are.
"""

import argparse
import json
import os
import random
import shutil
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
REFERENCE = os.path.join(ROOT, "tests", "data", "reference")
DEGENERATE = os.path.join(ROOT, "tests", "data", "degenerate")
EXAMPLES = os.path.join(ROOT, "examples")

# A rich output of every fitted model: the iteration history, the matrices,
# the estimable functions, so that the comparison covers every table.
PRINT_ALL = "/PRINT CPS DESCRIPTIVES MODELINFO FIT SUMMARY SOLUTION HISTORY(1) GEF LMATRIX COVB CORB"

DISTRIBUTIONS = {
    "normal": "NORMAL",
    "binomial": "BINOMIAL",
    "gamma": "GAMMA",
    "invgauss": "IGAUSS",
    "poisson": "POISSON",
    "multinomial": "MULTINOMIAL",
    "ordinal multinomial": "MULTINOMIAL",
}

LINKS = {
    "identity": "IDENTITY",
    "log": "LOG",
    "logit": "LOGIT",
    "probit": "PROBIT",
    "complementary log-log": "CLOGLOG",
    "negative log-log": "NLOGLOG",
    "log complement": "LOGC",
    "negative binomial": "NEGBIN",
    "inverse": "POWER(-1)",
    "cumulative logit": "CUMLOGIT",
    "cumulative probit": "CUMPROBIT",
    "cumulative Cauchit": "CUMCAUCHIT",
    "cumulative complementary log-log": "CUMCLOGLOG",
    "cumulative negative log-log": "CUMNLOGLOG",
}

CORRTYPES = {
    "independent": "INDEPENDENT",
    "independence": "INDEPENDENT",
    "exchangeable": "EXCHANGEABLE",
    "unstructured": "UNSTRUCTURED",
    "ar1": "AR(1)",
}


def number(v):
    return repr(v) if isinstance(v, float) else str(v)


class Run:
    """One command line, with the files it writes (relative names)."""

    def __init__(self, name, args, files=()):
        self.name = name
        self.args = args
        self.files = list(files)


def model_command(m, extra="", criteria=()):
    """The KORVEL command of a fixture's model description; `criteria`: further
    words of its CRITERIA subcommand, `extra`: further subcommands."""
    effects = m.get("effects", [])
    used = set()
    for e in effects:
        used.update(e.split("*"))
    factors = [f for f in m.get("factors", {}) if f in used and f != m["dependent"]]
    covariates = [c for c in m.get("covariates", []) if c in used and c not in factors]
    dist = m["distribution"]
    binary = m.get("binary_event") or (dist == "binomial" and not m.get("trials"))
    dependent = m["dependent"]
    if m.get("trials"):
        dependent += " OF " + m["trials"]
    elif binary:
        dependent += " (REFERENCE=FIRST)"
    text = "KORVEL " + dependent
    if factors:
        text += " BY " + " ".join(factors)
    if covariates:
        text += " WITH " + " ".join(covariates)
    text += " /MODEL " + " ".join(effects)
    ordinal = "multinomial" in dist
    if not m.get("intercept", True) and not ordinal:
        text += " INTERCEPT=NO"
    if m.get("offset"):
        text += " OFFSET=" + m["offset"]
    if m.get("scale_weight"):
        text += " SCALEWEIGHT=" + m["scale_weight"]
    if dist == "negbin":
        k = m.get("negative_binomial_k") or {"value": 1, "estimated": False}
        text += " DISTRIBUTION=NEGBIN(" + ("MLE" if k["estimated"] else number(k["value"])) + ")"
    elif dist == "tweedie":
        text += " DISTRIBUTION=TWEEDIE(" + number(m["tweedie_power"]) + ")"
    else:
        text += " DISTRIBUTION=" + DISTRIBUTIONS[dist]
    link = m["link"]
    if link == "power":
        text += " LINK=POWER(" + number(m["link_parameter"]) + ")"
    elif link == "odds power":
        text += " LINK=ODDSPOWER(" + number(m["link_parameter"]) + ")"
    else:
        text += " LINK=" + LINKS[link]
    criteria = list(criteria)
    scale = m.get("scale") or ""
    if scale == "maximum likelihood":
        criteria.append("SCALE=MLE")
    elif scale in ("deviance", "pearson"):
        criteria.append("SCALE=" + scale.upper())
    elif scale == "fixed" and m.get("scale_value") not in (None, 1):
        criteria.append("SCALE=" + number(m["scale_value"]))
    if m.get("likelihood") == "kernel":
        criteria.append("LIKELIHOOD=KERNEL")
    if criteria:
        text += " /CRITERIA " + " ".join(criteria)
    if m.get("subjects"):
        text += " /REPEATED SUBJECT=" + " ".join(m["subjects"])
        if m.get("within_subjects"):
            text += " WITHINSUBJECT=" + " ".join(m["within_subjects"])
        corr = m["working_correlation"]
        if corr == "mdependent":
            text += " CORRTYPE=MDEPENDENT(" + str(m["m_dependent"]) + ")"
        elif corr == "fixed":
            text += " CORRTYPE=FIXED(" + " ".join(number(v) for v in m["fixed_values"]) + ")"
        else:
            text += " CORRTYPE=" + CORRTYPES[corr]
        if m.get("covariance") == "model":
            text += " COVB=MODEL"
    return text + " " + extra


def reference_args(data, command, weight=None):
    args = ["--data", os.path.join(REFERENCE, data), "--command", command]
    if weight:
        args += ["--weight", weight]
    return args


def emmeans_subcommands(fixture):
    text = ""
    for r in fixture["requests"]:
        part = " /EMMEANS"
        tables = r.get("tables")
        if tables:
            part += " TABLES=" + ("*".join(tables) if isinstance(tables, list) else tables)
        control = r.get("control")
        if control:
            part += " CONTROL=" + " ".join(f"{k}({number(v)})" for k, v in control.items())
        part += " SCALE=" + r["scale"].upper()
        if r.get("compare"):
            part += " COMPARE=" + r["compare"]
            contrast = r["contrast"].upper()
            if contrast == "SIMPLE" and r.get("reference") is not None:
                contrast += "(" + str(r["reference"]) + ")"
            elif contrast == "POLYNOMIAL" and r.get("metric"):
                contrast += "(" + " ".join(number(v) for v in r["metric"]) + ")"
            part += " CONTRAST=" + contrast + " PADJUST=BONFERRONI"
        text += part
    return text


SAVE_ALL = ("/SAVE XBPRED XBSTDERROR MEANPRED CIMEANPREDL CIMEANPREDU PREDVAL LEVERAGE RESID PEARSONRESID "
            "DEVIANCERESID STDPEARSONRESID STDDEVIANCERESID LIKELIHOODRESID COOK")


def fixture_runs():
    runs = []
    for name in sorted(os.listdir(REFERENCE)):
        if not name.endswith(".json"):
            continue
        stem = name[:-5]
        fixture = json.load(open(os.path.join(REFERENCE, name)))
        if stem == "sweep":
            for case in fixture["cases"]:
                command = model_command(case["model"], PRINT_ALL + ".")
                runs.append(Run("fixture sweep " + case["name"], reference_args(case["data"], command)))
            continue
        if stem == "large_mean":
            for dependent, model in (("y", "DISTRIBUTION=POISSON LINK=LOG"), ("w", "DISTRIBUTION=NORMAL LINK=IDENTITY")):
                command = f"KORVEL {dependent} BY g WITH x /MODEL g x {model} {PRINT_ALL}."
                runs.append(Run(f"fixture {stem} {dependent}", reference_args(fixture["data"], command)))
            continue
        if stem.startswith("na_cells"):
            command = fixture["command"] + " " + PRINT_ALL + "."
            runs.append(Run("fixture " + stem, reference_args(fixture["data"], command)))
            continue
        m = fixture["model"]
        weight = m.get("frequency_weight")
        extra = PRINT_ALL
        files = []
        criteria = []
        if stem.startswith("lr_"):
            criteria += ["ANALYSISTYPE=ALL(LR)", "CITYPE=PROFILE"]
        if stem.startswith("robust_"):
            criteria.append("COVB=ROBUST")
        if stem.startswith("emmeans_"):
            extra = emmeans_subcommands(fixture) + " " + extra
        if stem.startswith("scores_"):
            extra += " " + SAVE_ALL
            files.append("saved.csv")
            files.append("saved.json")
        if not m.get("subjects"):
            extra += " /OUTFILE MODEL='model.xml' COVB='covb.csv'"
            files += ["model.xml", "covb.csv"]
        command = model_command(m, extra + ".", criteria)
        args = reference_args(fixture["data"], command, weight)
        if stem.startswith("scores_"):
            args += ["--save-data", "saved.csv"]
        runs.append(Run("fixture " + stem, args, files))
        if stem == "newton_fallback":
            for method in ("NEWTON", "FISHER(1)", "FISHER(100)"):
                c = model_command(m, PRINT_ALL + ".", ["METHOD=" + method])
                runs.append(Run(f"fixture {stem} {method}", reference_args(fixture["data"], c)))
    return runs


def example_runs():
    runs = []
    for line in open(os.path.join(EXAMPLES, "README.md")):
        line = line.strip()
        if not line.startswith("build/korvel "):
            continue
        words = line.split()[1:]
        args = [os.path.join(ROOT, w) if w.startswith("examples/") else w for w in words]
        runs.append(Run("example " + os.path.basename(words[-1]), args))
    return runs


DEGENERATE_CASES = [
    ("poisson_all_zero.csv", "KORVEL y WITH x /MODEL x DISTRIBUTION=POISSON LINK=LOG.", []),
    ("poisson_zero_group.csv", "KORVEL y WITH x /MODEL x DISTRIBUTION=POISSON LINK=LOG.", ["--split", "g"]),
    ("poisson_all_groups_zero.csv", "KORVEL y WITH x /MODEL x DISTRIBUTION=POISSON LINK=LOG.", ["--split", "g"]),
    ("separation.csv", "KORVEL y (REFERENCE=FIRST) WITH x /MODEL x DISTRIBUTION=BINOMIAL LINK=LOGIT.", []),
    ("separation.csv", "KORVEL y (REFERENCE=FIRST) WITH x /MODEL x DISTRIBUTION=BINOMIAL LINK=LOGIT "
     "/CRITERIA CITYPE=PROFILE MAXITERATIONS=25 /PRINT SOLUTION.", []),
    ("gee_one_case.csv", "KORVEL y WITH x /MODEL x /REPEATED SUBJECT=id WITHINSUBJECT=t CORRTYPE=UNSTRUCTURED "
     "/PRINT SOLUTION WORKINGCORR.", []),
    ("gee_one_case.csv", "KORVEL y WITH x /MODEL x /REPEATED SUBJECT=id WITHINSUBJECT=t CORRTYPE=AR(1) "
     "/PRINT SOLUTION WORKINGCORR.", []),
    ("normal_large.csv", "KORVEL y WITH x /MODEL x DISTRIBUTION=NORMAL LINK=IDENTITY /PRINT SOLUTION.", []),
    ("normal_huge.csv", "KORVEL y WITH x /MODEL x DISTRIBUTION=NORMAL LINK=IDENTITY /PRINT SOLUTION.", []),
    ("normal_constant.csv", "KORVEL y WITH x /MODEL x DISTRIBUTION=NORMAL LINK=IDENTITY /PRINT SOLUTION SUMMARY.", []),
    ("normal_constant.csv", "KORVEL y WITH x /MODEL x DISTRIBUTION=GAMMA LINK=IDENTITY /PRINT SOLUTION SUMMARY.", []),
]


def degenerate_runs():
    runs = []
    for i, (data, command, extra) in enumerate(DEGENERATE_CASES):
        args = ["--data", os.path.join(DEGENERATE, data), "--command", command] + extra
        runs.append(Run(f"degenerate {i + 1} {data}", args))
        # The same with every table, where a fit is made.
        runs.append(Run(f"degenerate {i + 1} {data} all tables",
                        ["--data", os.path.join(DEGENERATE, data),
                         "--command", command.rstrip(".").split(" /PRINT")[0] + " " + PRINT_ALL + "."] + extra))
    return runs


def benchmark_runs(work):
    """The benchmark commands on small data sets written with a fixed seed
    (the benchmarks' own data come from R at sizes meant for timing)."""
    rng = random.Random(20240611)
    program = os.path.join(work, "program.csv")
    with open(program, "w") as out:
        out.write("y,f1,f2,f3,x1,x2\n")
        for _ in range(20000):
            f1, f2, f3 = rng.randrange(10), rng.randrange(10), rng.randrange(10)
            x1, x2 = round(rng.uniform(-1, 1), 6), round(rng.gauss(0, 1), 6)
            mu = pow(2.718281828459045, 0.3 + 0.05 * f1 - 0.04 * f2 + 0.02 * (f3 % 3) + 0.4 * x1 - 0.2 * x2)
            out.write(f"{poisson(rng, mu)},{f1},{f2},{f3},{x1},{x2}\n")
    gee = os.path.join(work, "gee.csv")
    with open(gee, "w") as out:
        out.write("id,visit,y,f,x1,x2\n")
        for s in range(1, 2001):
            u = rng.gauss(0, 0.4)
            for visit in range(1, 6):
                f, x1, x2 = rng.randrange(4), round(rng.uniform(-1, 1), 6), round(rng.gauss(0, 1), 6)
                mu = pow(2.718281828459045, 0.2 + 0.15 * f - 0.3 * x1 + 0.1 * x2 + u)
                out.write(f"{s},{visit},{poisson(rng, mu)},{f},{x1},{x2}\n")
    program_command = ("KORVEL y BY f1 f2 f3 WITH x1 x2 /MODEL f1 f2 f3 x1 x2 DISTRIBUTION=POISSON LINK=LOG "
                       "/PRINT FIT SUMMARY SOLUTION.")
    gee_command = ("KORVEL y BY f WITH x1 x2 /MODEL f x1 x2 DISTRIBUTION=POISSON LINK=LOG\n"
                   " /REPEATED SUBJECT=id WITHINSUBJECT=visit CORRTYPE=EXCHANGEABLE /PRINT CPS FIT SUMMARY SOLUTION "
                   "WORKINGCORR.")
    return [
        Run("benchmark program", ["--data", program, "--command", program_command]),
        Run("benchmark program, one thread", ["--threads", "1", "--data", program, "--command", program_command]),
        Run("benchmark gee", ["--data", gee, "--command", gee_command]),
    ]


def poisson(rng, mu):
    # Knuth's method: mu is small here.
    limit, k, p = pow(2.718281828459045, -mu), 0, 1.0
    while True:
        p *= rng.random()
        if p <= limit:
            return k
        k += 1


def run_one(binary, run, directory):
    os.makedirs(directory)
    result = subprocess.run([binary, "--no-progress", "--format", "json"] + run.args, cwd=directory,
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=600)
    files = {}
    for name in sorted(os.listdir(directory)):
        with open(os.path.join(directory, name), "rb") as f:
            files[name] = f.read()
    with open(directory + ".out", "wb") as f:
        f.write(result.stdout)
    with open(directory + ".err", "wb") as f:
        f.write(result.stderr)
    return result.returncode, result.stdout, result.stderr, files


def first_difference(a, b):
    n = min(len(a), len(b))
    i = next((i for i in range(n) if a[i] != b[i]), n)
    lo = max(0, i - 120)
    return i, a[lo:i + 120], b[lo:i + 120]


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("a", help="the program before")
    parser.add_argument("b", help="the program after")
    parser.add_argument("--keep", help="keep the outputs in this directory")
    parser.add_argument("--only", help="only the runs whose name holds this word")
    parser.add_argument("--list", action="store_true", help="print each run's command line")
    options = parser.parse_args()
    a, b = os.path.abspath(options.a), os.path.abspath(options.b)
    work = options.keep or tempfile.mkdtemp(prefix="same-output-")
    os.makedirs(work, exist_ok=True)
    runs = example_runs() + degenerate_runs() + benchmark_runs(work) + fixture_runs()
    if options.only:
        runs = [r for r in runs if options.only in r.name]
    same, differences, failed_both = 0, [], 0
    for i, run in enumerate(runs):
        if options.list:
            print(run.name, run.args)
        out_a = run_one(a, run, os.path.join(work, f"{i:03d}", "a"))
        out_b = run_one(b, run, os.path.join(work, f"{i:03d}", "b"))
        found = []
        if out_a[0] != out_b[0]:
            found.append(f"exit status {out_a[0]} and {out_b[0]}")
        for label, x, y in (("standard output", out_a[1], out_b[1]), ("standard error", out_a[2], out_b[2])):
            if x != y:
                at, xa, yb = first_difference(x, y)
                found.append(f"{label} differs at byte {at}:\n    A: {xa!r}\n    B: {yb!r}")
        for name in sorted(set(out_a[3]) | set(out_b[3])):
            x, y = out_a[3].get(name), out_b[3].get(name)
            if x is None or y is None:
                found.append(f"file {name} written by {'B' if x is None else 'A'} only")
            elif x != y:
                at, xa, yb = first_difference(x, y)
                found.append(f"file {name} differs at byte {at}:\n    A: {xa!r}\n    B: {yb!r}")
        if out_a[0] != 0 and out_a[0] == out_b[0]:
            failed_both += 1
            if options.list:
                print(f"  both end with status {out_a[0]}: {out_a[2].decode(errors='replace').strip()[:300]}")
        if found:
            differences.append((run, found))
            print(f"DIFFERENT: {run.name}", flush=True)
            for f in found:
                print("  " + f)
        else:
            same += 1
    print(f"{same} of {len(runs)} runs identical ({failed_both} of them end with the same error status), "
          f"{len(differences)} different")
    if not options.keep:
        shutil.rmtree(work)
    return 0 if not differences else 1


if __name__ == "__main__":
    sys.exit(main())
