// A small consumer of PMML 4.3 GeneralRegressionModel documents for the
// tests, written from the standard's definition of the model and NOT from
// korvel's exporter: it reads a document back and scores one case the way
// a standard consumer does.
//
//  - Design value of a parameter: the product over its PPCells; a factor
//    cell (its predictor in FactorList) gives 1 when the case's value equals
//    the cell's value (as numbers for a numeric field, else as strings), else
//    0; a covariate cell gives the covariate's value raised to the cell's
//    value. A parameter without cells has design value 1.
//  - Linear predictor: Σ beta × design value over the ParamMatrix cells (of
//    the category at hand), plus the offset (offsetVariable, which may be a
//    derived field of LocalTransformations, or offsetValue).
//  - generalizedLinear: the mean is the inverse of linkFunction at η,
//    with linkParameter a where the link has one:
//      identity η; log e^η; logc 1 − e^η; logit 1/(1 + e^−η); probit Φ(η);
//      cloglog 1 − exp(−e^η); loglog exp(−e^−η);
//      negbin 1/(a(e^−η − 1)); oddspower 1/(1 + (1 + aη)^(−1/a)) (a = 0: the
//      logit); power η^(1/a) (a = 0: e^η).
//    With trialsVariable or trialsValue the prediction is trials × mean.
//    A classification model with a binomial target gives the mean as the
//    probability of the PCells' targetCategory.
//  - ordinalMultinomial: for the target's categories in the order of its
//    DataField's valid Values, P(Y ≤ c_j) = F(θ_j + Σ beta × design + offset)
//    for all but the last category (1), θ_j the PCell whose targetCategory is
//    c_j, the other PCells (no targetCategory) shared; F is the inverse of
//    cumulativeLink (logit, probit, cloglog, loglog, cauchit).
//  - Derived fields: Constant, FieldRef and Apply of "+", "-", "*", "/".
#pragma once

#include <cmath>
#include <map>
#include <numbers>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <pugixml.hpp>

namespace pmmltest {

// One case: field name -> its value as text (an absent name is missing).
using Case = std::map<std::string, std::string>;

struct ScoredCase {
  // Regression: the predicted value; binomial classification: the
  // probability of the target category.
  double fValue = NAN;
  // Ordinal multinomial: P(Y <= c_j) for every category but the last, in
  // the target field's order.
  std::vector<double> fvCumulative;
};

class Scorer {
 public:
  // Throws std::runtime_error for a document it cannot read.
  explicit Scorer(const std::string& path) {
    const pugi::xml_parse_result parsed = fDocument.load_file(path.c_str());
    if (!parsed) throw std::runtime_error(path + ": " + parsed.description());
    Read();
  }

  ScoredCase Score(const Case& values) const {
    ScoredCase result;
    double offset = 0.0;
    if (!fOffsetVariable.empty()) offset = FieldValue(fOffsetVariable, values);
    if (fOffsetValue) offset = *fOffsetValue;
    if (fModelType == "ordinalMultinomial") {
      double shared = offset;
      for (const Cell& cell : fCells) {
        if (cell.fTarget.empty()) shared += cell.fBeta * Design(cell.fParameter, values);
      }
      for (size_t j = 0; j + 1 < fTargetCategories.size(); ++j) {
        double theta = NAN;
        for (const Cell& cell : fCells) {
          if (cell.fTarget == fTargetCategories[j]) theta = cell.fBeta * Design(cell.fParameter, values);
        }
        result.fvCumulative.push_back(Cumulative(theta + shared));
      }
      return result;
    }
    double eta = offset;
    for (const Cell& cell : fCells) eta += cell.fBeta * Design(cell.fParameter, values);
    double mean = InverseLink(eta);
    if (!fTrialsVariable.empty()) mean *= FieldValue(fTrialsVariable, values);
    if (fTrialsValue) mean *= *fTrialsValue;
    result.fValue = mean;
    return result;
  }

