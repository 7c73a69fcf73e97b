// The variables of a model's PMML document: each model variable with its
// role and its metadata, in document order (the factors, the covariates,
// the dependent or the events and trials variables, the offset variable),
// and the elements made from them: the DataDictionary, the MiningSchema and,
// for an ordinal model with an offset variable, the derived field that
// carries the negated offset (a consumer adds the offset to θ_j + Σ β·x,
// the model subtracts it).
//
// A field's optype follows the variable's measurement level (nominal:
// "categorical", ordinal: "ordinal", continuous: "continuous"); a variable of
// unknown level takes "categorical" when the model uses its categories, else
// "continuous". A categorical or ordinal field lists its valid categories
// that have cases (with a positive weighted count), in the model's code
// order, then its discrete user-missing values that are no valid category
// (a consumer treats those as missing); a continuous field lists only its
// user-missing values.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/settings/QVRStatus.h"
#include "export/QVRPMMLMetadata.h"
#include "export/QVRPMMLModel.h"
#include "host/math/MCXMLElement.h"

enum class QVRPMMLRole { Factor, Covariate, Dependent, Events, Trials, Offset };

struct QVRPMMLField {
  int32_t fVariable = -1;
  QVRPMMLRole fRole = QVRPMMLRole::Covariate;
  const QVRPMMLVariable* fpMetadata = nullptr;
  // The model reads the variable's category codes.
  bool fbUsesCategories = false;
};

class QVRPMMLFields {
 public:
  // The model's variables. NoMetadataForVar (detail 0: the variable) when one
  // has no metadata; NoFactorCategs (detail 0) when a variable that is not
  // continuous, or whose categories the model uses, has no category values.
  QVR::QVRStatus& Collect(QVR::QVRStatus& status, const QVRPMMLModel& model, const QVRPMMLMetadata& metadata);

  // The field of a variable, or null.
  const QVRPMMLField* Find(int32_t variable) const;
  const std::string& Name(int32_t variable) const;

  // The codes of the categories a field lists as valid: those with cases
  // when the model counted them, else all of them.
  std::vector<int32_t> ListedCategories(const QVRPMMLField& field) const;

  // DataDictionary: PMMLNoDataField without fields; PMMLNoCategory (detail
  // 0: the variable) for a categorical field without a listed category.
  QVR::QVRStatus& AddDataDictionary(QVR::QVRStatus& status, MCCommonXML::XMLElement& pmml) const;
  void AddMiningSchema(MCCommonXML::XMLElement& model) const;
  // For an ordinal multinomial model with an offset variable: the
  // LocalTransformations element with the negated offset; returns its name.
  std::string AddNegatedOffset(MCCommonXML::XMLElement& model) const;

 private:
  void AddField(int32_t variable, QVRPMMLRole role, bool usesCategories);

  const QVRPMMLModel* fpModel = nullptr;
  const QVRPMMLMetadata* fpMetadata = nullptr;
  std::vector<QVRPMMLField> fvFields;
  QVR::QVRStatus fStatus;
};
