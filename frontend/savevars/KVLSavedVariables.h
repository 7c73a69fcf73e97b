// SAVE: the case-level variables a command adds to the active data set, and
// the values the last pass writes into them.
//
// Variables are made in the order of the SAVE keyword table, first those with
// one name, then the groups of an ordinal model (XBPRED, XBSTDERROR,
// MEANPRED, CIMEANPREDL, CIMEANPREDU): one variable per threshold of the
// response (every category but the last, whose cumulative probability is 1),
// at most the group size, named root_1, root_2, ... and labelled with the
// category. Each variable gets its label translated by the host, the format
// F12.6 and the level scale; the predicted category (PREDVAL) takes the
// dependent's type, width, format, value labels and level, and its values
// are the dependent's values.
//
// Cases that the fit did not use, and every case of a split group that was
// not fitted, keep the system-missing value (an empty string for a string
// PREDVAL).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "frontend/command/KVLSaveKeywords.h"
#include "host/procedure/data/IndependentDataStore.h"
#include "host/procedure/data/OBS.h"
#include "host/procedure/output/TextCatalogue.h"

class KVLValidSpecs;
struct QVRScoreOutput;

class KVLSavedVariables {
 public:
  // Everything given must outlive the object; `catalogue` may be null.
  KVLSavedVariables(const KVLValidSpecs& specs, IndependentDataStore& data, const ITextCatalogue* catalogue);

  // A fitted group of an ordinal model: the text of the response category of
  // each of its thresholds. The groups of variables take the largest number
  // of thresholds and the first text given for each.
  void AddThresholds(const std::vector<std::string>& categoryTexts);

  // Makes the variables in the data set. A name taken in the meantime (a
  // suffixed name of a group that the data set already has) is not made;
  // the names not made are returned.
  std::vector<std::string> Create();
  // The statistics the variables need (QVRScoreType bits).
  int32_t GetScoreType() const;
  // Writes the scores of data-set row `row`; `decode` gives the data value
  // of a category code of the dependent.
  void Write(long long row, const QVRScoreOutput& scores, const std::function<OBS(int)>& decode);

 private:
  struct Target {
    int fColumn = -1;
    KVLSaveKeyword fKeyword = KVLSaveKeyword::XBPred;
    int fThreshold = -1;  // the threshold of a group's variable, −1 for a single one
  };
  void MakeSingle(KVLSaveKeyword keyword, const std::string& name, std::vector<std::string>& notMade);
  void MakeGroup(KVLSaveKeyword keyword, const std::string& root, int size, std::vector<std::string>& notMade);
  std::string Translate(const std::string& key, const std::string& argument = {}) const;

  const KVLValidSpecs& fSpecs;
  IndependentDataStore& fData;
  const ITextCatalogue* fpCatalogue;
  std::vector<std::string> fvThresholdTexts;
  std::vector<Target> fvTargets;
};
