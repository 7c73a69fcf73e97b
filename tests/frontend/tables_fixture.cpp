/*
 * Shared builders for the table tests. They provide one static variable dictionary with value
 * labels, a decoder from category codes to values, column labels, and parameter and settings
 * builders for a normal model with factor a and covariate x. They also provide a Poisson data set
 * and a Fit class that reads and builds a model. JTable and Output read tables back from the JSON
 * rendering of the procedure document, find rows and columns by label path, and turn footnote
 * indices into texts. A failed lookup records a gtest failure and returns an empty or null value,
 * so the test keeps running.
 */
#include "tables_fixture.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/optimizer/QVROptimizer.h"
#include "host/procedure/output/RenderJson.h"
#include "component/QVRAlgorithmFactory.h"
#include "inference/QVROutputStats.h"

namespace tabletest {
namespace {

std::unique_ptr<VEXA_DataSource> MakeDictionary() {
  auto d = std::make_unique<VEXA_DataSource>();
  // Each name becomes a numeric variable in this order. The constants kY and kA passed to
  // GetVariable select among them.
  for (const char* name : {"y", "a", "x", "b", "ev", "nt", "off", "sw", "w"}) {
    d->MakeVariable(name, VEXA_VarType::Numeric);
  }
  VEXA_ValueLabelMap yLabels;
  yLabels.AddPair(OBS::Numeric(0), "No");
  yLabels.AddPair(OBS::Numeric(1), "Yes");
  d->GetVariable(kY)->SetValueLabels(yLabels);
  VEXA_ValueLabelMap aLabels;
  aLabels.AddPair(OBS::Numeric(1), "Low");
  // Only the a values 1 and 3 are labelled, so the value 2 shows as "[a=2]" in the tables.
  aLabels.AddPair(OBS::Numeric(3), "High");
  d->GetVariable(kA)->SetValueLabels(aLabels);
  return d;
}

} // namespace

const VEXA_DataSource& Dictionary() {
  // The dictionary is built once, on first use, and every test shares it.
  static const std::unique_ptr<VEXA_DataSource> dictionary = MakeDictionary();
  return *dictionary;
}

// Maps a category code to its value for y, a or b. For example, Decode(kA, 2) gives 3, which is
// labelled "High".
OBS Decode(int column, int code) {
  const std::vector<double>* values = nullptr;
  static const std::vector<double> y{0, 1, 2}, a{1, 2, 3}, b{10, 20};
  if (column == kY) values = &y;
  if (column == kA) values = &a;
  if (column == kB) values = &b;
  // Any other column, or a code outside the list, gives a default OBS instead of indexing out of
  // range.
  if (values == nullptr || code < 0 || code >= static_cast<int>(values->size())) return OBS();
  return OBS::Numeric((*values)[static_cast<size_t>(code)]);
}

KVLColumnLabels Labels() {
  std::vector<int> columns;
  // Labels cover every column from 0 to kNColumns - 1.
  for (int c = 0; c < kNColumns; ++c) columns.push_back(c);
  return KVLColumnLabels(Dictionary(), columns, Decode);
}

// A default parameter has no effect, target category or covariates set.
QVRRegrParameter Intercept() { return QVRRegrParameter{}; }

QVRRegrParameter Threshold(int target) {
  QVRRegrParameter p;
  p.fTargetCategory = target;
  return p;
}

QVRRegrParameter FactorLevel(int effect, std::vector<int> factors, std::vector<int> codes) {
  QVRRegrParameter p;
  p.fEffectIndex = effect;
  p.fvFactors = std::move(factors);
  p.fvCategories = std::move(codes);
  // One nesting level of 0 per factor keeps the two vectors the same length.
  p.fvNestingLevels.assign(p.fvFactors.size(), 0);
  return p;
}

QVRRegrParameter Covariate(int effect, int column) {
  QVRRegrParameter p;
  p.fEffectIndex = effect;
  p.fvCovariates = {column};
  p.fvCovariateMultiplicities = {1};
  return p;
}

QVR::QVRModelEffect FactorEffect(int column) {
  QVR::QVRModelEffect e;
  e.AddFactor(column);
  return e;
}

QVR::QVRModelEffect CovariateEffect(int column) {
  QVR::QVRModelEffect e;
  e.AddCovariate(column);
  return e;
}

QVR::QVRSettings NormalSettings() {
  QVR::QVRSettings s;
  s.SetDependent(kY);
  s.AddFactor(kA, 3);
  s.AddCovariate(kX);
  s.AddModelEffect(FactorEffect(kA));
  s.AddModelEffect(CovariateEffect(kX));
  s.SetIntercept(true);
  s.SetDistribution(QVR::DistributionType::Normal);
  s.SetLink(QVR::LinkType::Identity);
  s.SetScaleType(QVR::ScaleType::MLE);
  s.SetOptimMethod(QVR::OptimizationMethod::Hybrid);
  s.SetFisherIters(1);
  s.SetMaxIter(100);
  s.SetMaxStepHalving(5);
  s.SetCheckSepIter(20);
  // The level is a fraction here, while the specs take a percentage such as 90.
  s.SetCILevel(0.95);
  s.SetAnalysisType(QVR::AnalysisType::TypeIII);
  s.SetChiSquareType(QVR::ChiSquareType::Wald);
  return s;
}

std::vector<QVRRegrParameter> NormalParameters() {
  // The order is intercept, a codes 0, 1 and 2, then x. NormalStats and MatrixStats index their
  // entries in this order.
  return {Intercept(), FactorLevel(0, {kA}, {0}), FactorLevel(0, {kA}, {1}), FactorLevel(0, {kA}, {2}),
          Covariate(1, kX)};
}

std::vector<MCCommon::Record> PoissonRecords() {
  // Sixty records of (y, a, x). a cycles 0, 1, 2, and x runs evenly from -1 at i = 0 to 1 at i =
  // 59. y rounds a log-linear mean plus a sine jitter; at i = 0, mu = exp(-0.4) ≈ 0.67 and sin 0 =
  // 0, so y = floor(1.17) = 1.
  std::vector<MCCommon::Record> records;
  for (int i = 0; i < 60; ++i) {
    const int a = i % 3;
    const double x = -1.0 + 2.0 * i / 59.0;
    const double mu = std::exp(0.3 + 0.4 * a + 0.7 * x);
    records.push_back(MCCommon::Record{std::floor(mu + 0.5 + 0.4 * std::sin(5.0 * i)), double(a), x});
  }
  return records;
}

QVR::QVRSettings PoissonSettings(int historyFreq) {
  QVR::QVRSettings s = NormalSettings();
  s.SetDistribution(QVR::DistributionType::Poisson);
  s.SetLink(QVR::LinkType::Log);
  // The scale is fixed at 1, and the omnibus test is switched on for tables that need it.
  s.SetScaleType(QVR::ScaleType::Fixed);
  s.SetScaleValue(1.0);
  s.SetHistoryFreq(historyFreq);
  s.SetOmnibusTest(true);
  return s;
}

Fit::Fit(QVR::QVRSettings settings, std::vector<MCCommon::Record> records)
    : fSettings(std::move(settings)),
      fHistory([this](int32_t&, int32_t rows) { fNCounterCalls = rows; }),
      fRecords(std::move(records)) {
  // The listener is registered before the algorithm is created from these settings.
  fSettings.SetModelListener(&fHistory);
  fpComponent = CreateAlgorithm(fSettings, false);
  QVR::QVRStatus status;
  fpComponent->ReadData(status, &fRecords);
  EXPECT_FALSE(status.IsError()) << status.GetCode();
  // ReadData consumes one pass over the records, so the pass is restarted before Build reads them
  // again.
  fRecords.NewPass();
  fpComponent->Build(status, &fRecords);
  EXPECT_FALSE(status.IsError()) << status.GetCode();
}

const QVROutputStats& Fit::Stats() const {
  // If the component gives no statistics, a static empty set is returned so that callers never
  // dereference null.
  static const QVROutputStats none;
  const QVROutputStats* stats = nullptr;
  QVR::QVRStatus status;
  fpComponent->GetOutputStats(status, &stats);
  EXPECT_NE(stats, nullptr) << status.GetCode();
  return stats != nullptr ? *stats : none;
}

std::vector<int32_t> Fit::Iterations() const {
  std::vector<int32_t> its;
  // Collects the iteration number of each row the history listener received, in order.
  for (const KVLIterationRow& r : fHistory.GetRows()) its.push_back(r.iterNum);
  return its;
}

std::unique_ptr<KVLValidSpecs> Specs(std::initializer_list<KVLPrintOption> print) {
  auto specs = std::make_unique<KVLValidSpecs>();
  for (const KVLPrintOption option : print) specs->SetPrint(option, true);
  return specs;
}

// ---- JTable ----

std::vector<JTable::Path> JTable::Columns() const { return fJson.at("columns"); }

std::vector<JTable::Path> JTable::Rows() const {
  std::vector<Path> rows;
  // Each row's label path is read from its "labels" entry.
  for (const nlohmann::json& row : fJson.at("rows")) rows.push_back(row.at("labels"));
  return rows;
}

int JTable::RowIndex(const Path& row) const {
  const std::vector<Path> rows = Rows();
  for (size_t i = 0; i < rows.size(); ++i) {
    if (rows[i] == row) return static_cast<int>(i);
  }
  // A linear search over the row paths. A miss returns -1 after recording a failure, and every
  // caller checks for it.
  ADD_FAILURE() << "no row " << nlohmann::json(row).dump() << " in " << Id();
  return -1;
}

int JTable::ColumnIndex(const Path& column) const {
  const std::vector<Path> columns = Columns();
  for (size_t i = 0; i < columns.size(); ++i) {
    if (columns[i] == column) return static_cast<int>(i);
  }
  ADD_FAILURE() << "no column " << nlohmann::json(column).dump() << " in " << Id();
  return -1;
}

nlohmann::json JTable::RowCells(const Path& row) const {
  const int r = RowIndex(row);
  // A missing row gives an empty array instead of throwing.
  return r < 0 ? nlohmann::json::array() : fJson.at("rows")[static_cast<size_t>(r)].at("cells");
}

nlohmann::json JTable::Cell(const Path& row, const Path& column) const {
  const int r = RowIndex(row);
  const int c = ColumnIndex(column);
  if (r < 0 || c < 0) return nullptr;
  return fJson.at("rows")[static_cast<size_t>(r)].at("cells")[static_cast<size_t>(c)];
}

std::vector<std::string> JTable::Texts(const nlohmann::json& numbers) const {
  std::vector<std::string> texts;
  // Notes hold indices into the table's "footnotes" array; this turns each index into its text.
  for (const nlohmann::json& n : numbers) texts.push_back(fJson.at("footnotes")[n.get<size_t>()]);
  return texts;
}

std::vector<std::string> JTable::TitleNotes() const {
  // A table without a "notes" entry has no title notes.
  if (!fJson.contains("notes")) return {};
  return Texts(fJson.at("notes").at("title"));
}

std::vector<std::string> JTable::ColumnNotes(const Path& column) const {
  const int c = ColumnIndex(column);
  if (c < 0 || !fJson.contains("notes")) return {};
  std::vector<std::string> texts;
  // Each column has a list of note labels, and each label is itself a list of footnote indices;
  // the texts are flattened in order.
  for (const nlohmann::json& label : fJson.at("notes").at("columns")[static_cast<size_t>(c)]) {
    for (const std::string& t : Texts(label)) texts.push_back(t);
  }
  return texts;
}

std::vector<std::string> JTable::RowNotes(const Path& row) const {
  const int r = RowIndex(row);
  if (r < 0) return {};
  const nlohmann::json& j = fJson.at("rows")[static_cast<size_t>(r)];
  if (!j.contains("notes")) return {};
  std::vector<std::string> texts;
  // The same nesting as column notes, read from the row's own "notes" entry.
  for (const nlohmann::json& label : j.at("notes").at("labels")) {
    for (const std::string& t : Texts(label)) texts.push_back(t);
  }
  return texts;
}

std::vector<std::string> JTable::CellNotes(const Path& row, const Path& column) const {
  const int r = RowIndex(row);
  const int c = ColumnIndex(column);
  if (r < 0 || c < 0) return {};
  const nlohmann::json& j = fJson.at("rows")[static_cast<size_t>(r)];
  if (!j.contains("notes")) return {};
  // A cell's notes are a single list of footnote indices, at the cell's column position.
  return Texts(j.at("notes").at("cells")[static_cast<size_t>(c)]);
}

// ---- Output ----

std::vector<JTable> Output::Tables() const {
  // The whole document is rendered and parsed again on every call, so each query sees everything
  // added to the output so far.
  const nlohmann::json document = nlohmann::json::parse(RenderDocumentJson(fDocument));
  std::vector<JTable> tables;
  for (const nlohmann::json& item : document.at("output")) {
    if (item.at("kind") == "table") tables.emplace_back(item);
  }
  return tables;
}

std::vector<std::string> Output::TableIds() const {
  std::vector<std::string> ids;
  for (const JTable& t : Tables()) ids.push_back(t.Id());
  return ids;
}

JTable Output::Table(std::string_view id) const {
  std::vector<JTable> found;
  for (JTable& t : Tables()) {
    if (t.Id() == id) found.push_back(std::move(t));
  }
  // Exactly one table must match. A missing or duplicated id records a failure and returns an
  // empty table with the same keys, so later calls find nothing instead of throwing.
  if (found.size() != 1) {
    ADD_FAILURE() << found.size() << " tables " << id;
    return JTable(nlohmann::json{{"id", id}, {"title", ""}, {"columns", nlohmann::json::array()},
                                 {"rows", nlohmann::json::array()}, {"footnotes", nlohmann::json::array()}});
  }
  return found.front();
}

std::vector<std::string> Output::Warnings() const {
  std::vector<std::string> texts;
  for (const auto& e : fMessages.Entries()) {
    // Only warning-level messages are returned, in the order they were logged.
    if (e.fLevel == MessageLevel::Warning) texts.push_back(e.fText);
  }
  return texts;
}

} // namespace tabletest
