// Whether two paths name the same file: the same file on disk when both
// exist, else the same normalised absolute path (so "./a.csv" and "a.csv"
// match before either is written). An empty path matches nothing.
#pragma once

#include <string>
#include <vector>

bool KVLSameFile(const std::string& a, const std::string& b);

// The first of the run's reserved files (those it reads or writes itself)
// that is the same file as path, or null when there is none.
const std::string* KVLFindReserved(const std::vector<std::string>& reserved, const std::string& path);
