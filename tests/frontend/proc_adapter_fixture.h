// Test support for the procedure's input adapter: a data set laid out like
// the parse fixture's dictionary, and a first data pass with the set-up of
// every split group for one KORVEL command.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "KVLParseFixture.h"
#include "frontend/driver/KVLHostContext.h"
#include "frontend/driver/KVLProcAdapter.h"
#include "frontend/driver/KVLRecordLayout.h"
#include "host/procedure/data/IndependentDataStore.h"
#include "host/procedure/adapter/UAProcDataSourceIter.h"

namespace kvltest {

using NumberColumns = std::vector<std::pair<std::string, std::vector<double>>>;
using StringColumns = std::vector<std::pair<std::string, std::vector<std::string>>>;

// A data set of `nCases` cases with every variable of Dictionary() in its
// column order: the named columns hold the given values, the others are
// system-missing (numbers) or empty (strings).
std::unique_ptr<IndependentDataStore> MakeData(std::size_t nCases, const NumberColumns& numbers,
                                               const StringColumns& strings = {});

struct AdapterRun {
  ParseResult fParse;
  std::unique_ptr<KVLRecordLayout> fpLayout;
  std::unique_ptr<KVLProcAdapter> fpAdapter;
  std::unique_ptr<UAProcDataSourceIter> fpIter;
  CollectingMessageSink fSink;
  std::unique_ptr<ParserMessage> fpParser;
  std::vector<KVLSplitSetup> fvSetups;  // one per split group
  std::vector<KVLValidityFlags> fvFlags;  // raised in each group's first pass

  KVLProcAdapter& Adapter() { return *fpAdapter; }
  // The records of one group as its record file gives them back (a second
  // pass over the group).
  std::vector<std::vector<double>> Records(int split);
  // The category values of a record column in group `split`, shown as text.
  std::vector<std::string> Categories(int split, int column);
};

// Parses and converts the command (it must be accepted), builds the adapter
// over `data` with the host's split and weight variables, and runs the first
// pass and the set-up of every split group.
std::unique_ptr<AdapterRun> FirstPass(std::string_view command, const IndependentDataStore& data,
                                      const KVLHostContext& host = {});

} // namespace kvltest
