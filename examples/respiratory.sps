* Respiratory illness: a GEE logistic model of the probability of a good
  respiratory status over four visits, with an exchangeable working
  correlation between the visits of a patient (a subject is one center and
  id). REFERENCE=FIRST makes "Poor" the reference category, so the model
  describes the probability of "Good", and the standard errors are robust.
KORVEL outcome (REFERENCE=FIRST) BY treat sex WITH age baseline
  /MODEL treat sex age baseline DISTRIBUTION=BINOMIAL LINK=LOGIT
  /REPEATED SUBJECT=center id WITHINSUBJECT=visit CORRTYPE=EXCHANGEABLE
  /PRINT MODELINFO CPS FIT SUMMARY SOLUTION(EXPONENTIATED) WORKINGCORR.
