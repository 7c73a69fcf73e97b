* Claims of motor insurance policy holders: a Poisson model of the number of
  claims with the log of the number of holders as the offset, so that the
  factors act on the claim rate per holder.
KORVEL Claims BY District Group Age
  /MODEL District Group Age OFFSET=logHolders DISTRIBUTION=POISSON LINK=LOG
  /PRINT MODELINFO CPS FIT SUMMARY SOLUTION(EXPONENTIATED).