  const std::string& ModelType() const { return fModelType; }
  const std::string& FunctionName() const { return fFunctionName; }
  // The target field's valid categories in order, and the target of a
  // binomial classification model's cells.
  const std::vector<std::string>& TargetCategories() const { return fTargetCategories; }
  std::string CellTarget() const { return fCells.empty() ? std::string() : fCells.front().fTarget; }
  const pugi::xml_document& Document() const { return fDocument; }

 private:
  struct Cell {
    std::string fParameter;
    std::string fTarget;
    double fBeta = 0.0;
  };
  struct PPCell {
    std::string fPredictor;
    std::string fValue;
  };

  static double Number(const std::string& text) {
    if (text.empty()) return NAN;
    size_t used = 0;
    const double value = std::stod(text, &used);
    if (used != text.size()) throw std::runtime_error("not a number: " + text);
    return value;
  }

  void Read() {
    const pugi::xml_node pmml = fDocument.child("PMML");
    for (const pugi::xml_node field : pmml.child("DataDictionary").children("DataField")) {
      fNumeric[field.attribute("name").value()] = std::string(field.attribute("dataType").value()) != "string";
    }
    const pugi::xml_node model = pmml.child("GeneralRegressionModel");
    fModelType = model.attribute("modelType").value();
    fFunctionName = model.attribute("functionName").value();
    fLink = model.attribute("linkFunction").value();
    fCumulativeLink = model.attribute("cumulativeLink").value();
    if (const pugi::xml_attribute a = model.attribute("linkParameter")) fLinkParameter = Number(a.value());
    fOffsetVariable = model.attribute("offsetVariable").value();
    if (const pugi::xml_attribute a = model.attribute("offsetValue")) fOffsetValue = Number(a.value());
    fTrialsVariable = model.attribute("trialsVariable").value();
    if (const pugi::xml_attribute a = model.attribute("trialsValue")) fTrialsValue = Number(a.value());

    std::string target;
    for (const pugi::xml_node field : model.child("MiningSchema").children("MiningField")) {
      if (std::string(field.attribute("usageType").value()) == "predicted") target = field.attribute("name").value();
    }
    for (const pugi::xml_node field : pmml.child("DataDictionary").children("DataField")) {
      if (target != field.attribute("name").value()) continue;
      for (const pugi::xml_node value : field.children("Value")) {
        const std::string property = value.attribute("property") ? value.attribute("property").value() : "valid";
        if (property == "valid") fTargetCategories.push_back(value.attribute("value").value());
      }
    }
    for (const pugi::xml_node derived : model.child("LocalTransformations").children("DerivedField")) {
      fDerived[derived.attribute("name").value()] = derived.first_child();
    }
    for (const pugi::xml_node p : model.child("FactorList").children("Predictor")) {
      fFactors.push_back(p.attribute("name").value());
    }
    for (const pugi::xml_node p : model.child("CovariateList").children("Predictor")) {
      fCovariates.push_back(p.attribute("name").value());
    }
    for (const pugi::xml_node c : model.child("PPMatrix").children("PPCell")) {
      fPPCells[c.attribute("parameterName").value()].push_back(
          {c.attribute("predictorName").value(), c.attribute("value").value()});
    }
    for (const pugi::xml_node c : model.child("ParamMatrix").children("PCell")) {
      fCells.push_back({c.attribute("parameterName").value(), c.attribute("targetCategory").value(),
                        Number(c.attribute("beta").value())});
    }
  }

  bool IsIn(const std::vector<std::string>& list, const std::string& name) const {
    for (const std::string& entry : list) {
      if (entry == name) return true;
    }
    return false;
  }

  double Evaluate(const pugi::xml_node expression, const Case& values) const {
    const std::string kind = expression.name();
    if (kind == "Constant") return Number(expression.child_value());
    if (kind == "FieldRef") return FieldValue(expression.attribute("field").value(), values);
    if (kind == "Apply") {
      const std::string function = expression.attribute("function").value();
      std::vector<double> arguments;
      for (const pugi::xml_node argument : expression.children()) arguments.push_back(Evaluate(argument, values));
      if (arguments.size() != 2) throw std::runtime_error("Apply " + function + " with other than two arguments");
      if (function == "+") return arguments[0] + arguments[1];
      if (function == "-") return arguments[0] - arguments[1];
      if (function == "*") return arguments[0] * arguments[1];
      if (function == "/") return arguments[0] / arguments[1];
      throw std::runtime_error("Apply function " + function);
    }
    throw std::runtime_error("expression " + kind);
  }

