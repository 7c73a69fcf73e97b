* Low birth weight: a logistic model of the probability of a birth weight
  below 2.5 kg. REFERENCE=FIRST makes "No" the reference category, so the
  model describes the probability of "Yes".
KORVEL low (REFERENCE=FIRST) BY race smoke ht WITH age lwt
  /MODEL race smoke ht age lwt DISTRIBUTION=BINOMIAL LINK=LOGIT
  /PRINT MODELINFO CPS FIT SUMMARY SOLUTION(EXPONENTIATED).
