* Heart weight of cats by sex and body weight: a gamma model with the log
  link, its effects tested by the likelihood ratio.
KORVEL Hwt BY Sex WITH Bwt
  /MODEL Sex Bwt DISTRIBUTION=GAMMA LINK=LOG
  /CRITERIA ANALYSISTYPE=3(LR)
  /PRINT MODELINFO CPS FIT SUMMARY SOLUTION.
