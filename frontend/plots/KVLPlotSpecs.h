// The Vega specifications of the figures (JSON, data inline), each with the
// caption that says what is drawn and from how many cases. Every figure
// shares one look (the page's sans-serif font, light grid, axis titles in
// words, a title and a subtitle naming the dependent variable); its marks
// draw data sets named after what they hold ("points", "smooth", "reference",
// "cells", "labels", ...), and each mark drawn from data set X is named
// "XMark" (Vega gives every named mark a data set of its name), so that a
// check can count a mark's elements against its data.
#pragma once

#include <string>
#include <vector>

#include "frontend/plots/KVLPlotCases.h"
#include "frontend/plots/KVLPlotStats.h"
#include "host/procedure/output/OutputDocument.h"

namespace KVLPlotSpecs {

// What a figure of a group is about: the subtitle ("Dependent variable: y
// (label)"), and whether the residuals are Pearson residuals (a
// repeated-measures model) rather than standardized deviance residuals.
struct Subject {
  std::string fSubtitle;
  bool fbPearson = false;
};

// The residuals against the predicted linear predictor, with their running
// mean; each case up to the limit, else the density of the cases.
OutputFigure Residuals(const std::vector<KVLPlotStats::Point>& residuals, const Subject& subject);
// The normal quantile plot of the residuals with the quartile line.
OutputFigure NormalQuantiles(const std::vector<KVLPlotStats::Point>& residuals, const Subject& subject);
// Leverage against standardized Pearson residual, sized by Cook's distance,
// the largest distances labelled with their case numbers.
OutputFigure Influence(const KVLPlotCases& cases, const Subject& subject);
// The criterion by iteration: the log-likelihood, or (`change`) the largest
// absolute change in the estimates from the iteration before.
OutputFigure History(const std::vector<KVLPlotStats::Point>& iterations, bool change, const Subject& subject);
// The working correlation matrix as a heat map: r[i][j], NaN where the
// correlation was not estimated; `labels` name the measurements.
OutputFigure Correlation(const std::vector<std::vector<double>>& r, const std::vector<std::string>& labels,
                         const Subject& subject);

// One cell of a marginal-means figure: the level of the first factor (x),
// the combination of the other factors' levels (its line; empty with one
// factor), and the mean with its interval.
struct MeanCell {
  std::string fLevel;
  std::string fSeries;
  double fMean = 0.0;
  double fLower = 0.0;
  double fUpper = 0.0;
};
// The estimated marginal means with their intervals: the levels of the first
// factor along x in `levels` order, one line per combination of the other
// factors (the interaction plot); `factors` names them, `meanTitle` the
// axis, `level` the interval ("95%").
OutputFigure Means(const std::vector<MeanCell>& cells, const std::vector<std::string>& levels,
                   const std::vector<std::string>& factors, const std::string& meanTitle, const std::string& level,
                   const Subject& subject);

// An ordinal model's cases: the predicted category and the cumulative
// probabilities P(Y ≤ threshold category) of each case.
struct OrdinalCase {
  int fPredicted = 0;             // index into the categories
  std::vector<double> fvCumulative;  // one per threshold
};
// The cumulative probabilities of the cases by predicted category, one colour
// per threshold; each case up to the limit, else the quartiles of each
// (predicted category, threshold).
OutputFigure Cumulative(const std::vector<OrdinalCase>& cases, const std::vector<std::string>& categories,
                        const std::vector<std::string>& thresholds, const std::string& dependent,
                        const Subject& subject);

// "1,234,567": a count with thousands separators.
std::string CountText(long long n);

} // namespace KVLPlotSpecs
