// Whether two paths name the same file: the same file on disk when both
// exist, else the same normalised absolute path (so "./a.csv" and "a.csv"
// match before either is written). An empty path matches nothing.
#pragma once

#include <string>

bool KVLSameFile(const std::string& a, const std::string& b);
