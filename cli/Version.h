// The program's version line: the release and the source revision it was built
// from ("korvel 0.1.0 (revision 3f2a1c9)"); the revision is what `git describe`
// said when the build was configured, "unknown" for a build outside a repository.
#pragma once

#include <string>

std::string KorvelVersionLine();
