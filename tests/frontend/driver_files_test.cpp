// The driver's files: the SAVE variables made in the active data set (their
// names, labels, formats and which cases get values, also under split files
// and for a later command), the matrix data set of OUTFILE COVB and CORB,
// and the checks of an initial-values file, each bad file refused with its
// message before any fit.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "frontend/KORVEL.h"
#include "host/procedure/parser/CommandTokenizer.h"
#include "host/procedure/data/DataSetFile.h"
#include "host/procedure/output/FacSTDictionary.h"
#include "host/procedure/output/OutputDocument.h"
#include "host/procedure/parser/ParserMessage.h"

namespace {

// One active data set and the commands run on it, one after another.
class Session {
 public:
  explicit Session(std::string_view csv, std::vector<std::string> splits = {}) {
    auto data = ReadDataSetText(csv, "session.csv", "", "");
    EXPECT_TRUE(data.Ok()) << data.Error();
    fpData = std::move(data.Value());
    for (const std::string& name : splits) fHost.fContext.fvSplitVars.push_back(fpData->FindVarIndex(name));
    fCatalogue.SetProcedure("KORVEL");
    fHost.fpData = fpData.get();
    fHost.fTempDir = ::testing::TempDir();
  }

  struct Result {
    KVLRunOutcome fOutcome = KVLRunOutcome::Refused;
    std::vector<CollectingMessageSink::Entry> fvMessages;
    int fNEstimateTables = 0;

    int Count(MessageLevel level, std::string_view part) const {
      int n = 0;
      for (const auto& m : fvMessages) n += m.fLevel == level && m.fText.find(part) != std::string::npos ? 1 : 0;
      return n;
    }
    std::string Describe() const {
      std::string s;
      for (const auto& m : fvMessages) s += "  " + m.fText + "\n";
      return s;
    }
  };

  Result Run(std::string_view command) {
    OutputDocument document(&fCatalogue);
    CollectingMessageSink messages;
    ParserMessage lexical(messages, &fCatalogue);
    VEXA_TokenSequence tokens;
    EXPECT_TRUE(CommandTokenizer::Tokenize(command, lexical, tokens));
    fHost.fpDocument = &document;
    fHost.fpMessages = &messages;
    Result result;
    result.fOutcome = KORVEL(tokens, fHost);
    result.fvMessages = messages.Entries();
    for (const OutputItem& item : document.GetItems()) {
      if (item.fKind == OutputItemKind::Table && !item.fpTable->IsDestroyed() &&
          item.fpTable->GetId() == "ParameterEstimates")
        ++result.fNEstimateTables;
    }
    return result;
  }

  // A file the run may not replace.
  void Reserve(const std::string& path) { fHost.fvReservedFiles.push_back(path); }
  IndependentDataStore& Data() { return *fpData; }
  const VEXA_Variable& Variable(std::string_view name) {
    const int column = fpData->FindVarIndex(name);
    EXPECT_GE(column, 0) << name;
    return *fpData->GetVariable(column);
  }
  std::vector<double> Numbers(std::string_view name) {
    const std::span<const double> column = fpData->NumericColumn(fpData->FindVarIndex(name));
    return {column.begin(), column.end()};
  }

