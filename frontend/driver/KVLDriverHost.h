// What the host hands to one KORVEL run: the active data set and its split
// and weight settings, the output document, the message stream, the temporary
// directory, the cancellation and the progress counters. Everything is owned
// by the host and outlives the run.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "frontend/driver/KVLApplicationInfo.h"
#include "frontend/driver/KVLDriverCancellation.h"
#include "frontend/driver/KVLDriverProgress.h"
#include "frontend/driver/KVLHostContext.h"
#include "host/procedure/data/IndependentDataStore.h"
#include "host/procedure/output/MessageSink.h"
#include "host/procedure/output/OutputDocument.h"

// The host's developer switches: listings for the developer of the procedure
// (the specifications, the component's settings and return code, the encoded
// records as a text file in the temporary directory). None of them is product
// output; the listings go to `fpDisplay`.
struct KVLDeveloperSwitches {
  bool fbShowSpecs = false;
  bool fbShowComponent = false;
  bool fbDumpRecords = false;
  std::ostream* fpDisplay = nullptr;
};

struct KVLDriverHost {
  // The active data set; SAVE appends its variables here.
  IndependentDataStore* fpData = nullptr;
  // SPLIT FILE and WEIGHT (data-set indices).
  KVLHostContext fContext;
  // The output viewer; its catalogue translates every key.
  OutputDocument* fpDocument = nullptr;
  // The message stream (errors, warnings, notes in the order issued).
  IMessageSink* fpMessages = nullptr;
  // Where record files and developer dumps go.
  std::string fTempDir;
  // Files that no OUTFILE of the command may replace: the host's input files
  // and the result files it writes itself.
  std::vector<std::string> fvReservedFiles;
  // The application's name, version and copyright notice (model files).
  KVLApplicationInfo fApplication;
  // Threads of the component's data passes (at least 1).
  int fNThreads = 1;
  // Optional: the user's cancellation and the progress counters.
  KVLDriverCancellation* fpCancellation = nullptr;
  IKVLDriverProgress* fpProgress = nullptr;
  KVLDeveloperSwitches fSwitches;
  // Figures of the fit in the output document (frontend/plots).
  bool fbPlots = false;
};
