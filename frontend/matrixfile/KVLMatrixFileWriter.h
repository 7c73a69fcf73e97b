// OUTFILE COVB and CORB: the matrix data set of the parameter estimates
// (layout in KVLMatrixLayout.h), one block of rows per fitted split group,
// written at the end of the run as a data file with its dictionary beside
// it, both complete or neither.
//
// The matrices are the component's: the covariance of the estimates (model-
// based or robust, as the fit chose) or the correlations derived from it. A
// redundant parameter has no matrix row, and its column is system-missing
// on every matrix row. Split groups may differ in their number of
// parameters; the data set has the columns of the largest, and the scale
// (and k) columns come after all of them.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "host/procedure/data/FileResult.h"
#include "host/procedure/data/IndependentDataStore.h"
#include "host/procedure/data/OBS.h"
#include "host/procedure/output/TextCatalogue.h"

class KVLValidSpecs;
class QVROutputStats;

class KVLMatrixFileWriter {
 public:
  // `data` is the active data set (the split variables are copied from it,
  // with their formats); `catalogue` (may be null) translates the labels.
  // Everything given must outlive the writer.
  KVLMatrixFileWriter(const KVLValidSpecs& specs, const IndependentDataStore& data, std::vector<int> splitVars,
                      const ITextCatalogue* catalogue);

  // The rows of one fitted split group: its split values (empty without
  // split files), its statistics, one description per regression parameter
  // (the variable labels of the parameter columns) and, for an ordinal model
  // of more than two categories, the response category of each parameter
  // (empty text for the non-threshold ones; an empty vector otherwise).
  void AddSplit(std::vector<OBS> splitValues, const QVROutputStats& stats, std::vector<std::string> descriptions,
                std::vector<std::string> categories);
  bool HasRows() const { return !fvSplits.empty(); }

  // The matrix data set of the groups added so far.
  std::unique_ptr<IndependentDataStore> Build() const;
  // Builds it and writes it to `path` with its dictionary beside it.
  FileStatus Write(const std::string& path) const;

 private:
  struct SplitRows {
    std::vector<OBS> fvSplitValues;
    std::vector<std::string> fvDescriptions;
    std::vector<std::string> fvCategories;
    std::vector<bool> fvNonRedundant;
    std::vector<std::vector<double>> fvMatrix;  // p × p (lower and upper)
    std::vector<double> fvEstimates, fvStdErrors, fvDF, fvSig;  // p values
    std::vector<double> fvAncillaryEstimates, fvAncillaryStdErrors;  // scale, then k
  };
  std::string Translate(const std::string& key) const;
  std::string DataSetLabel() const;

  const KVLValidSpecs& fSpecs;
  const IndependentDataStore& fData;
  std::vector<int> fvSplitVars;
  const ITextCatalogue* fpCatalogue;
  bool fbCorrelations;
  std::vector<SplitRows> fvSplits;
};
