/*
 * Turns the model into a PMML element tree and writes it out. The constructor derives the
 * multinomial and classification flags from the settings. CheckConsistency fills fFields and
 * fParameters and records its success in fbConsistencyChecked. BuildDocument reuses that work,
 * running the check itself only while the flag is unset. The private Add helpers read fFields and
 * fParameters and dereference fModel.fpSettings without testing it, so they rely on the check
 * having passed.
 */
#include "export/QVRPMMLExporter.h"

#include <cmath>
#include <string>
#include <vector>

#include "export/QVRPMMLModelAttributes.h"
#include "host/math/MCMV.h"
#include "host/math/MCXMLWriter.h"

using MCCommonXML::XMLElement;
using QVR::ErrorCode;
using QVR::QVRStatus;

namespace {

constexpr const char* kNamespace = "http://www.dmg.org/PMML-4_3";
constexpr const char* kSchemaInstance = "http://www.w3.org/2001/XMLSchema-instance";

QVRStatus Error(ErrorCode code) { return QVRStatus(code, false); }

// The binomial single-variable response models the event category: code 1,
// unless the first category (code 0) is not the reference.
int32_t ModelledCategory(const QVR::QVRSettings& settings) { return settings.GetDepRefCat() == 0 ? 1 : 0; }

} // namespace

// With null settings both flags stay false, and CheckConsistency then fails with InvalidSettings
// before the flags matter.
QVRPMMLExporter::QVRPMMLExporter(const QVRPMMLModel& model, const QVRPMMLMetadata& metadata)
    : fModel(model), fMetadata(metadata) {
  if (model.fpSettings != nullptr) {
    fbMultinomial = model.fpSettings->GetDistType() == QVR::DistributionType::OrdinalMultinomial;
    fbClassification = QVRPMMLModelAttributes::IsClassification(*model.fpSettings);
  }
}

QVRStatus& QVRPMMLExporter::CheckConsistency(QVRStatus& status) {
  // The flag is cleared first so that a check failing on a later call makes BuildDocument run the
  // check again.
  fbConsistencyChecked = false;
  // Estimates and parameters must match in count: 5 estimates for 4 parameters fail here.
  if (fModel.fpSettings == nullptr || fModel.fpParameters == nullptr ||
      fModel.fvEstimates.size() != fModel.fpParameters->size()) {
    return status = Error(ErrorCode::InvalidSettings);
  }
  // Fields are collected before the parameter table is built; each step sets status, and the
  // method returns at the first error with the flag still false.
  if (fFields.Collect(status, fModel, fMetadata).IsError()) return status;
  if (fParameters.Build(status, fModel, fMetadata).IsError()) return status;
  // The covariance order is compared with the parameter table's size, not with the size of
  // fModel.fpParameters.
  if (fModel.fpCovariance != nullptr && fModel.fpCovariance->GetNRows() != fParameters.GetSize()) {
    return status = Error(ErrorCode::InvalidCovarianceMatrix);
  }
  fbConsistencyChecked = true;
  return status = QVRStatus();
}

QVRStatus& QVRPMMLExporter::BuildDocument(QVRStatus& status, std::unique_ptr<XMLElement>& document) {
  // Clearing the document up front means every failing return leaves the caller with a null
  // document.
  document.reset();
  // A check that already succeeded is not repeated, so a change to the model after that check is
  // not validated again here.
  if (!fbConsistencyChecked && CheckConsistency(status).IsError()) return status;
  std::unique_ptr<XMLElement> pmml = XMLElement::Create("PMML");
  pmml->AddAttribute("version", "4.3");
  pmml->AddAttribute("xmlns", kNamespace);
  pmml->AddAttribute("xmlns:xsi", kSchemaInstance);
  pmml->AddAttribute("xsi:schemaLocation", std::string(kNamespace) + " pmml-4-3.xsd");
  AddHeader(*pmml);
  // On failure, the partly built tree is discarded when pmml goes out of scope.
  if (fFields.AddDataDictionary(status, *pmml).IsError()) return status;

  // The model element's children appear in the order of the calls below.
  XMLElement* model = pmml->AddChild("GeneralRegressionModel");
  AddModelAttributes(*model);
  fFields.AddMiningSchema(*model);
  const QVR::QVRSettings& settings = *fModel.fpSettings;
  // An ordinal multinomial model gets a negated offset field added through fFields; other models
  // name the offset variable directly.
  if (settings.GetOffsetType() == QVR::OffsetType::Variable) {
    // The model's offset enters a cumulative predictor with the sign of
    // the location, which the document has turned.
    const std::string offset = fbMultinomial ? fFields.AddNegatedOffset(*model)
                                             : fFields.Name(settings.GetOffsetIndex());
    model->AddAttribute("offsetVariable", offset);
  } else if (settings.GetOffsetType() == QVR::OffsetType::Value) {
    // A fixed offset changes sign the same way: 2.5 is written as -2.5 for an ordinal multinomial
    // model and as 2.5 otherwise.
    model->AddAttribute("offsetValue", (fbMultinomial ? -1.0 : 1.0) * settings.GetOffsetValue());
  }
  AddParameterList(*model);
  AddPredictorLists(*model);
  AddPPMatrix(*model);
  // The size test also keeps AddPCovMatrix, whose fallback indexes the last row, from running with
  // no rows.
  if (fModel.fpCovariance != nullptr && fParameters.GetSize() > 0) AddPCovMatrix(*model);
  AddParamMatrix(*model);
  // Ownership passes to the caller only after every step has succeeded.
  document = std::move(pmml);
  return status = QVRStatus();
}

