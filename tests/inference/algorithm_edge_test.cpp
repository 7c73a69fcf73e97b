// The component's contract at its edges: no records, invalid settings, the
// slots that need a built model, warnings and the component status, the
// ordinal response with an empty category, a fit with every record invalid
// for the link, the omnibus test against a better null model, the effect
// information and the factory.
#include <gtest/gtest.h>

#include <sstream>

#include "component/QVRFitResult.h"
#include "host/math/MCComponentDisplay.h"
#include "inference/QVRInference.h"
#include "inference_test_util.h"

namespace {

using namespace inference_test;
using QVR::ErrorCode;
using QVR::QVRStatus;

struct Data {
  CsvData fCsv;
  QVR::QVRSettings fSettings;
  explicit Data(const std::string& name) {
    const nlohmann::json fixture = ReadFixture(name);
    fCsv = ReadCsv(ReferencePath(fixture["data"]));
    fSettings = FixtureSettings(fixture["model"], fCsv);
  }
};

TEST(QVRAlgorithm, NoRecordsChangeNothing) {
  Data data("poisson_log_warpbreaks");
  QVRAlgorithm algorithm(&data.fSettings);
  MCCommon::MemoryRecordIter empty;
  QVRStatus status;
  EXPECT_TRUE(algorithm.ReadData(status, &empty).HasCode(ErrorCode::NoValidRecords));
  EXPECT_TRUE(status.IsError());
  EXPECT_TRUE(algorithm.GetStatus(status).HasCode(ErrorCode::NoValidRecords));
  EXPECT_FALSE(algorithm.IsDataRead());
  EXPECT_TRUE(algorithm.Build(status, &empty).HasCode(ErrorCode::NoValidRecords));
  EXPECT_EQ(algorithm.GetOptimizer(), nullptr);

  // After a good build: data, parameters and fitted objects stay.
  MCCommon::MemoryRecordIter records(data.fCsv.fvRecords);
  algorithm.ReadData(status, &records);
  records.NewPass();
  ASSERT_TRUE(algorithm.Build(status, &records).IsOK());
  const QVROptimizer* optimizer = algorithm.GetOptimizer();
  const size_t nParameters = algorithm.GetRegrParameters().size();
  EXPECT_TRUE(algorithm.ReadData(status, &empty).HasCode(ErrorCode::NoValidRecords));
  EXPECT_TRUE(algorithm.Build(status, &empty).HasCode(ErrorCode::NoValidRecords));
  EXPECT_TRUE(algorithm.GetStatus(status).HasCode(ErrorCode::NoValidRecords));
  EXPECT_TRUE(algorithm.IsDataRead());
  EXPECT_EQ(algorithm.GetRegrParameters().size(), nParameters);
  EXPECT_EQ(algorithm.GetOptimizer(), optimizer);
  EXPECT_NE(algorithm.GetInference(), nullptr);
  EXPECT_FALSE(algorithm.IsModelBuilt());  // the status is an error now
}

TEST(QVRAlgorithm, InvalidSettings) {
  QVR::QVRSettings settings;  // no response: not valid
  QVRAlgorithm algorithm(&settings);
  QVRStatus status;
  EXPECT_TRUE(algorithm.GetStatus(status).HasCode(ErrorCode::InvalidSettings));
  EXPECT_TRUE(status.IsError());
  EXPECT_EQ(algorithm.GetVersion(), "QVRM Component Ver. 1.0");
  MCCommon::MemoryRecordIter records({MCCommon::Record{1.0, 2.0}});
  EXPECT_TRUE(algorithm.ReadData(status, &records).HasCode(ErrorCode::InvalidSettings));
  EXPECT_FALSE(algorithm.IsDataRead());
}

TEST(QVRAlgorithm, SlotsThatNeedABuiltModel) {
  Data data("poisson_log_warpbreaks");
  std::unique_ptr<IQVRAlgorithm> algorithm = std::make_unique<QVRAlgorithm>(&data.fSettings);
  MCCommon::MemoryRecordIter records(data.fCsv.fvRecords);
  QVRStatus status;
  const QVROutputStats earlier;
  const QVROutputStats* out = &earlier;
  EXPECT_TRUE(algorithm->GetOutputStats(status, &out).HasCode(ErrorCode::ModelNotBuilt));
  EXPECT_EQ(out, nullptr);
  MCCommon::Record record;
  EXPECT_TRUE(algorithm->Score(status, record, nullptr, nullptr).HasCode(ErrorCode::ModelNotBuilt));
  std::ostringstream pmml;
  EXPECT_TRUE(algorithm->ExportPMML(status, nullptr, pmml, true).HasCode(ErrorCode::ModelNotBuilt));
  EXPECT_EQ(algorithm->GetEmmeans(0), nullptr);
  EXPECT_EQ(algorithm->GetFitResult(), nullptr);
  // Asking changes nothing: the component's own status is still the fresh one.
  EXPECT_TRUE(algorithm->GetStatus(status).IsOK());
  EXPECT_EQ(algorithm->GetGEEResults(), nullptr);

  algorithm->ReadData(status, &records);
  records.NewPass();
  ASSERT_TRUE(algorithm->Build(status, &records).IsOK());
  ASSERT_TRUE(algorithm->GetOutputStats(status, &out).IsOK());
  EXPECT_NE(out, nullptr);
  // No statistic asked for yet.
  EXPECT_TRUE(algorithm->Score(status, record, nullptr, nullptr).HasCode(ErrorCode::NoScoreSettings));
  EXPECT_TRUE(algorithm->GetStatus(status).IsOK());  // Score does not store it
  // No request, no result; asking leaves no warning behind.
  EXPECT_EQ(algorithm->GetEmmeans(1), nullptr);
  EXPECT_TRUE(algorithm->GetEmmeansWarnings().empty());
  // A built model without the front end's metadata writes nothing, and the
  // failed export leaves the fit as it was.
  EXPECT_TRUE(algorithm->ExportPMML(status, nullptr, pmml, true).HasCode(ErrorCode::InvalidSettings));
  EXPECT_TRUE(algorithm->GetStatus(status).IsOK());
  EXPECT_TRUE(algorithm->IsModelBuilt());
  EXPECT_TRUE(pmml.str().empty());
}

TEST(QVRAlgorithm, TheFitResultHoldsWhatTheTablesRead) {
  Data data("poisson_log_warpbreaks");
  BuiltModel built(data.fSettings, data.fCsv.fvRecords);
  ASSERT_TRUE(built.fBuildStatus.IsOK());
  const QVRFitResult* result = built.fpAlgorithm->GetFitResult();
  ASSERT_NE(result, nullptr);
  QVRStatus status;
  const QVROutputStats* out = nullptr;
  ASSERT_TRUE(built.fpAlgorithm->GetOutputStats(status, &out).IsOK());
  EXPECT_EQ(result->GetStats(), out);
  EXPECT_EQ(result->GetStopping(), QVR::QVRStoppingCriterion::Converged);
  EXPECT_EQ(result->GetValidity(), QVRFitValidity::Valid);
  ASSERT_NE(result->GetGeneralEstimableFunction(), nullptr);
  EXPECT_EQ(result->GetGeneralEstimableFunction(), &built.Algorithm().GetInference()->GetGEFMatrix());
  EXPECT_EQ(result->GetEmmeans(0), nullptr);  // none asked for
  // A new build replaces the result.
  built.fIterator.NewPass();
  built.fpAlgorithm->Build(status, &built.fIterator);
  ASSERT_NE(built.fpAlgorithm->GetFitResult(), nullptr);
  EXPECT_EQ(built.fpAlgorithm->GetFitResult()->GetStopping(), QVR::QVRStoppingCriterion::Converged);
}

TEST(QVRAlgorithm, LastWarningBecomesTheStatus) {
  Data data("poisson_log_warpbreaks");
  data.fSettings.SetMaxIter(1);  // stops with LoopIterLargeMaxIter
  BuiltModel built(data.fSettings, data.fCsv.fvRecords);
  const QVR::QVRWarningList& warnings = built.fpAlgorithm->GetModelWarnings();
  ASSERT_FALSE(warnings.empty());
  EXPECT_TRUE(built.fBuildStatus.IsWarning());
  EXPECT_EQ(built.fBuildStatus, warnings.back());
  EXPECT_TRUE(std::any_of(warnings.begin(), warnings.end(),
                          [](const QVRStatus& w) { return w.HasCode(ErrorCode::LoopIterLargeMaxIter); }));
  EXPECT_TRUE(built.fpAlgorithm->IsModelBuilt());
  // A second build on the same records gives the same list, not a longer one.
  const QVR::QVRWarningList first = warnings;
  built.fIterator.NewPass();
  QVRStatus status;
  built.fpAlgorithm->Build(status, &built.fIterator);
  EXPECT_EQ(built.fpAlgorithm->GetModelWarnings(), first);
  // Reading the statistics reports success and keeps the fit's own status
  // (its last warning) and its warnings.
  const QVROutputStats* out = nullptr;
  EXPECT_TRUE(built.fpAlgorithm->GetOutputStats(status, &out).IsOK());
  EXPECT_EQ(built.fpAlgorithm->GetStatus(status), first.back());
  EXPECT_EQ(built.fpAlgorithm->GetModelWarnings(), first);
}

TEST(QVRAlgorithm, OrdinalResponseWithAnEmptyCategory) {
  Data data("ordinal_logit_housing");
  // Category 2 moves to code 3 of four: codes 0, 1, 3 have cases, 2 none.
  for (MCCommon::Record& record : data.fCsv.fvRecords)
    if (record[0] == 2.0) record[0] = 3.0;
  data.fSettings.SetNDepCats(4);
  BuiltModel built(data.fSettings, data.fCsv.fvRecords);
  ASSERT_FALSE(built.fBuildStatus.IsError()) << built.fBuildStatus.GetCode();
  EXPECT_EQ(built.fpAlgorithm->GetResponseCategories(), (std::vector<int32_t>{0, 1, 3}));
  const std::vector<QVRRegrParameter>& parameters = built.fpAlgorithm->GetRegrParameters();
  ASSERT_GE(parameters.size(), 2u);
  EXPECT_EQ(parameters[0].fTargetCategory, 0);
  EXPECT_EQ(parameters[1].fTargetCategory, 1);
  EXPECT_FALSE(parameters[2].IsThreshold());
  // The fit is the same model as with codes 0, 1, 2: same deviance.
  const QVROutputStats* out = built.Outputs();
  ASSERT_NE(out, nullptr);
  EXPECT_TRUE(Near(out->fDeviance, ReadFixture("ordinal_logit_housing")["fit"]["deviance"].get<double>(), 1e-6));
}

TEST(QVRAlgorithm, EveryRecordInvalidForTheLinkIsAnError) {
  // A normal response with the log link and only negative values: no record
  // has a mean the link can take.
  QVR::QVRSettings settings;
  settings.SetDependent(0);
  settings.AddCovariate(1);
  QVR::QVRModelEffect x;
  x.AddCovariate(1);
  settings.AddModelEffect(x);
  settings.SetIntercept(true);
  settings.SetDistribution(QVR::DistributionType::Normal);
  settings.SetLink(QVR::LinkType::Log);
  SetEstimation(settings);
  std::vector<MCCommon::Record> records;
  for (int i = 0; i < 10; ++i) records.push_back(MCCommon::Record{-1.0 - i, 0.1 * i});
  BuiltModel built(settings, records);
  EXPECT_TRUE(built.fBuildStatus.IsError());
  EXPECT_TRUE(built.fBuildStatus.HasCode(ErrorCode::AllInvalidRecordsForLinkFunction));
  EXPECT_FALSE(built.fpAlgorithm->IsModelBuilt());
  EXPECT_EQ(built.Algorithm().GetInference(), nullptr);
  // The result says so too, and has no statistics.
  const QVRFitResult* result = built.fpAlgorithm->GetFitResult();
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(result->GetValidity(), QVRFitValidity::AllCasesInvalid);
  EXPECT_EQ(result->GetStats(), nullptr);
}

TEST(QVRAlgorithm, OmnibusAgainstABetterNullModel) {
  // No iterations from poor initial values for every parameter but the
  // intercept: the null model, started at the same intercept, fits better.
  Data data("poisson_log_warpbreaks");
  data.fSettings.SetMaxIter(0);
  std::vector<double> init(12, 0.8);
  init[0] = 3.3;
  data.fSettings.SetInitParams(init);
  BuiltModel built(data.fSettings, data.fCsv.fvRecords);
  ASSERT_FALSE(built.fBuildStatus.IsError()) << built.fBuildStatus.GetCode();
  const QVR::QVRWarningList& warnings = built.fpAlgorithm->GetModelWarnings();
  EXPECT_TRUE(std::any_of(warnings.begin(), warnings.end(),
                          [](const QVRStatus& w) { return w.HasCode(ErrorCode::OmnibusStatNegative); }));
  const QVROutputStats* out = built.Outputs();
  ASSERT_NE(out, nullptr);
  EXPECT_TRUE(MCMV::IsMissing(out->fOmnibusDist));
  EXPECT_TRUE(MCMV::IsMissing(out->fOmnibusDF));
  EXPECT_TRUE(MCMV::IsMissing(out->fOmnibusSig));
}

TEST(QVRAlgorithm, OmnibusAtThePearsonScale) {
  // Poisson with the Pearson scale φ = X²/df: both log-likelihoods (kernel
  // and constant) carry 1/φ, so the statistic is R's likelihood-ratio
  // chi-square divided by φ.
  const nlohmann::json fixture = ReadFixture("poisson_log_warpbreaks");
  Data data("poisson_log_warpbreaks");
  data.fSettings.SetScaleType(QVR::ScaleType::Pearson);
  BuiltModel built(data.fSettings, data.fCsv.fvRecords);
  ASSERT_FALSE(built.fBuildStatus.IsError()) << built.fBuildStatus.GetCode();
  const QVROutputStats* out = built.Outputs();
  ASSERT_NE(out, nullptr);
  const double phi = fixture["fit"]["pearson_per_df"].get<double>();
  EXPECT_TRUE(Near(out->fParamStats.back().fEstimate, phi, 1e-6));
  EXPECT_TRUE(Near(out->fOmnibusDist, fixture["omnibus"]["chisq"].get<double>() / phi, 1e-6));
  EXPECT_EQ(out->fOmnibusDF, 5.0);
  EXPECT_TRUE(Near(out->fLogLikehoodScaleFixed, fixture["fit"]["log_likelihood"].get<double>() / phi, 1e-8));
  // The scale is not estimated by maximum likelihood: no interval of its own.
  EXPECT_EQ(out->fParamStats.back().fStdError, 0.0);
  EXPECT_EQ(out->fParamStats.back().fLower, out->fParamStats.back().fEstimate);
}

TEST(QVRAlgorithm, OmnibusWithoutIntercept) {
  // Without an intercept the null model has no parameter: μ = exp(0) = 1 for
  // every record, ℓ₀ = Σ(−1 − log y!). wool + tension without intercept
  // spans the same model as with one (4 non-redundant parameters).
  const nlohmann::json fixture = ReadFixture("poisson_log_warpbreaks");
  Data data("poisson_log_warpbreaks");
  QVR::QVRSettings settings = data.fSettings;
  QVR::QVRSettings mainEffects;
  mainEffects.SetDependent(settings.GetDepIndex());
  for (int32_t i = 0; i < settings.GetNFactors(); ++i)
    mainEffects.AddFactor(settings.GetFactors()[i], settings.GetFactorSizes()[i]);
  for (int32_t e = 0; e < 2; ++e) mainEffects.AddModelEffect(settings.GetModelEffects()[e]);
  mainEffects.SetIntercept(false);
  mainEffects.SetDistribution(QVR::DistributionType::Poisson);
  mainEffects.SetLink(QVR::LinkType::Log);
  mainEffects.SetScaleType(QVR::ScaleType::Fixed);
  SetEstimation(mainEffects);
  mainEffects.SetOmnibusTest(true);
  BuiltModel built(mainEffects, data.fCsv.fvRecords);
  ASSERT_FALSE(built.fBuildStatus.IsError()) << built.fBuildStatus.GetCode();
  const QVROutputStats* out = built.Outputs();
  ASSERT_NE(out, nullptr);
  double l0 = 0.0;
  const int32_t y = settings.GetDepIndex();
  for (const MCCommon::Record& record : data.fCsv.fvRecords) l0 += -1.0 - std::lgamma(record[y] + 1.0);
  EXPECT_TRUE(Near(out->fOmnibusDist, 2.0 * (out->fLogLikehood - l0), 1e-8));
  EXPECT_EQ(out->fOmnibusDF, 4.0);
}

TEST(QVRAlgorithm, OmnibusNullModelAtTheMeanResponse) {
  // The intercept-only Poisson model's maximum is μ = ȳ for every record:
  // ℓ₀ = Σ (y log ȳ − ȳ − log y!), which the null fit (started there) must
  // reproduce to rounding.
  Data data("poisson_log_warpbreaks");
  data.fSettings.SetScaleType(QVR::ScaleType::Fixed);
  BuiltModel built(data.fSettings, data.fCsv.fvRecords);
  ASSERT_FALSE(built.fBuildStatus.IsError()) << built.fBuildStatus.GetCode();
  const QVROutputStats* out = built.Outputs();
  ASSERT_NE(out, nullptr);
  const int32_t y = data.fSettings.GetDepIndex();
  double sum = 0.0;
  for (const MCCommon::Record& record : data.fCsv.fvRecords) sum += record[y];
  const double mean = sum / static_cast<double>(data.fCsv.fvRecords.size());
  double l0 = 0.0;
  for (const MCCommon::Record& record : data.fCsv.fvRecords)
    l0 += record[y] * std::log(mean) - mean - std::lgamma(record[y] + 1.0);
  EXPECT_TRUE(Near(out->fOmnibusDist, 2.0 * (out->fLogLikehood - l0), 1e-10));
}

TEST(QVRAlgorithm, EffectInformationAndParameters) {
  Data data("poisson_log_warpbreaks");
  BuiltModel built(data.fSettings, data.fCsv.fvRecords);
  const std::vector<QVREffectInfo>& info = built.fpAlgorithm->GetEffectInfo();
  ASSERT_EQ(info.size(), 3u);
  EXPECT_EQ(info[2].fEffectIndex, 2);
  EXPECT_EQ(info[2].fFirstParameter, 6);
  EXPECT_EQ(info[2].fNValues, 6);
  const std::vector<std::vector<int32_t>> cells = {{0, 0}, {0, 1}, {0, 2}, {1, 0}, {1, 1}, {1, 2}};
  EXPECT_EQ(info[2].fvCombinations, cells);
  const std::vector<QVRRegrParameter>& parameters = built.fpAlgorithm->GetRegrParameters();
  ASSERT_EQ(parameters.size(), 12u);
  EXPECT_TRUE(parameters[0].IsIntercept());
  EXPECT_EQ(parameters[7].fEffectIndex, 2);
  EXPECT_EQ(parameters[7].fvCategories, (std::vector<int32_t>{0, 1}));
  EXPECT_TRUE(built.fpAlgorithm->GetResponseCategories().empty());
  EXPECT_NE(built.fpAlgorithm->GetDataStats().fpDataStats, nullptr);

  std::ostringstream text;
  const MCComponentDisplay::DisplayContext display(&text);
  built.fpAlgorithm->Display(display);
  EXPECT_NE(text.str().find("QVRAlgorithm display start"), std::string::npos);
  EXPECT_NE(text.str().find("QVRAlgorithm display end"), std::string::npos);
}

TEST(QVRAlgorithm, SkippedPostEstimationStillReportsTheFit) {
  Data data("gamma_log_cats");
  QVRAlgorithm algorithm(&data.fSettings);
  algorithm.SetSkipPostEstimation(true);
  algorithm.DisableProgress();
  MCCommon::MemoryRecordIter records(data.fCsv.fvRecords);
  QVRStatus status;
  ASSERT_TRUE(algorithm.Build(status, &records).IsOK());  // reads the data itself
  EXPECT_EQ(algorithm.GetInference(), nullptr);
  // The fit is there (the repeated-measures component starts from it); the
  // statistics of the tables are not made.
  EXPECT_TRUE(algorithm.IsModelBuilt());
  EXPECT_TRUE(Near(algorithm.GetFittedOptimizer()->GetDeviance(),
                   ReadFixture("gamma_log_cats")["fit"]["deviance"].get<double>(), 1e-6));
  ASSERT_NE(algorithm.GetFitResult(), nullptr);
  EXPECT_EQ(algorithm.GetFitResult()->GetStats(), nullptr);
  const QVROutputStats* out = nullptr;
  EXPECT_TRUE(algorithm.GetOutputStats(status, &out).HasCode(ErrorCode::ModelNotBuilt));
  EXPECT_EQ(out, nullptr);
  algorithm.SetOption(7);
  EXPECT_EQ(algorithm.GetOption(), 7);
}

} // namespace
