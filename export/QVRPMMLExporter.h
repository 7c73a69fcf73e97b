// Writes one fitted model as a PMML 4.3 document, a GeneralRegressionModel
// that a standard consumer scores to the model's own predictions: the mean
// (times the trials of an events/trials model), the probability of the
// modelled category of a binomial model, or the cumulative probabilities of
// an ordinal multinomial model.
//
// Three steps, each stopping at the first failing status: the consistency
// check (every model variable has metadata and the categories the model
// uses, the covariance matrix has one row per parameter), the build of the
// element tree, and the write (UTF-8 or the host's code page, as the
// metadata says). A failure leaves the stream unwritten.
//
// Document: PMML (version, namespaces) > Header (copyright, Application) >
// DataDictionary > GeneralRegressionModel > MiningSchema, [LocalTransformations],
// ParameterList, [FactorList], [CovariateList], PPMatrix, [PCovMatrix],
// ParamMatrix. The pieces are described with QVRPMMLFields,
// QVRPMMLParameterTable and QVRPMMLModelAttributes.
#pragma once

#include <memory>
#include <ostream>

#include "engine/settings/QVRStatus.h"
#include "export/QVRPMMLFields.h"
#include "export/QVRPMMLMetadata.h"
#include "export/QVRPMMLModel.h"
#include "export/QVRPMMLParameterTable.h"
#include "host/math/MCXMLElement.h"

class QVRPMMLExporter {
 public:
  // The model and the metadata must outlive the exporter.
  QVRPMMLExporter(const QVRPMMLModel& model, const QVRPMMLMetadata& metadata);

  // NoMetadataForVar, NoFactorCategs (Collect and the parameter table),
  // InvalidCovarianceMatrix (a covariance matrix of another order than the
  // number of parameters), InvalidSettings (no settings or parameters, or
  // estimates of another number).
  QVR::QVRStatus& CheckConsistency(QVR::QVRStatus& status);
  // The document's root; checks consistency first when not done. Also
  // PMMLNoDataField and PMMLNoCategory.
  QVR::QVRStatus& BuildDocument(QVR::QVRStatus& status, std::unique_ptr<MCCommonXML::XMLElement>& document);
  // All three steps; OutputFileError when the stream fails.
  QVR::QVRStatus& Export(QVR::QVRStatus& status, std::ostream& output);

 private:
  void AddHeader(MCCommonXML::XMLElement& pmml) const;
  void AddModelAttributes(MCCommonXML::XMLElement& model) const;
  void AddParameterList(MCCommonXML::XMLElement& model) const;
  void AddPredictorLists(MCCommonXML::XMLElement& model) const;
  void AddPPMatrix(MCCommonXML::XMLElement& model) const;
  void AddPCovMatrix(MCCommonXML::XMLElement& model) const;
  void AddParamMatrix(MCCommonXML::XMLElement& model) const;
  // The value of a response category code ("" when there is none).
  std::string ResponseValue(int32_t code) const;
  // The target category a classification model gives a parameter row in
  // PCell and PCovCell: a threshold's own, the modelled one of a binomial
  // model; empty for the other parameters of an ordinal model.
  std::string TargetOf(const QVRPMMLParameterRow& row) const;

  const QVRPMMLModel& fModel;
  const QVRPMMLMetadata& fMetadata;
  QVRPMMLFields fFields;
  QVRPMMLParameterTable fParameters;
  bool fbMultinomial = false;
  bool fbClassification = false;
  bool fbConsistencyChecked = false;
};
