* Satisfaction with housing: a cumulative logit (proportional odds) model of
  the three ordered satisfaction levels. The data hold one row per cell with
  its number of residents, so run it with --weight Freq.
KORVEL Sat BY Infl Type Cont
  /MODEL Infl Type Cont DISTRIBUTION=MULTINOMIAL LINK=CUMLOGIT
  /PRINT MODELINFO CPS FIT SUMMARY SOLUTION.
