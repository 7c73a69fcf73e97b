// Full English texts of the KORVEL procedure's terse keys. A text uses the
// arguments of its key with the same numbers; the split lists read
// "region = North, year = 2020".
#include "host/procedure/output/FacSTDictionaryTexts.h"

#include <array>

namespace {

// The split-list construct, written once for the texts. It goes only into texts, never into keys,
// because a key is matched character for character and must keep the exact spelling the procedure
// passes; the keys write ",^1" where the macro writes ", ^1". The digit that follows each use
// numbers the argument, matching the number after the list in the key. The macro is undefined
// right after the table.
#define KORVEL_SPLIT "[%1 = %2:, ^1 = ^2:]"

// Each pair is loaded by the FacSTDictionary constructor under KORVEL through AddText, whose
// insert_or_assign lets a later entry with the same key replace an earlier one. Keys are compared
// exactly, case, spaces and trailing dots included; a key with no match is shown as itself, so a
// misspelled key yields its terse form instead of an error. A text receives the same arguments as
// its key: with arguments y and w, "Dependent ^1 Model Offset ^2" reads "Dependent Variable: y.
// Offset: w."
constexpr std::array kKorvel{
    // ---- Notes on data handling ----
    FacSTEntry{"User missing excluded in korvel ...", "User-defined missing values are treated as missing."},
    FacSTEntry{"User missing included in korvel ...",
               "User-defined missing values of factors, subject and within-subject variables are treated as valid "
               "values; other user-defined missing values are treated as missing."},
    FacSTEntry{"Cases used listwise in korvel ...",
               "Statistics are based on the cases with valid data for all variables in the model."},

    // ---- Model information ----
    FacSTEntry{"Cumulative link function in order ^1 ...",
               "The cumulative link function is applied to the categories of the dependent variable in ^1."},
    FacSTEntry{"data order ...", "data order (the order in which the categories occur in the data)"},

    // ---- Goodness of fit ----
    FacSTEntry{"Log likelihood based on scale 1 ...", "The log likelihood is based on a scale parameter of 1."},
    FacSTEntry{"Adjusted log likelihood based on estimated scale ...",
               "The adjusted log likelihood is based on the estimated scale parameter; the information criteria "
               "use it."},

    // ---- Tests of model effects ----
    FacSTEntry{"SigF ...", "Significance of the F statistic."},
    FacSTEntry{"Unable to compute ...", "Unable to compute this statistic."},
    FacSTEntry{"Zero degrees of freedom ...", "The test has zero degrees of freedom; no statistic is computed."},
    FacSTEntry{"Invalid cases reduced model ...",
               "The fit of the reduced model met invalid cases; the statistic may be unreliable."},
    FacSTEntry{"Invalid cases constrained model ...",
               "The fit of the constrained model met invalid cases; the statistic may be unreliable."},
    FacSTEntry{"Validity of chi-square uncertain for ^1 model ...",
               "The validity of the chi-square statistic is uncertain because of the fit of the ^1 model."},
    FacSTEntry{"Validity of generalized score uncertain ...",
               "The validity of the generalized score statistic is uncertain."},
    FacSTEntry{"Tests ^1 failed ...", "The ^1 tests could not be computed."},
    // The key numbers its list 1 although "^1" is the test type; the text takes
    // the type first and the split values second, in the order they are given.
    FacSTEntry{"Tests ^1 failed for split [%1 = %2:,^1 = ^2:]1 ...",
               "The ^1 tests could not be computed for split " KORVEL_SPLIT "2."},

    // ---- Lagrange multiplier test ----
    FacSTEntry{"Significance by ...", "Significance by Alternative Hypothesis"},

    // ---- Parameter estimates ----
    FacSTEntry{"Parameter caused Hessian singularity ...",
               "This parameter is involved in a singularity of the Hessian matrix; its estimate may be "
               "unreliable."},
    FacSTEntry{"Scale or K caused Hessian singularity ...",
               "The scale parameter or the negative binomial parameter is involved in a singularity of the "
               "Hessian matrix; the estimate may be unreliable."},
    FacSTEntry{"Unable to compute PLCI estimate ...",
               "Unable to compute the profile likelihood confidence bound: its search failed numerically, as it "
               "does where the bound does not exist (an estimate tending to infinity under separation)."},
    FacSTEntry{"Maximum iterations for PLCI estimate ...",
               "The search for the profile likelihood confidence bound reached the maximum number of iterations; "
               "the value shown is where it stopped, not a bound that was found."},

    // ---- Working correlation matrix ----
    FacSTEntry{"Equally spaced measurements for type ^1...",
               "The ^1 working correlation structure assumes equally spaced measurements."},
    FacSTEntry{"Ridge value added ...",
               "The working correlation matrix was not positive definite; a ridge value was added to its "
               "diagonal."},
    FacSTEntry{"Ridge value added for split [%1 = %2:,^1 = ^2:]2 ...",
               "The working correlation matrix was not positive definite for split " KORVEL_SPLIT
               "2; a ridge value was added to its diagonal."},
    FacSTEntry{"Diagonal blocks differ ...",
               "The diagonal blocks of the working correlation matrix of an ordinal multinomial model are identity "
               "matrices; only the off-diagonal blocks are estimated."},
    FacSTEntry{"Dependent name ^1 ...", "Dependent variable: ^1."},

    // ---- Iteration histories ----
    FacSTEntry{"Cases invalid for ^1 link function ...", "Cases are invalid for the ^1 link function."},
    FacSTEntry{"All specified criteria satisfied, Hessian not ...",
               "All specified convergence criteria are satisfied; the Hessian convergence criterion was not used."},
    FacSTEntry{"Max number of step-halving reached ...",
               "The maximum number of step-halvings was reached, but the log likelihood could not be improved."},
    FacSTEntry{"Maximum number of iterations reached ...",
               "The maximum number of iterations was reached but convergence was not achieved."},
    FacSTEntry{"Hessian singular due to scale ...",
               "The Hessian matrix is singular because the scale parameter tends to zero."},
    FacSTEntry{"Log likelihood for zero scale ...",
               "The log likelihood cannot be computed because the scale parameter is zero."},
    FacSTEntry{"Final estimates in closed form ...",
               "The parameter estimates are computed in closed form; no iterations are needed."},
    FacSTEntry{"No convergence due error ...", "The search did not converge because of a numerical error."},
    FacSTEntry{"Iteration History for Type I ...", "Iteration History for Type I Likelihood Ratio Tests"},
    FacSTEntry{"Iteration History for Type III ...", "Iteration History for Type III Likelihood Ratio Tests"},
    FacSTEntry{"Iteration History for PLCI ...", "Iteration History for Profile Likelihood Confidence Intervals"},
    FacSTEntry{"Redundant parameters... Dependent ^1 Model [%1:, ^1:]2",
               "Redundant parameters are not displayed. Their values are always zero in all iterations. Dependent "
               "Variable: ^1. Model: [%1:, ^1:]2."},
    FacSTEntry{"Redundant parameters... Dependent ^1 Model [%1:, ^1:]2 Offset ^3",
               "Redundant parameters are not displayed. Their values are always zero in all iterations. Dependent "
               "Variable: ^1. Model: [%1:, ^1:]2. Offset: ^3."},
    FacSTEntry{"Redundant parameters... Events ^1 Trials ^2 Model [%1:, ^1:]3",
               "Redundant parameters are not displayed. Their values are always zero in all iterations. Events "
               "Variable: ^1. Trials: ^2. Model: [%1:, ^1:]3."},
    FacSTEntry{"Redundant parameters... Events ^1 Trials ^2 Model [%1:, ^1:]3 Offset ^4",
               "Redundant parameters are not displayed. Their values are always zero in all iterations. Events "
               "Variable: ^1. Trials: ^2. Model: [%1:, ^1:]3. Offset: ^4."},

    // ---- Model description footnotes ----
    FacSTEntry{"Dependent ^1 Model", "Dependent Variable: ^1."},
    FacSTEntry{"Dependent ^1 Model [%1:, ^1:]2", "Dependent Variable: ^1. Model: [%1:, ^1:]2."},
    FacSTEntry{"Dependent ^1 = ^2 Model [%1:, ^1:]3", "Dependent Variable: ^1 = ^2. Model: [%1:, ^1:]3."},
    FacSTEntry{"Events ^1 Trials ^2 Model", "Events Variable: ^1. Trials: ^2."},
    FacSTEntry{"Events ^1 Trials ^2 Model [%1:, ^1:]3", "Events Variable: ^1. Trials: ^2. Model: [%1:, ^1:]3."},
    FacSTEntry{"Dependent ^1 Model Offset ^2", "Dependent Variable: ^1. Offset: ^2."},
    FacSTEntry{"Dependent ^1 Model [%1:, ^1:]2 Offset ^3", "Dependent Variable: ^1. Model: [%1:, ^1:]2. Offset: ^3."},
    FacSTEntry{"Dependent ^1 = ^2 Model [%1:, ^1:]3 Offset ^4",
               "Dependent Variable: ^1 = ^2. Model: [%1:, ^1:]3. Offset: ^4."},
    FacSTEntry{"Events ^1 Trials ^2 Model Offset ^3", "Events Variable: ^1. Trials: ^2. Offset: ^3."},
    FacSTEntry{"Events ^1 Trials ^2 Model [%1:, ^1:]3 Offset ^4",
               "Events Variable: ^1. Trials: ^2. Model: [%1:, ^1:]3. Offset: ^4."},

    // ---- Estimated marginal means ----
    FacSTEntry{"Estimated Marginal Means [%1:* ^1:]1", "Estimated Marginal Means: [%1:*^1:]1"},
    FacSTEntry{"Estimated Marginal Means ^1 [%1:* ^1:]2", "Estimated Marginal Means ^1: [%1:*^1:]2"},
    FacSTEntry{"Split [%1 = %2:,^1 = ^2:]1...Covariates in model [%1=%2:, ^1=^2:]2",
               "Split " KORVEL_SPLIT "1. Covariates appearing in the model are fixed at the following values: "
               "[%1 = %2:, ^1 = ^2:]2"},
    FacSTEntry{"Covariates in model [%1=%2:, ^1=^2:]1",
               "Covariates appearing in the model are fixed at the following values: [%1 = %2:, ^1 = ^2:]1"},
    FacSTEntry{"Each Wald chi-square tests the simple effects of [%1:*^1:]1...",
               "Each Wald chi-square tests the simple effects of [%1:*^1:]1 within each level combination of the "
               "other effects shown. These tests are based on the linearly independent pairwise comparisons among "
               "the estimated marginal means."},
    FacSTEntry{"The Wald chi-square tests the effect of [%1:*^1:]1...",
               "The Wald chi-square tests the effect of [%1:*^1:]1. This test is based on the linearly independent "
               "pairwise comparisons among the estimated marginal means."},
    FacSTEntry{"Confidence interval bounds approximate...",
               "Confidence interval bounds are approximate for the sequential adjustment methods."},
    FacSTEntry{"Pairwise comparisons of emmeans based on the original...^1",
               "Pairwise comparisons of estimated marginal means based on the original scale of dependent "
               "variable ^1"},
    FacSTEntry{"Pairwise comparisons of emmeans based on the linear...^1",
               "Pairwise comparisons of estimated marginal means based on the linear predictor of dependent "
               "variable ^1"},
    FacSTEntry{"Pairwise comparisons of emmeans...proportion...^1Events ^2^3Trials ^4",
               "Pairwise comparisons of estimated marginal means based on the proportion of ^1Events ^2^3Trials "
               "^4"},
    FacSTEntry{"Pairwise comparisons of emmeans...linear...^1Events ^2^3Trials ^4",
               "Pairwise comparisons of estimated marginal means based on the linear predictor of ^1Events "
               "^2^3Trials ^4"},
    FacSTEntry{"Pairwise comparisons ... [%1:*^1:]1 has only one level.",
               "Pairwise comparisons are not performed because [%1:*^1:]1 has only one level."},

    // ---- Component status messages ----
    FacSTEntry{"Component Settings are invalid...", "The settings of the model are invalid."},
    FacSTEntry{"Component Settings are invalid for split [%1 = %2:,^1 = ^2:]1...",
               "The settings of the model are invalid for split " KORVEL_SPLIT "1."},
    FacSTEntry{"Error building model...", "An error occurred while the model was built."},
    FacSTEntry{"Error building model for split [%1 = %2:,^1 = ^2:]1...",
               "An error occurred while the model was built for split " KORVEL_SPLIT "1."},
    FacSTEntry{"Warning building model...", "A problem occurred while the model was built."},
    FacSTEntry{"Warning building model for split [%1 = %2:,^1 = ^2:]1...",
               "A problem occurred while the model was built for split " KORVEL_SPLIT "1."},
    FacSTEntry{"Max number of step-halving reached for split [%1 = %2:,^1 = ^2:]1 ...",
               "The maximum number of step-halvings was reached for split " KORVEL_SPLIT
               "1, but the log likelihood could not be improved."},
    FacSTEntry{"Initial Value Failed...", "The initial values could not be computed."},
    FacSTEntry{"Initial Value Failed for split [%1 = %2:,^1 = ^2:]1...",
               "The initial values could not be computed for split " KORVEL_SPLIT "1."},
    FacSTEntry{"The compared factor has at most one level on estimated marginal means request number ^1...",
               "The compared factor has at most one level in estimated marginal means request number ^1; no "
               "comparisons are made."},
    FacSTEntry{"The log likelihood value is approaching zero.",
               "The log likelihood value is approaching zero. There may be a complete separation in the data."},
    FacSTEntry{"A quasi-complete separation may exist in the data.",
               "A quasi-complete separation may exist in the data. Some parameter estimates will tend to infinity."},
    FacSTEntry{"Numerical problem when PLCI and no data transformation.",
               "No profile likelihood confidence limit could be found: no search reached the point where the log "
               "likelihood has fallen by half the chi-square critical value. This happens when an estimate tends "
               "to infinity (complete or quasi-complete separation) or the likelihood is flat in a parameter. A "
               "limit whose search reached the maximum number of iterations shows the value where it stopped; the "
               "others are empty."},
    FacSTEntry{"The log likelihood value is approaching zero for split [%1 = %2:,^1 = ^2:]1 ...",
               "The log likelihood value is approaching zero for split " KORVEL_SPLIT
               "1. There may be a complete separation in the data."},
    FacSTEntry{"A quasi-complete separation may exist in the data for split [%1 = %2:,^1 = ^2:]1 ...",
               "A quasi-complete separation may exist in the data for split " KORVEL_SPLIT
               "1. The maximum likelihood estimates may not exist."},
    FacSTEntry{"Same subject and within-subject values...",
               "Two or more cases have the same subject and within-subject values."},
    FacSTEntry{"Same subject and within-subject values for split file [%1 = %2:,^1 = ^2:]1 ...",
               "Two or more cases have the same subject and within-subject values in split " KORVEL_SPLIT "1."},
    FacSTEntry{"The within-subject effect is not equally spaced for type ^1...",
               "The levels of the within-subject effect are not equally spaced, which the ^1 working correlation "
               "structure requires."},
    FacSTEntry{"The within-subject effect is not equally spaced for type ^1 in split file [%1 = %2:,^1 = ^2:]2 ...",
               "The levels of the within-subject effect are not equally spaced in split " KORVEL_SPLIT
               "2, which the ^1 working correlation structure requires."},
    FacSTEntry{"The scale parameter cannot be computed...",
               "The scale parameter cannot be computed because the residual degrees of freedom are zero."},
    FacSTEntry{"The scale parameter cannot be computed for split [%1 = %2:,^1 = ^2:]1 ...",
               "The scale parameter cannot be computed for split " KORVEL_SPLIT
               "1 because the residual degrees of freedom are zero."},
    FacSTEntry{"The scale parameter is estimated to be zero...",
               "The scale parameter is estimated to be zero; the model fits the data perfectly."},
    FacSTEntry{"The scale parameter is estimated to be zero for split [%1 = %2:,^1 = ^2:]1 ...",
               "The scale parameter is estimated to be zero for split " KORVEL_SPLIT
               "1; the model fits the data perfectly."},
    FacSTEntry{"An unexpected singularity in the Hessian matrix was encountered for split [%1 = %2:,^1 = ^2:]1 ...",
               "An unexpected singularity in the Hessian matrix was encountered for split " KORVEL_SPLIT
               "1. Some parameters may be redundant."},
    FacSTEntry{"All convergence criteria are satisfied. but the final Hessian matrix is not positive definite.",
               "All convergence criteria are satisfied, but the final Hessian matrix is not positive definite."},
    FacSTEntry{"All convergence criteria are satisfied, but the final Hessian matrix for split [%1 = %2:,^1 = "
               "^2:]1 ...",
               "All convergence criteria are satisfied for split " KORVEL_SPLIT
               "1, but the final Hessian matrix is not positive definite."},
    FacSTEntry{"The mean estimate is out of range for the ^1 link function...",
               "The estimated mean is out of the valid range of the ^1 link function."},
    FacSTEntry{"The mean estimate is out of range for the ^1 link function for split [%1 = %2:,^1 = ^2:]1 ...",
               "The estimated mean is out of the valid range of the ^1 link function for split " KORVEL_SPLIT "1."},
    FacSTEntry{"There is at least one invalid case in the last iteration ^1...",
               "There is at least one case that is invalid for the ^1 link function in the last iteration; the "
               "model cannot be fitted."},
    FacSTEntry{"There is at least one invalid case in the last iteration ^1 for split file [%1 = %2:,^1 = ^2:]2 ...",
               "There is at least one case that is invalid for the ^1 link function in the last iteration for "
               "split " KORVEL_SPLIT "2; the model cannot be fitted."},
    FacSTEntry{"All cases are invalid with link ^1...",
               "All cases are invalid for the ^1 link function; the model cannot be fitted. See the iteration "
               "history."},
    FacSTEntry{"All cases are invalid with link ^1 for split file [%1 = %2:,^1 = ^2:]2 ...",
               "All cases are invalid for the ^1 link function for split " KORVEL_SPLIT
               "2; the model cannot be fitted. See the iteration history."},
    FacSTEntry{"All cases are invalid with link ^1 no history...",
               "All cases are invalid for the ^1 link function; the model cannot be fitted."},
    FacSTEntry{"All cases are invalid with link ^1 no history for split file [%1 = %2:,^1 = ^2:]2 ...",
               "All cases are invalid for the ^1 link function for split " KORVEL_SPLIT
               "2; the model cannot be fitted."},
    FacSTEntry{"Scale parameter is zero...",
               "The scale parameter is zero: the model reproduces the dependent variable exactly (a perfect fit), "
               "so no tests or significances are computed."},
    FacSTEntry{"Scale parameter is zero for split file [%1 = %2:,^1 = ^2:]1 ...",
               "The scale parameter is zero for split " KORVEL_SPLIT "1: the model reproduces the dependent variable "
               "exactly (a perfect fit), so no tests or significances are computed."},
    FacSTEntry{"Different weights in subject...",
               "The frequency weights differ among the cases of one subject; they must be equal within a subject."},
    FacSTEntry{"Different weights in subject for split file [%1 = %2:,^1 = ^2:]1 ...",
               "The frequency weights differ among the cases of one subject in split " KORVEL_SPLIT
               "1; they must be equal within a subject."},
    // The code is raised when the sums of the data (the response, the
    // covariates, their squares) or a design value leave the range of a double.
    FacSTEntry{"Invalid records overflow...",
               "The values of the data are too large in magnitude: sums of the dependent variable, the covariates or "
               "their squares exceed the range of double-precision numbers (about 1.8E308). Rescale the variables "
               "(for example, divide the dependent variable by a power of ten) and run the model again."},
    FacSTEntry{"Invalid records overflow for split file [%1 = %2:,^1 = ^2:]1 ...",
               "The values of the data in split " KORVEL_SPLIT "1 are too large in magnitude: sums of the dependent "
               "variable, the covariates or their squares exceed the range of double-precision numbers (about "
               "1.8E308). Rescale the variables (for example, divide the dependent variable by a power of ten) and "
               "run the model again."},
    FacSTEntry{"Convergence was achieved, but no Hessian convergence ...",
               "Convergence was achieved, but the Hessian convergence criterion is not satisfied."},
    FacSTEntry{"Convergence achieved, no Hessian in split [%1 = %2:,^1 = ^2:]1 ...",
               "Convergence was achieved for split " KORVEL_SPLIT
               "1, but the Hessian convergence criterion is not satisfied."},
    FacSTEntry{"Failed to open file for new pass...",
               "The temporary data file could not be opened for another pass over the data."},
    FacSTEntry{"Failed to open file for new pass for split [%1 = %2:,^1 = ^2:]1...",
               "The temporary data file could not be opened for another pass over the data of split " KORVEL_SPLIT
               "1."},
    FacSTEntry{"Post estimation failed ...", "The statistics after the estimation could not be computed."},
    FacSTEntry{"Post estimation failed for split [%1 = %2:,^1 = ^2:]1 ...",
               "The statistics after the estimation could not be computed for split " KORVEL_SPLIT "1."},
    FacSTEntry{"Output file error...", "An output file could not be written."},
    FacSTEntry{"Output file error for split [%1 = %2:,^1 = ^2:]1...",
               "An output file could not be written for split " KORVEL_SPLIT "1."},
    FacSTEntry{"Internal error ...", "An internal error occurred."},
    FacSTEntry{"Internal error for split [%1 = %2:,^1 = ^2:]1 ...",
               "An internal error occurred for split " KORVEL_SPLIT "1."},
    FacSTEntry{"The maximum number of iterations was reached but convergence was not achieved...",
               "The maximum number of iterations was reached but convergence was not achieved."},
    FacSTEntry{"The maximum number of iterations was reached but convergence was not achieved for split [%1 = "
               "%2:,^1 = ^2:]1 ...",
               "The maximum number of iterations was reached but convergence was not achieved for split " KORVEL_SPLIT
               "1."},
    FacSTEntry{"^1 procedure continues ...",
               "The ^1 procedure continues despite the above warning(s). Subsequent results are based on the last "
               "iteration; their validity is uncertain."},
    FacSTEntry{"No matrix file output for split [%1 = %2:,^1 = ^2:]1...",
               "No parameter matrix is written for split " KORVEL_SPLIT "1 because the model could not be fitted."},

    // ---- Case validity ----
    FacSTEntry{"Bad event value...",
               "Some cases have an events value that is not a non-negative integer or exceeds the number of "
               "trials; they are not used."},
    FacSTEntry{"Bad event value for split [%1 = %2:,^1 = ^2:]1...",
               "Some cases in split " KORVEL_SPLIT
               "1 have an events value that is not a non-negative integer or exceeds the number of trials; they "
               "are not used."},
    FacSTEntry{"Bad trials value...",
               "Some cases have a trials value that is not a positive integer or is less than the events value; "
               "they are not used."},
    FacSTEntry{"Bad trials value for split [%1 = %2:,^1 = ^2:]1...",
               "Some cases in split " KORVEL_SPLIT
               "1 have a trials value that is not a positive integer or is less than the events value; they are "
               "not used."},
    FacSTEntry{"Bad trials number...",
               "Some cases have an events value greater than the fixed number of trials; they are not used."},
    FacSTEntry{"Bad trials number for split [%1 = %2:,^1 = ^2:]1...",
               "Some cases in split " KORVEL_SPLIT
               "1 have an events value greater than the fixed number of trials; they are not used."},
    FacSTEntry{"Non-positive dependent value, distribution ^1...",
               "Some cases have a dependent value that is not positive, which the ^1 distribution requires; they "
               "are not used."},
    FacSTEntry{"Non-positive dependent value, distribution ^1, split [%1 = %2:,^1 = ^2:]2...",
               "Some cases in split " KORVEL_SPLIT
               "2 have a dependent value that is not positive, which the ^1 distribution requires; they are not "
               "used."},
    FacSTEntry{"Non-integer dependent value, distribution ^1...",
               "Some cases have a dependent value that is not a non-negative integer, which the ^1 distribution "
               "requires; they are not used."},
    FacSTEntry{"Non-integer dependent value, distribution ^1, split [%1 = %2:,^1 = ^2:]2...",
               "Some cases in split " KORVEL_SPLIT
               "2 have a dependent value that is not a non-negative integer, which the ^1 distribution requires; "
               "they are not used."},
    FacSTEntry{"Negative dependent value, distribution ^1...",
               "Some cases have a negative dependent value, which the ^1 distribution does not allow; they are not "
               "used."},
    FacSTEntry{"Negative dependent value, distribution ^1..., split [%1 = %2:,^1 = ^2:]2...",
               "Some cases in split " KORVEL_SPLIT
               "2 have a negative dependent value, which the ^1 distribution does not allow; they are not used."},
    FacSTEntry{"Dependent variable must have two values...",
               "The dependent variable of a binomial model must have exactly two distinct valid values."},
    FacSTEntry{
        "Dependent variable must have two values for split [%1 = %2:,^1 = ^2:]1...",
        "The dependent variable of a binomial model must have exactly two distinct valid values in split " KORVEL_SPLIT
        "1."},
    FacSTEntry{"Dependent variable must have at least two values...",
               "The dependent variable of a multinomial model must have at least two distinct valid values."},
    FacSTEntry{"Dependent variable must have at least two values for split [%1 = %2:,^1 = ^2:]1...",
               "The dependent variable of a multinomial model must have at least two distinct valid values in "
               "split " KORVEL_SPLIT "1."},

    // ---- Initial values and matrix files ----
    FacSTEntry{"The same list of initial values must be applicable to all split files ...",
               "The same list of initial values must fit every split group; the split groups have different "
               "numbers of parameters."},
    FacSTEntry{"Initial values file has incorrect structure with ^1, ^2, ^3...",
               "The initial values file has an incorrect structure: it needs the string variables ^1 and ^2 and a "
               "row ^3 with the parameter values."},
    FacSTEntry{"Initial values file has incorrect structure with ^1, ^2, ^3 in splits...",
               "The initial values file has an incorrect structure: after the split variables it needs the string "
               "variables ^1 and ^2 and, for each split group, a row ^3 with the parameter values."},
    FacSTEntry{"The initial values file contains split variables that do not match...",
               "The split variables of the initial values file do not match the current split variables in name, "
               "type or format."},
    FacSTEntry{"The initial values file or list contains invalid or insufficient data...",
               "The initial values file or list contains invalid values or fewer values than the model has "
               "parameters."},

    // ---- Command syntax ----
    FacSTEntry{"Covariate ^1 nested in effect, subcommand ^2 ...",
               "Covariate ^1 cannot be nested within an effect in subcommand ^2; only factors can be nested."},
    FacSTEntry{"Repeated factor in effect ^1, subcommand ^2 ...",
               "Factor ^1 occurs more than once in an effect in subcommand ^2."},
    FacSTEntry{"Unbalanced parentheses in effect, subcommand ^1 ...",
               "The parentheses of an effect in subcommand ^1 are not balanced."},
    FacSTEntry{"Syntax error in effect ^1, subcommand ^2 ...",
               "Syntax error in effect at ^1 in subcommand ^2: a factor or covariate of the model is expected."},
    FacSTEntry{"Model effect is opening with ^1, subcommand ^2 ...",
               "An effect in subcommand ^2 begins with ^1, which is not a factor or covariate of the model."},
    FacSTEntry{"Duplicate effect in ^1 ...", "Duplicate effects in subcommand ^1 are ignored."},
    FacSTEntry{"Parameter ^2 should be ^1 when events and trials are used, subcommand ^3...",
               "Keyword ^2 must be ^1 when the dependent is given as events and trials in subcommand ^3."},
    FacSTEntry{"Events variable must be numeric...", "The events variable must be numeric."},
    FacSTEntry{"Trials variable must be numeric...", "The trials variable must be numeric."},
    FacSTEntry{"^1 is not a valid trials specification, command ^2...",
               "^1 is not a valid trials specification in command ^2: give a numeric variable or a positive "
               "integer."},
    FacSTEntry{"Need trials specifications after ^1, command ^2...",
               "A trials variable or number must follow ^1 in command ^2."},
    FacSTEntry{"Invalid combination of distribution and link ^1 ^2...",
               "The distribution and the link function given in command ^1, subcommand ^2, cannot be combined."},
    FacSTEntry{"Dependent variable must be numeric for distribution ^1...",
               "The dependent variable must be numeric for the ^1 distribution."},
    FacSTEntry{"Invalid value ^1 for parameter ^2, current distribution, subcommand ^3...",
               "Value ^1 of keyword ^2 in subcommand ^3 is not valid for the current distribution."},
    FacSTEntry{"Invalid value ^1 for parameter ^2, multinomial distribution, subcommand ^3...",
               "Value ^1 of keyword ^2 in subcommand ^3 is not valid for the multinomial distribution."},
    FacSTEntry{"Either ^2 or ^3 convergence should be non-zero, subcommand ^1...",
               "In subcommand ^1, at least one of the ^2 and ^3 convergence criteria must be positive."},
    FacSTEntry{"Either ^2, ^3 or ^4 convergence should be non-zero, subcommand ^1...",
               "In subcommand ^1, at least one of the ^2, ^3 and ^4 convergence criteria must be positive."},
    FacSTEntry{"Keyword ^1 is ignored for NORMAL and IDENTITY, subcommand ^2...",
               "Keyword ^1 in subcommand ^2 is ignored for the normal distribution with the identity link, whose "
               "estimates are computed in closed form."},
    FacSTEntry{"Ignore subcommand ^1 for distribution ^2...", "Subcommand ^1 is ignored for the ^2 distribution."},
    FacSTEntry{"Covariances or Correlations for Empty Model ...",
               "The model has no parameters; no covariances or correlations of parameter estimates are shown."},
    FacSTEntry{"Ignore fit, multinomial GEE...",
               "Goodness of fit statistics are not available for a multinomial model with repeated measurements; "
               "FIT is ignored."},
    FacSTEntry{"Type ^1 Estimable Function is empty, no model effects ...",
               "The Type ^1 estimable functions are empty because the model has no effects."},
    FacSTEntry{"Type ^1 General Estimable Function is empty ...",
               "The Type ^1 general estimable function is empty because the model has no intercept and no "
               "effects."},
    FacSTEntry{"Parameter ^1 should use variable for non-multinomial, subcommand ^2...",
               "Keyword ^1 in subcommand ^2 takes a variable name for a model that is not multinomial."},
    FacSTEntry{"Special variable ^1 or ^2 conflicts with split variable ...",
               "A split variable is named ^1 or ^2, which the matrix file uses for its own variables."},
    FacSTEntry{"Parameter ^1 is ignored when ensembele is on, subcommand ^2...",
               "Keyword ^1 in subcommand ^2 is ignored for an ensemble model."},

    // ---- Saved variable labels ----
    FacSTEntry{"Predicted Value Linear...", "Predicted Value of Linear Predictor"},
    FacSTEntry{"Predicted Value Linear ^1...", "Predicted Value of Linear Predictor ^1"},
    FacSTEntry{"Predicted Value Error...", "Estimated Standard Error of Predicted Value of Linear Predictor"},
    FacSTEntry{"Predicted Value Error ^1...", "Estimated Standard Error of Predicted Value of Linear Predictor ^1"},
    FacSTEntry{"Predicted Value Mean...", "Predicted Value of Mean of Response"},
    FacSTEntry{"Predicted Value Lower...", "Lower Bound of Confidence Interval for Mean"},
    FacSTEntry{"Predicted Value Upper...", "Upper Bound of Confidence Interval for Mean"},
    FacSTEntry{"Confidence Interval Mean...", "Confidence Interval for Mean of Response"},
    FacSTEntry{"Cumulative Predicted Probability...", "Cumulative Predicted Probability"},
    FacSTEntry{"Cumulative Predicted Probability ^1...", "Cumulative Predicted Probability for Category ^1"},
    FacSTEntry{"Cumulative Probability Lower...", "Lower Bound of Confidence Interval for Cumulative Probability"},
    FacSTEntry{"Cumulative Probability Lower ^1...",
               "Lower Bound of Confidence Interval for Cumulative Probability for Category ^1"},
    FacSTEntry{"Cumulative Probability Upper...", "Upper Bound of Confidence Interval for Cumulative Probability"},
    FacSTEntry{"Cumulative Probability Upper ^1...",
               "Upper Bound of Confidence Interval for Cumulative Probability for Category ^1"},
    FacSTEntry{"Predicted Category Value...", "Predicted Category Value"},
    FacSTEntry{"Leverage Value...", "Leverage Value"},
    FacSTEntry{"Raw Residual...", "Raw Residual"},
    FacSTEntry{"Pearson Residual...", "Pearson Residual"},
    FacSTEntry{"Deviance Residual...", "Deviance Residual"},
    FacSTEntry{"Standard Pearson Residual...", "Standardized Pearson Residual"},
    FacSTEntry{"Standard Deviance Residual...", "Standardized Deviance Residual"},
    FacSTEntry{"Likelihood Residual...", "Likelihood Residual"},
    FacSTEntry{"Cook Distance...", "Cook's Distance"},
};

#undef KORVEL_SPLIT

} // namespace

// A view over the static table, valid for the whole run of the program, so callers may keep it;
// the dictionary's constructor walks it once, in table order.
std::span<const FacSTEntry> KorvelEnglishTexts() { return kKorvel; }