QVRStatus& QVRPMMLExporter::Export(QVRStatus& status, std::ostream& output) {
  std::unique_ptr<XMLElement> document;
  if (BuildDocument(status, document).IsError()) return status;
  const bool written = fMetadata.GetRecodeUTF8() ? MCCommonXML::WriteTreeUTF8(*document, output)
                                                 : MCCommonXML::WriteTree(*document, output);
  // A failed write becomes OutputFileError, while a successful write resets status to success.
  return status = written ? QVRStatus() : Error(ErrorCode::OutputFileError);
}

void QVRPMMLExporter::AddHeader(XMLElement& pmml) const {
  XMLElement* header = pmml.AddChild("Header");
  header->AddAttribute("copyright", fMetadata.GetCopyright());
  if (fMetadata.GetApplicationName().empty()) return;
  XMLElement* application = header->AddChild("Application");
  application->AddAttribute("name", fMetadata.GetApplicationName());
  if (!fMetadata.GetApplicationVersion().empty()) {
    application->AddAttribute("version", fMetadata.GetApplicationVersion());
  }
}

std::string QVRPMMLExporter::ResponseValue(int32_t code) const {
  const QVRPMMLField* dependent = fFields.Find(fModel.fpSettings->GetDepIndex());
  // An unknown dependent field or category code yields an empty string, which the callers treat as
  // no value.
  const std::string* value = dependent != nullptr ? dependent->fpMetadata->CategoryValue(code) : nullptr;
  return value != nullptr ? *value : std::string();
}

std::string QVRPMMLExporter::TargetOf(const QVRPMMLParameterRow& row) const {
  if (row.fTargetCategory >= 0) return ResponseValue(row.fTargetCategory);
  // A binomial classification model gives every parameter row its modelled category: code 1 when
  // the reference category is 0, and code 0 otherwise.
  if (fbClassification && !fbMultinomial) return ResponseValue(ModelledCategory(*fModel.fpSettings));
  return {};
}

void QVRPMMLExporter::AddModelAttributes(XMLElement& model) const {
  const QVR::QVRSettings& settings = *fModel.fpSettings;
  QVRPMMLModelAttributes::Add(model, fModel);
  if (settings.GetDepType() == QVR::DependentType::EventsTrials) {
    model.AddAttribute("trialsVariable", fFields.Name(settings.GetTrialsIndex()));
  } else if (settings.GetDepType() == QVR::DependentType::EventsConstTrials) {
    // The constant is rounded to the nearest integer, with halves rounded away from zero: 10.4
    // gives "10" and 2.5 gives "3".
    model.AddAttribute("trialsValue", std::to_string(std::llround(settings.GetConstTrials())));
  }
  if (!fbClassification) return;
  std::string reference;
  if (fbMultinomial) {
    // The last category with cases has no threshold: P(Y <= last) = 1.
    if (const QVRPMMLField* dependent = fFields.Find(settings.GetDepIndex())) {
      const std::vector<int32_t> listed = fFields.ListedCategories(*dependent);
      // With no listed categories, the reference stays empty and no attribute is written.
      if (!listed.empty()) reference = ResponseValue(listed.back());
    }
  } else {
    // The binomial reference is the category that is not modelled: with reference category 0 the
    // modelled code is 1, so this writes the value of code 0.
    reference = ResponseValue(1 - ModelledCategory(settings));
  }
  if (!reference.empty()) model.AddAttribute("targetReferenceCategory", reference);
}