  double FieldValue(const std::string& name, const Case& values) const {
    if (const auto derived = fDerived.find(name); derived != fDerived.end()) return Evaluate(derived->second, values);
    const auto value = values.find(name);
    return value == values.end() ? NAN : Number(value->second);
  }

  bool SameValue(const std::string& field, const std::string& a, const std::string& b) const {
    const auto numeric = fNumeric.find(field);
    if (numeric != fNumeric.end() && numeric->second) return Number(a) == Number(b);
    return a == b;
  }

  double Design(const std::string& parameter, const Case& values) const {
    double product = 1.0;
    const auto cells = fPPCells.find(parameter);
    if (cells == fPPCells.end()) return product;
    for (const PPCell& cell : cells->second) {
      if (IsIn(fFactors, cell.fPredictor)) {
        const auto value = values.find(cell.fPredictor);
        if (value == values.end()) return NAN;
        product *= SameValue(cell.fPredictor, value->second, cell.fValue) ? 1.0 : 0.0;
      } else if (IsIn(fCovariates, cell.fPredictor)) {
        product *= std::pow(FieldValue(cell.fPredictor, values), Number(cell.fValue));
      } else {
        throw std::runtime_error("predictor " + cell.fPredictor + " is in no list");
      }
    }
    return product;
  }

  static double Phi(double x) { return 0.5 * std::erfc(-x / std::numbers::sqrt2); }

  double InverseLink(double eta) const {
    const double a = fLinkParameter;
    if (fLink == "identity") return eta;
    if (fLink == "log") return std::exp(eta);
    if (fLink == "logc") return 1.0 - std::exp(eta);
    if (fLink == "logit") return 1.0 / (1.0 + std::exp(-eta));
    if (fLink == "probit") return Phi(eta);
    if (fLink == "cloglog") return 1.0 - std::exp(-std::exp(eta));
    if (fLink == "loglog") return std::exp(-std::exp(-eta));
    if (fLink == "negbin") return 1.0 / (a * (std::exp(-eta) - 1.0));
    if (fLink == "oddspower") {
      return a == 0.0 ? 1.0 / (1.0 + std::exp(-eta)) : 1.0 / (1.0 + std::pow(1.0 + a * eta, -1.0 / a));
    }
    if (fLink == "power") return a == 0.0 ? std::exp(eta) : std::pow(eta, 1.0 / a);
    throw std::runtime_error("linkFunction " + fLink);
  }

  double Cumulative(double eta) const {
    if (fCumulativeLink == "logit") return 1.0 / (1.0 + std::exp(-eta));
    if (fCumulativeLink == "probit") return Phi(eta);
    if (fCumulativeLink == "cloglog") return 1.0 - std::exp(-std::exp(eta));
    if (fCumulativeLink == "loglog") return std::exp(-std::exp(-eta));
    if (fCumulativeLink == "cauchit") return 0.5 + std::atan(eta) / std::numbers::pi;
    throw std::runtime_error("cumulativeLink " + fCumulativeLink);
  }

  pugi::xml_document fDocument;
  std::string fModelType;
  std::string fFunctionName;
  std::string fLink;
  std::string fCumulativeLink;
  double fLinkParameter = NAN;
  std::string fOffsetVariable;
  std::optional<double> fOffsetValue;
  std::string fTrialsVariable;
  std::optional<double> fTrialsValue;
  std::vector<std::string> fTargetCategories;
  std::map<std::string, bool> fNumeric;
  std::map<std::string, pugi::xml_node> fDerived;
  std::vector<std::string> fFactors;
  std::vector<std::string> fCovariates;
  std::map<std::string, std::vector<PPCell>> fPPCells;
  std::vector<Cell> fCells;
};

} // namespace pmmltest
