* Days absent from school: counts far more spread out than a Poisson
  distribution allows, so a negative binomial model with k estimated by
  maximum likelihood. LAGRANGE is not asked for (k is estimated).
KORVEL Days BY Eth Sex Age Lrn
  /MODEL Eth Sex Age Lrn DISTRIBUTION=NEGBIN(MLE) LINK=LOG
  /PRINT MODELINFO CPS FIT SUMMARY SOLUTION(EXPONENTIATED).
