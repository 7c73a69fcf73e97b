/*
 * Builds the test data and drives the procedure's adapter for the adapter tests. MakeData fills a
 * store with one column per dictionary variable, in dictionary order. FirstPass parses and
 * converts a command, then builds the layout, adapter and iterator over the data. It runs the
 * first pass and the set-up of every split group, keeping each group's flags and set-up by group
 * index. Records and Categories then read a single group back from the same run.
 */
#include "proc_adapter_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "frontend/command/KVLSettingsConversion.h"
#include "host/math/MCMV.h"
#include "host/procedure/adapter/UADataFileIter.h"

namespace kvltest {

std::unique_ptr<IndependentDataStore> MakeData(std::size_t nCases, const NumberColumns& numbers,
                                               const StringColumns& strings) {
  auto data = std::make_unique<IndependentDataStore>();
  const VEXA_DataSource& dictionary = Dictionary();
  for (int c = 0; c < dictionary.ColumnCount(); ++c) {
    const VEXA_Variable& variable = *dictionary.GetVariable(c);
    const std::string& name = variable.GetName().str();
    if (variable.IsNumeric()) {
      std::vector<double> values(nCases, MCMV::gMissingValue);
      // If a name is given twice, its last values win.
      for (const auto& [n, v] : numbers) {
        if (n == name) values = v;
      }
      // The returned column index must equal the dictionary position, so the store keeps the
      // dictionary's column order.
      EXPECT_EQ(data->AddNumericColumn(name, values), c) << name;
    } else {
      std::vector<std::string> values(nCases);
      for (const auto& [n, v] : strings) {
        if (n == name) values = v;
      }
      EXPECT_EQ(data->AddStringColumn(name, variable.GetStringWidth(), values), c) << name;
    }
  }
  return data;
}

std::unique_ptr<AdapterRun> FirstPass(std::string_view command, const IndependentDataStore& data,
                                      const KVLHostContext& host) {
  auto run = std::make_unique<AdapterRun>();
  run->fParse = Parse(command, host);
  EXPECT_TRUE(run->fParse.fbOk) << Describe(run->fParse.fvMessages);
  // On a rejected command only fParse is filled; layout, adapter and iterator stay null.
  if (!run->fParse.fbOk) return run;
  KVLValidSpecs& specs = *run->fParse.fpSpecs;
  run->fpLayout = std::make_unique<KVLRecordLayout>(specs);
  // Conversion places every role in the record column the layout gave it. It runs before the
  // adapter is built on the same specs.
  EXPECT_TRUE(KVLSettingsConversion::Convert(specs, run->fpLayout->ColumnMap()));
  run->fpAdapter = std::make_unique<KVLProcAdapter>(specs, *run->fpLayout, data);
  EXPECT_TRUE(run->fpAdapter->SetSplitFile(host.fvSplitVars));
  run->fpIter = std::make_unique<UAProcDataSourceIter>(*run->fpAdapter);
  run->fpParser = std::make_unique<ParserMessage>(run->fSink);
  run->fpParser->SetCommandName("KORVEL");
  const KVLAdapterMessages messages{run->fSink, *run->fpParser, nullptr};
  // One loop turn per split group: the data pass, then the flags that pass raised, then the
  // group's set-up. fvFlags and fvSetups therefore share group numbering.
  while (run->fpIter->NewSplit()) {
    run->fpIter->DataPass();
    run->fvFlags.push_back(run->fpAdapter->GetValidityFlags());
    run->fvSetups.push_back(run->fpAdapter->SetupSplit(messages));
  }
  return run;
}

std::vector<std::vector<double>> AdapterRun::Records(int split) {
  std::vector<std::vector<double>> records;
  fpIter->Rewind();
  // Steps forward until the wanted group. If split is past the last group, the check below returns
  // an empty list.
  while (fpIter->NewSplit() && fpIter->GetSplitNumber() < split) {
  }
  if (fpIter->GetSplitNumber() != split) return records;
  // The record file is sized by the group's valid case count from the first pass.
  UADataFileIter file(*fpAdapter, fpAdapter->GetSplitCounts(split).fNValid);
  // A failure to fill or open the file yields an empty list, not an error.
  if (!file.FillDataFile(*fpIter) || !file.OpenDataFile()) return records;
  while (const MCCommon::Record* r = file.Next()) records.emplace_back(r->Values().begin(), r->Values().end());
  return records;
}

std::vector<std::string> AdapterRun::Categories(int split, int column) {
  fpAdapter->SetCurrentSplit(split);
  std::vector<std::string> shown;
  for (const OBS& value : fpAdapter->GetRecordCatObs(column)) shown.push_back(value.ToString());
  return shown;
}

} // namespace kvltest
