// A category value written in the command (REFERENCE = value of the
// dependent, CONTRAST = SIMPLE(value) of a compared factor): the value as the
// data hold it and the text the user wrote, which messages quote. It becomes
// a category code per split group, once the categories are known.
#pragma once

#include <string>

#include "host/procedure/data/OBS.h"

struct KVLCategoryValue {
  bool fbSet = false;
  OBS fValue;
  std::string fText;
};
