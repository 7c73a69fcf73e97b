// Validation of a written PMML document against the PMML 4.3 schema
// (tests/data/pmml/pmml-4-3.xsd, as published with the standard) with
// xmllint, from Debian's libxml2-utils, which tools/setup.sh installs.
//
// EXPECT_VALID_PMML(path) fails the test when the document does not
// validate; when xmllint is not installed it skips the rest of the test
// with a message saying so (checks made before it still count).
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>
#include "tests/support/test_paths.h"

namespace pmmltest {

inline bool HaveXmllint() { return std::system("command -v xmllint >/dev/null 2>&1") == 0; }

inline std::string SchemaPath() { return std::string(KorvelTestDataDir()) + "/pmml/pmml-4-3.xsd"; }

// Empty when the document validates, else what xmllint said.
inline std::string SchemaProblems(const std::string& path) {
  const std::string command = "xmllint --noout --schema '" + SchemaPath() + "' '" + path + "' 2>&1";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return "xmllint could not be started";
  std::string output;
  char buffer[4096];
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) output += buffer;
  const int status = ::pclose(pipe);
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return {};
  return output.empty() ? "xmllint failed" : output;
}

} // namespace pmmltest

#define EXPECT_VALID_PMML(path)                                                                              \
  do {                                                                                                       \
    if (!::pmmltest::HaveXmllint()) {                                                                        \
      GTEST_SKIP() << "xmllint (Debian's libxml2-utils) is not installed: the PMML documents are not "       \
                      "validated against the PMML 4.3 schema";                                               \
    }                                                                                                        \
    const std::string problems_ = ::pmmltest::SchemaProblems(path);                                          \
    EXPECT_TRUE(problems_.empty()) << (path) << " does not validate against the PMML 4.3 schema:\n"        \
                                   << problems_;                                                             \
  } while (0)
