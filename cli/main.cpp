// korvel: the host program around the KORVEL procedure.
#include <iostream>

#include "cli/ProgramOptions.h"
#include "cli/ProgramRun.h"

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  const OptionsResult parsed = ParseProgramOptions(argc, argv, std::cout, std::cerr);
  if (!parsed.fOptions) return parsed.fExitStatus;
  return RunProgram(*parsed.fOptions, std::cout, std::cerr);
}