 private:
  std::unique_ptr<IndependentDataStore> fpData;
  FacSTDictionary fCatalogue;
  KVLDriverHost fHost;
};

// Two regions of counts; region b's case 3 has no x, region a's case 2 no y.
constexpr std::string_view kCounts =
    "region,y,x,s\n"
    "a,1,0.1,u\na,,0.4,v\na,1,0.3,u\na,4,0.9,v\na,3,1.2,u\na,0,0.2,v\na,5,1.5,u\na,2,0.8,v\n"
    "b,6,1.9,u\nb,3,,v\nb,1,0.5,u\nb,2,0.7,v\nb,4,1.3,u\nb,0,0.1,v\nb,3,0.6,u\nb,7,1.8,v\n";

std::string TempFile(const std::string& name) { return (std::filesystem::path(::testing::TempDir()) / name).string(); }

TEST(DriverFiles, SavedVariablesAreMadeAndFilledForTheCasesOfTheFit) {
  Session session(kCounts);
  const auto out = session.Run("KORVEL y WITH x /MODEL x DISTRIBUTION=POISSON /SAVE MEANPRED RESID(r) XBPRED COOK.");
  ASSERT_EQ(out.fOutcome, KVLRunOutcome::Completed) << out.Describe();
  EXPECT_EQ(out.Count(MessageLevel::Warning, ""), 0) << out.Describe();
  // In the order of the keyword table, with their labels and format.
  const int first = session.Data().FindVarIndex("XBPredicted");
  ASSERT_EQ(first, 4);
  EXPECT_EQ(session.Data().FindVarIndex("MeanPredicted"), 5);
  EXPECT_EQ(session.Data().FindVarIndex("r"), 6);
  EXPECT_EQ(session.Data().FindVarIndex("CooksDistance"), 7);
  EXPECT_EQ(session.Variable("MeanPredicted").GetLabel(), "Predicted Value of Mean of Response");
  EXPECT_EQ(session.Variable("CooksDistance").GetLabel(), "Cook's Distance");
  EXPECT_EQ(session.Variable("r").GetFormat(), (VEXA_Format{VEXA_FormatType::F, 12, 6}));

  const std::vector<double> y = session.Numbers("y");
  const std::vector<double> xb = session.Numbers("XBPredicted");
  const std::vector<double> mean = session.Numbers("MeanPredicted");
  const std::vector<double> r = session.Numbers("r");
  for (std::size_t i = 0; i < y.size(); ++i) {
    SCOPED_TRACE(i);
    if (i == 1 || i == 9) {  // left out of the fit
      EXPECT_TRUE(MCMV::IsMissing(mean[i]));
      EXPECT_TRUE(MCMV::IsMissing(r[i]));
      continue;
    }
    EXPECT_DOUBLE_EQ(mean[i], std::exp(xb[i]));
    EXPECT_DOUBLE_EQ(r[i], y[i] - mean[i]);
  }

  // A later command reads the new variables like any other.
  const auto later = session.Run("KORVEL r WITH XBPredicted /MODEL XBPredicted.");
  EXPECT_EQ(later.fOutcome, KVLRunOutcome::Completed) << later.Describe();
  EXPECT_EQ(later.fNEstimateTables, 1);
}

TEST(DriverFiles, SavedValuesUnderSplitFiles) {
  // Region a has only one value of the binomial dependent: it is not fitted
  // and its cases keep missing values; region b's cases are scored.
  Session session("region,y,x\na,1,0.1\na,1,0.4\na,1,0.3\nb,0,0.1\nb,1,0.4\nb,0,0.3\nb,1,0.9\nb,1,0.6\n",
                  {"region"});
  const auto out = session.Run("KORVEL y (REFERENCE=FIRST) WITH x /MODEL x DISTRIBUTION=BINOMIAL /SAVE PREDVAL MEANPRED.");
  EXPECT_EQ(out.fOutcome, KVLRunOutcome::Completed) << out.Describe();
  EXPECT_EQ(out.Count(MessageLevel::Warning, "region = a"), 1) << out.Describe();
  const std::vector<double> mean = session.Numbers("MeanPredicted");
  const std::vector<double> predicted = session.Numbers("PredictedValue");
  for (std::size_t i = 0; i < 3; ++i) EXPECT_TRUE(MCMV::IsMissing(mean[i]) && MCMV::IsMissing(predicted[i])) << i;
  for (std::size_t i = 3; i < 8; ++i) {
    ASSERT_FALSE(MCMV::IsMissing(mean[i])) << i;
    EXPECT_EQ(predicted[i], mean[i] >= 0.5 ? 1.0 : 0.0) << i;
  }
}

TEST(DriverFiles, PredictedCategoryIsAValueOfTheDependent) {
  Session session(
      "y,x\nlow,0.1\nhigh,0.9\nlow,0.3\nhigh,1.4\nlow,0.2\nhigh,0.5\nlow,0.8\nhigh,1.1\nmid,0.6\nmid,0.7\nmid,0.4\n");
  const auto binary = session.Run("KORVEL y (REFERENCE=FIRST) WITH x /MODEL x DISTRIBUTION=BINOMIAL /SAVE PREDVAL.");
  // Three values: the binomial model refuses them; the ordinal one takes them.
  EXPECT_EQ(binary.fOutcome, KVLRunOutcome::Failed);
  const auto ordinal = session.Run(
      "KORVEL y WITH x /MODEL x DISTRIBUTION=MULTINOMIAL /SAVE PREDVAL(category) MEANPRED(cp:1) XBPRED.");
  ASSERT_EQ(ordinal.fOutcome, KVLRunOutcome::Completed) << ordinal.Describe();
  const VEXA_Variable& category = session.Variable("category");
  ASSERT_FALSE(category.IsNumeric());
  EXPECT_EQ(category.GetStringWidth(), session.Variable("y").GetStringWidth());
  const int column = session.Data().FindVarIndex("category");
  for (long long i = 0; i < session.Data().CaseCount(); ++i) {
    const std::string_view value = session.Data().GetStringValue(i, column);
    EXPECT_TRUE(value == "high" || value == "low" || value == "mid") << value;
  }
  // Groups: one variable per threshold (two here, cut to one by the group
  // size of MEANPRED), labelled with the category of the threshold.
  EXPECT_GE(session.Data().FindVarIndex("cp_1"), 0);
  EXPECT_LT(session.Data().FindVarIndex("cp_2"), 0);
  EXPECT_EQ(session.Variable("cp_1").GetLabel(), "Cumulative Predicted Probability for Category high");
  EXPECT_EQ(session.Variable("XBPredicted_2").GetLabel(), "Predicted Value of Linear Predictor low");
  EXPECT_LT(session.Data().FindVarIndex("XBPredicted_3"), 0);
}

// The matrix data set written by the command, read back.
std::unique_ptr<IndependentDataStore> ReadMatrix(const std::string& path) {
  auto read = ReadDataSetFile(path, DictionaryPathBeside(path));
  EXPECT_TRUE(read.Ok()) << read.Error();
  return read.Ok() ? std::move(read.Value()) : nullptr;
}

TEST(DriverFiles, CovarianceMatrixDataSet) {
  const std::string path = TempFile("driver_covb.csv");
  Session session(kCounts, {"region"});
  const auto out = session.Run("KORVEL y BY s WITH x /MODEL s x DISTRIBUTION=POISSON /OUTFILE COVB='" + path + "'.");
  ASSERT_EQ(out.fOutcome, KVLRunOutcome::Completed) << out.Describe();
  const auto matrix = ReadMatrix(path);
  ASSERT_NE(matrix, nullptr);
  // region, RowType_, VarName_, P1 (intercept), P2 [s=u], P3 [s=v] (redundant), P4 x, P5 scale.
  const std::vector<std::string> names{"region", "RowType_", "VarName_", "P1", "P2", "P3", "P4", "P5"};
  ASSERT_EQ(matrix->ColumnCount(), static_cast<int>(names.size()));
  for (int c = 0; c < matrix->ColumnCount(); ++c) EXPECT_EQ(matrix->GetVariable(c)->GetName().str(), names[c]);
  EXPECT_EQ(matrix->GetVariable(3)->GetLabel(), "(Intercept)");
  EXPECT_EQ(matrix->GetVariable(4)->GetLabel(), "[s=u]");
  EXPECT_EQ(matrix->GetVariable(6)->GetLabel(), "x");
  EXPECT_EQ(matrix->GetVariable(7)->GetLabel(), "Scale Parameter");
  EXPECT_EQ(matrix->GetLabel(), "Covariances of Parameter Estimates (Dependent Variable = y)");
  const std::string* covLabel = matrix->GetVariable(1)->GetValueLabels().GetLabel(OBS::String("COV"));
  ASSERT_NE(covLabel, nullptr);
  EXPECT_EQ(*covLabel, "Covariances");
  // Per region: three matrix rows (the redundant [s=v] has none), EST, SE, DF, SIG.
  const std::vector<std::string> types{"COV", "COV", "COV", "EST", "SE", "DF", "SIG"};
  ASSERT_EQ(matrix->CaseCount(), 14);
  for (long long row = 0; row < 14; ++row) {
    EXPECT_EQ(matrix->GetStringValue(row, 0), row < 7 ? "a" : "b");
    EXPECT_EQ(matrix->GetStringValue(row, 1), types[static_cast<std::size_t>(row % 7)]);
  }
  EXPECT_EQ(matrix->GetStringValue(1, 2), "P2");
  EXPECT_EQ(matrix->GetStringValue(2, 2), "P4");
  for (long long row : {0, 1, 2}) EXPECT_TRUE(MCMV::IsMissing(matrix->GetNumericValue(row, 5)));  // P3
  // The standard errors are the roots of the variances; the scale's is 0 (fixed).
  for (int j = 0; j < 3; ++j) {
    const int column = j == 2 ? 6 : 3 + j;
    const double variance = matrix->GetNumericValue(j, column);
    EXPECT_DOUBLE_EQ(matrix->GetNumericValue(4, column), std::sqrt(variance));
    EXPECT_DOUBLE_EQ(matrix->GetNumericValue(0, 3 + (j == 2 ? 3 : j)), matrix->GetNumericValue(j, 3));
  }
  EXPECT_EQ(matrix->GetNumericValue(3, 7), 1.0);
  EXPECT_EQ(matrix->GetNumericValue(3, 5), 0.0);  // the redundant estimate
  EXPECT_TRUE(MCMV::IsMissing(matrix->GetNumericValue(5, 7)));  // DF of the scale
}

TEST(DriverFiles, CorrelationMatrixDataSet) {
  const std::string path = TempFile("driver_corb.csv");
  Session session(kCounts);
  const auto out = session.Run("KORVEL y BY s WITH x /MODEL s x DISTRIBUTION=POISSON /OUTFILE CORB='" + path + "'.");
  ASSERT_EQ(out.fOutcome, KVLRunOutcome::Completed) << out.Describe();
  const auto matrix = ReadMatrix(path);
  ASSERT_NE(matrix, nullptr);
  EXPECT_EQ(matrix->GetLabel(), "Correlations of Parameter Estimates (Dependent Variable = y)");
  ASSERT_EQ(matrix->GetStringValue(0, 0), "CORR");
  for (int j = 0; j < 3; ++j) {
    const int column = j == 2 ? 5 : 2 + j;
    EXPECT_DOUBLE_EQ(matrix->GetNumericValue(j, column), 1.0);
    EXPECT_TRUE(MCMV::IsMissing(matrix->GetNumericValue(j, 4)));  // the redundant [s=v]
  }
  EXPECT_DOUBLE_EQ(matrix->GetNumericValue(0, 5), matrix->GetNumericValue(2, 2));
}

TEST(DriverFiles, BadInitialValuesFilesStopTheRunBeforeAnyFit) {
  struct Case {
    const char* fName;
    const char* fFile;
    std::vector<std::string> fvSplits;
    const char* fMessage;
  };
  const std::vector<Case> cases{
      {"no VarName_", "RowType_,P1,P2,P3\nEST,0.1,0.2,1\n", {}, "needs the string variables RowType_ and VarName_"},
      {"a string parameter", "RowType_,VarName_,P1,P2\nEST,,0.1,x\n", {}, "incorrect structure"},
      {"no EST row", "RowType_,VarName_,P1,P2\nSE,,0.1,0.2\n", {}, "invalid values or fewer values"},
      {"too few values", "RowType_,VarName_,P1\nEST,,0.1\n", {}, "invalid values or fewer values"},
      {"a missing value", "RowType_,VarName_,P1,P2\nEST,,0.1,\n", {}, "invalid values or fewer values"},
      {"no split variable", "RowType_,VarName_,P1,P2\nEST,,0.1,0.2\n", {"region"}, "split variables"},
      {"another split variable", "s,RowType_,VarName_,P1,P2\nu,EST,,0.1,0.2\n", {"region"}, "split variables"},
      {"no row of region b", "region,RowType_,VarName_,P1,P2\na,EST,,0.1,0.2\n", {"region"},
       "invalid values or fewer values"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fName);
    const std::string path = TempFile("driver_initial.csv");
    std::filesystem::remove(DictionaryPathBeside(path));
    {
      std::ofstream(path) << c.fFile;
    }
    Session session(kCounts, c.fvSplits);
    const auto out = session.Run("KORVEL y WITH x /MODEL x DISTRIBUTION=POISSON /CRITERIA INITIAL='" + path + "'.");
    EXPECT_EQ(out.fOutcome, KVLRunOutcome::Failed);
    EXPECT_EQ(out.Count(MessageLevel::Error, c.fMessage), 1) << out.Describe();
    EXPECT_EQ(out.fNEstimateTables, 0);
  }
  // The same layout with values for both regions is taken.
  const std::string path = TempFile("driver_initial.csv");
  {
    std::ofstream(path) << "region,RowType_,VarName_,P1,P2\na,EST,,0.1,0.2\nb,EST,,0.3,0.4\n";
  }
  Session session(kCounts, {"region"});
  const auto out = session.Run("KORVEL y WITH x /MODEL x DISTRIBUTION=POISSON /CRITERIA INITIAL='" + path + "'.");
  EXPECT_EQ(out.fOutcome, KVLRunOutcome::Completed) << out.Describe();
  EXPECT_EQ(out.fNEstimateTables, 2);
}

TEST(DriverFiles, AMatrixFileThatCannotBeWrittenFailsTheRun) {
  // A file of the run itself is never replaced; a directory that does not
  // exist cannot take the file.
  const std::string reserved = TempFile("driver_reserved.csv");
  {
    std::ofstream(reserved) << "kept\n";
  }
  const std::string missingDirectory = TempFile("no_such_directory/covb.csv");
  for (const std::string& target : {reserved, missingDirectory}) {
    SCOPED_TRACE(target);
    Session session(kCounts);
    session.Reserve(reserved);
    const auto out =
        session.Run("KORVEL y WITH x /MODEL x DISTRIBUTION=POISSON /OUTFILE COVB='" + target + "'.");
    EXPECT_EQ(out.fOutcome, KVLRunOutcome::Failed);
    EXPECT_EQ(out.Count(MessageLevel::Error, "could not be written"), 1) << out.Describe();
    EXPECT_EQ(out.Count(MessageLevel::Error, target), 1) << out.Describe();
  }
  std::ifstream in(reserved);
  std::string line;
  std::getline(in, line);
  EXPECT_EQ(line, "kept");
}

} // namespace
