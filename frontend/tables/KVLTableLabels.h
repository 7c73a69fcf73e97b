// How the output tables name what the component reports by record column and
// category code: variables by their names, factor levels by the value labels
// of the data values the codes stand for (or the values themselves), model
// effects as written ("a*b", "b(a)"), and parameters by their effect's
// variables with their levels ("[a=1]*[b=Low]*x", "(Intercept)", and for the
// thresholds of an ordinal model the response level "[y=2]").
//
// Names, values and value labels are data: they are shown as they are and
// never translated. Only "(Intercept)" is a key of the text catalogue.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/settings/QVREnums.h"
#include "engine/design/QVRModelEffect.h"
#include "engine/design/QVRRegrParameter.h"
#include "host/procedure/output/BpCellText.h"
#include "host/procedure/data/OBS.h"

namespace QVR {
class QVRSettings;
}
class VEXA_DataSource;
class VEXA_Variable;

// The variables of the record columns of one split group and the data
// values of their category codes.
class KVLColumnLabels {
 public:
  // The data value of category `code` of categorical record column
  // `column` in the current split group (the input adapter's decoding); the
  // system-missing value when the column has no such category.
  using Decoder = std::function<OBS(int column, int code)>;

  // `vexaIndexByColumn[c]` is the data-source index of record column c.
  KVLColumnLabels(const VEXA_DataSource& dictionary, std::vector<int> vexaIndexByColumn, Decoder decode);

  // The variable of a record column, or null.
  const VEXA_Variable* GetVariable(int column) const;
  // Its name ("" for a column without a variable).
  std::string GetName(int column) const;
  // The variable as a table text (its name).
  BpVariable GetVariableText(int column) const;
  OBS GetCategoryValue(int column, int code) const;
  // A category as shown: the value label of its data value, else the value.
  std::string GetCategoryText(int column, int code) const;
  BpDataValue GetCategoryCell(int column, int code) const;

 private:
  const VEXA_DataSource& fDictionary;
  std::vector<int> fvVEXAIndex;
  Decoder fDecode;
};

namespace KVLTableLabels {

// A number as an argument of a text: its shortest exact form ("1.5", "2").
std::string NumberText(double value);
// A confidence level in percent as the interval labels show it ("95%").
std::string PercentText(double percent);

// An effect as written: factors and covariates joined by "*", a nested
// factor in parentheses after the factors it is nested within.
std::string EffectName(const QVR::QVRModelEffect& effect, const KVLColumnLabels& labels);
// The terms of the model as the model description names them: "(Intercept)"
// (or "(Threshold)" for the ordinal multinomial) when present, then every
// effect as written.
std::vector<std::string> ModelTerms(const QVR::QVRSettings& settings, const KVLColumnLabels& labels);

// The distribution as the model information names it: "Normal", "Binomial",
// "Gamma", "Inverse Gaussian", "Negative binomial (^1)" (k, or "MLE" while
// k is still to be estimated; a Poisson model standing for the negative
// binomial with k = 0 shows that), "Poisson", "Multinomial", "Tweedie (^1)".
BpString DistributionName(const QVR::QVRSettings& settings);
// The link: "Identity", "Log", ..., "Odds power (^1)" and "Power (^1)" with
// their parameter, and the five cumulative links.
BpString LinkName(QVR::LinkType link, double parameter);

// The row label of a regression parameter.
BpString ParameterLabel(const QVRRegrParameter& parameter, const QVR::QVRSettings& settings,
                        const KVLColumnLabels& labels);

} // namespace KVLTableLabels
