// The host application's identification, from the host's application
// parameters: what a PMML document names as its maker.
#pragma once

#include <string>

struct KVLApplicationInfo {
  std::string fName = "korvel";
  std::string fVersion;
  std::string fCopyright;
};