void QVRPMMLExporter::AddParameterList(XMLElement& model) const {
  XMLElement* list = model.AddChild("ParameterList");
  bool thresholdListed = false;
  for (const QVRPMMLParameterRow& row : fParameters.GetRows()) {
    // Only the first row that carries a target category is listed, while rows without a target are
    // all listed: rows T1, T2 and x give a list of T1 and x. The other matrices still write every
    // row.
    if (row.fTargetCategory >= 0) {
      if (thresholdListed) continue;
      thresholdListed = true;
    }
    XMLElement* parameter = list->AddChild("Parameter");
    parameter->AddAttribute("name", row.fName);
    parameter->AddAttribute("label", row.fLabel);
  }
}

void QVRPMMLExporter::AddPredictorLists(XMLElement& model) const {
  const QVR::QVRSettings& settings = *fModel.fpSettings;
  const auto addList = [&](const char* name, const std::vector<int32_t>& variables) {
    if (variables.empty()) return;
    XMLElement* list = model.AddChild(name);
    for (const int32_t variable : variables) list->AddChild("Predictor")->AddAttribute("name", fFields.Name(variable));
  };
  addList("FactorList", settings.GetFactors());
  addList("CovariateList", settings.GetCovariates());
}

void QVRPMMLExporter::AddPPMatrix(XMLElement& model) const {
  XMLElement* matrix = model.AddChild("PPMatrix");
  for (const QVRPMMLParameterRow& row : fParameters.GetRows()) {
    // Each cell of a row becomes its own PPCell, so a row without cells adds none.
    for (const QVRPMMLCell& cell : row.fvCells) {
      XMLElement* element = matrix->AddChild("PPCell");
      element->AddAttribute("value", cell.fValue);
      element->AddAttribute("predictorName", fFields.Name(cell.fVariable));
      element->AddAttribute("parameterName", row.fName);
    }
  }
}

void QVRPMMLExporter::AddPCovMatrix(XMLElement& model) const {
  XMLElement* matrix = model.AddChild("PCovMatrix");
  matrix->AddAttribute("type", fModel.fbRobustCovariance ? "robust" : "model");
  const std::vector<QVRPMMLParameterRow>& rows = fParameters.GetRows();
  const MCSymMatrix& covariance = *fModel.fpCovariance;
  // Only a classification model's rows have targets (TargetOf is empty otherwise).
  std::vector<std::string> targets;
  targets.reserve(rows.size());
  // Targets are computed once per row so that the cell builder can reuse them for both the row and
  // the column.
  for (const QVRPMMLParameterRow& row : rows) targets.push_back(TargetOf(row));
  const auto addCell = [&](size_t i, size_t j) {
    XMLElement* cell = matrix->AddChild("PCovCell");
    cell->AddAttribute("pRow", rows[i].fName);
    cell->AddAttribute("pCol", rows[j].fName);
    if (!targets[i].empty()) cell->AddAttribute("tRow", targets[i]);
    if (!targets[j].empty()) cell->AddAttribute("tCol", targets[j]);
    return cell;
  };
  bool any = false;
  for (size_t i = 0; i < rows.size(); ++i) {
    // Only the lower triangle, diagonal included, is written, since j never exceeds i.
    for (size_t j = 0; j <= i; ++j) {
      const double value = covariance.GetElem(static_cast<int>(i), static_cast<int>(j));
      // Zero (aliased parameters among them) and unknown elements are left out.
      if (value == 0.0 || MCMV::IsMissing(value) || !std::isfinite(value)) continue;
      // The element is scaled by both rows' signs: signs -1 and +1 turn 0.3 into -0.3, while a
      // diagonal element is unchanged because its sign is squared.
      addCell(i, j)->AddAttribute("value", rows[i].fSign * rows[j].fSign * value);
      any = true;
    }
  }
  // The element needs one cell: an all-zero matrix is its last diagonal element.
  if (!any) addCell(rows.size() - 1, rows.size() - 1)->AddAttribute("value", "0.0");
}

void QVRPMMLExporter::AddParamMatrix(XMLElement& model) const {
  XMLElement* matrix = model.AddChild("ParamMatrix");
  for (const QVRPMMLParameterRow& row : fParameters.GetRows()) {
    XMLElement* cell = matrix->AddChild("PCell");
    if (const std::string target = TargetOf(row); !target.empty()) cell->AddAttribute("targetCategory", target);
    cell->AddAttribute("parameterName", row.fName);
    cell->AddAttribute("beta", row.fBeta);
    // df is 1 for an estimated row and 0 otherwise.
    cell->AddAttribute("df", row.fbEstimated ? 1 : 0);
  }
}
