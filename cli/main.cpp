// korvel: the host program around the KORVEL procedure.
#include <unistd.h>

#include <iostream>

#include "cli/ProgramOptions.h"
#include "cli/ProgramRun.h"
#include "cli/StandardOutput.h"

int main(int argc, char** argv) {
  // Unties the C++ standard streams from C stdio; out writes through its own buffer on descriptor
  // 1.
  std::ios::sync_with_stdio(false);
  StandardOutputBuffer standardOutput(STDOUT_FILENO);
  std::ostream out(&standardOutput);
  const OptionsResult parsed = ParseProgramOptions(argc, argv, out, std::cerr);
  // When parsing yields no options, its status is used and nothing runs.
  const int status = parsed.fOptions ? RunProgram(*parsed.fOptions, out, std::cerr) : parsed.fExitStatus;
  // Finish runs last, so a failed write can still turn status 0 into 1.
  return standardOutput.Finish(std::cerr, status);
}
