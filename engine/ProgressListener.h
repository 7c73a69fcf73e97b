// Receiver of progress reports. The front end attaches listeners to the
// settings; the component calls them synchronously, on its own thread, once
// per iteration (or every few records while reading data). A listener must
// not keep the report beyond the call.
#pragma once

#include "engine/ProgressReport.h"

namespace QVR {

class ProgressListener {
 public:
  virtual ~ProgressListener() = default;
  virtual void OnProgress(const ProgressReport& report) = 0;
};

} // namespace QVR
