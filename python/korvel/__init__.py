"""korvel: generalized linear models and generalized estimating equations
(the KORVEL command) on pandas DataFrames.

    import korvel
    result = korvel.run("KORVEL y BY a WITH x /MODEL a x DISTRIBUTION=POISSON LINK=LOG.", frame)
    result.table("ParameterEstimates").frame

    fit = korvel.glm("y ~ a + x", frame, family="poisson")
    fit.params, fit.bse, fit.conf_int(method="profile"), fit.tidy()

See the user guide's "Python" section.
"""

from ._korvel import Error, version as __version__
from ._result import Result, Table
from ._run import run
from ._model import Fit, gee, glm

__all__ = ["Error", "Fit", "Result", "Table", "gee", "glm", "run"]
