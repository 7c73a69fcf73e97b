// A file or data-set specification as written in a command: a quoted file
// path, or the name of a data set. The documentation string is what the user
// wrote (the path, or the data set's name); two specifications name the same
// target when their documentation strings are equal after upper-casing.
#pragma once

#include <string>

struct SysFileSpec {
  bool fbIsDataSet = false;
  std::string fPath;        // the file path (empty for a data set)
  std::string fDataSetName; // the data set's name (empty for a file)

  const std::string& GetDocString() const { return fbIsDataSet ? fDataSetName : fPath; }
};
