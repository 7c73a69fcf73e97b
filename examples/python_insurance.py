# %% [markdown]
# # korvel from Python: claims of motor insurance holders
#
# A notebook-style script (cells marked with `# %%`): run it whole with
#
#     PYTHONPATH=build/python /usr/bin/python3 examples/python_insurance.py
#
# from the repository root after `make python`, or cell by cell in Jupyter.
# The data: the number of claims of insurance holders by district, car group
# and age group, with the number of holders; a Poisson model of the claim
# rate per holder (the log of the holders as the offset).

# %%
import pathlib

import pandas as pd

import korvel

here = pathlib.Path(__file__).resolve().parent if "__file__" in globals() else pathlib.Path("examples")
claims = pd.read_csv(here / "insurance.csv")
# The age groups as an ordered Categorical: its labels reach the tables.
claims["Age"] = pd.Categorical.from_codes(claims["Age"], ["<25", "25-29", "30-35", ">35"], ordered=True)
claims.head()

# %% [markdown]
# ## The command, as the program takes it

# %%
result = korvel.run("""
KORVEL Claims BY District Group Age
  /MODEL District Group Age OFFSET=logHolders DISTRIBUTION=POISSON LINK=LOG
  /PRINT FIT SUMMARY SOLUTION(EXPONENTIATED)
  /SAVE MEANPRED.""", claims)
print([t.id for t in result.tables])
print(result.table("ParameterEstimates").frame)
print(result.table("TestsOfModelEffects").frame)
# In Jupyter, `result` alone shows every table as HTML.

# %%
# The saved predicted means line up with the frame's rows.
claims.assign(predicted=result.saved["MeanPredicted"]).head()

# %% [markdown]
# ## The same model from a formula

# %%
fit = korvel.glm("Claims ~ C(District) + C(Group) + Age + offset(logHolders)", claims, family="poisson")
print(fit.command)
print(fit.tidy())
print(fit.glance())

# %%
# Profile-likelihood intervals, likelihood-ratio type III tests and the
# estimated marginal means of the age groups, compared pairwise.
print(fit.conf_int(method="profile"))
print(fit.tests("type3", "lr"))
means = fit.emmeans("Age", compare="Age", adjust="bonferroni")
for table in means.tables:
    print(table.title)
    print(table.frame)

# %%
# Casewise values: fitted means, residuals, leverage and Cook's distance.
print(fit.augment()[["Claims", ".fitted", ".resid", ".hat", ".cooksd"]].head())
