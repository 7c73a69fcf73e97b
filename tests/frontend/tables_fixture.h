// Test support for the output tables: a small data dictionary whose record
// columns are its data-source columns, the decoding of category codes, the
// parameters of hand-made models, and an output document (no catalogue, so
// texts read as their keys) with the JSON rendering of its tables.
#pragma once

#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/IQVRAlgorithm.h"
#include "engine/design/QVRRegrParameter.h"
#include "engine/settings/QVRSettings.h"
#include "frontend/tables/KVLIterationData.h"
#include "frontend/tables/KVLTableContext.h"
#include "frontend/tables/KVLTableLabels.h"
#include "frontend/command/KVLValidSpecs.h"
#include "host/math/MCMemoryRecordIter.h"
#include "host/procedure/output/BpProcedure.h"
#include "host/procedure/output/MessageSink.h"
#include "host/procedure/output/OutputDocument.h"
#include "host/procedure/data/VEXA_DataSource.h"

namespace tabletest {

// Record column c is data-source column c:
//   y  response; value labels 0 "No", 1 "Yes"; categories by code 0, 1, 2
//   a  factor; value labels 1 "Low", 3 "High" (2 has none); categories 1, 2, 3
//   x  covariate
//   b  factor without labels; categories 10, 20
//   ev, nt  events and trials; off  offset; sw  scale weight; w  frequency weight
enum Column { kY = 0, kA, kX, kB, kEv, kNt, kOff, kSw, kW, kNColumns };

const VEXA_DataSource& Dictionary();
OBS Decode(int column, int code);
KVLColumnLabels Labels();

// Parameters as the component describes them.
QVRRegrParameter Intercept();
QVRRegrParameter Threshold(int target);
QVRRegrParameter FactorLevel(int effect, std::vector<int> factors, std::vector<int> codes);
QVRRegrParameter Covariate(int effect, int column);

// Effects.
QVR::QVRModelEffect FactorEffect(int column);
QVR::QVRModelEffect CovariateEffect(int column);

// y on a and x with intercept: normal, identity link, scale by maximum
// likelihood, the hybrid method with one Fisher step; parameters
// (Intercept), [a=Low], [a=2], [a=High], x.
QVR::QVRSettings NormalSettings();
std::vector<QVRRegrParameter> NormalParameters();

// Poisson counts on a (three levels, the last aliased with the intercept)
// and x, 60 records in the record layout y, a, x. R's glm on the same data:
// with a = 3 as reference, (Intercept) 1.071611953246283, [a=1]
// −0.794611084695411, [a=2] −0.366411798464899, x 0.701682206618074
// (standard errors 0.130613917220487, 0.226288807214002, 0.195291629796141,
// 0.153099803172318); deviance 5.123561 on 56 df, Pearson 4.393913,
// log-likelihood −80.207019784476, AIC 168.414, BIC 176.7914; null
// deviance minus deviance 37.298879915539 on 3 df; Type III Wald
// chi-squares a 12.81106 (2 df), x 21.00543 (tools: car::Anova).
std::vector<MCCommon::Record> PoissonRecords();
// NormalSettings with the Poisson distribution, log link, scale fixed at 1,
// iterations reported every `historyFreq`, and the omnibus test.
QVR::QVRSettings PoissonSettings(int historyFreq);

// A fit of the component with an iteration-history listener attached as the
// driver attaches it, and the number of rows the host counter last saw.
struct Fit {
  QVR::QVRSettings fSettings;
  KVLIterationData fHistory;
  int32_t fNCounterCalls = 0;
  MCCommon::MemoryRecordIter fRecords;
  std::unique_ptr<IQVRAlgorithm> fpComponent;

  Fit(QVR::QVRSettings settings, std::vector<MCCommon::Record> records);
  const QVROptimizer& Optimizer() const { return *fpComponent->GetOptimizer(); }
  const QVROutputStats& Stats() const;
  std::vector<int32_t> Iterations() const;
};

// A specification record with the given PRINT keywords on.
std::unique_ptr<KVLValidSpecs> Specs(std::initializer_list<KVLPrintOption> print);

// A rendered table, read from its JSON form.
class JTable {
 public:
  using Path = std::vector<std::string>;
  explicit JTable(nlohmann::json json) : fJson(std::move(json)) {}

  const nlohmann::json& Json() const { return fJson; }
  std::string Id() const { return fJson.at("id"); }
  std::string Title() const { return fJson.at("title"); }
  std::vector<Path> Columns() const;
  std::vector<Path> Rows() const;
  std::vector<std::string> Footnotes() const { return fJson.at("footnotes"); }

  // The cell at a row (label path) and column (label path); a failure and
  // null when either is missing. A number, a string or null (missing).
  nlohmann::json Cell(const Path& row, const Path& column) const;
  // The row's cells in column order.
  nlohmann::json RowCells(const Path& row) const;
  // Footnote texts on the title, on a column's labels, on a row's labels
  // and on a cell.
  std::vector<std::string> TitleNotes() const;
  std::vector<std::string> ColumnNotes(const Path& column) const;
  std::vector<std::string> RowNotes(const Path& row) const;
  std::vector<std::string> CellNotes(const Path& row, const Path& column) const;

 private:
  int RowIndex(const Path& row) const;
  int ColumnIndex(const Path& column) const;
  std::vector<std::string> Texts(const nlohmann::json& numbers) const;

  nlohmann::json fJson;
};

// An output document with one procedure.
struct Output {
  CollectingMessageSink fMessages;
  OutputDocument fDocument;
  BpProcedure fProcedure;

  // Texts read as their keys without a catalogue.
  explicit Output(const ITextCatalogue* catalogue = nullptr)
      : fDocument(catalogue), fProcedure("Generalized Linear Models", fDocument, fMessages) {}

  std::vector<JTable> Tables() const;
  std::vector<std::string> TableIds() const;
  // The only table with this identifier (a failure otherwise).
  JTable Table(std::string_view id) const;
  std::vector<std::string> Warnings() const;
};

// A context over caller-owned pieces.
inline KVLTableContext Context(const KVLValidSpecs& specs, const QVR::QVRSettings& settings,
                               const KVLColumnLabels& labels, const std::vector<QVRRegrParameter>& parameters) {
  return KVLTableContext{specs, settings, labels, parameters};
}

} // namespace tabletest
