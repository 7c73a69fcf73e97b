// Where in the command text something was written: 1-based line and column
// (columns count bytes). A default location is unknown and is not shown.
#pragma once

struct MessageLocation {
  int fLine = 0;
  int fColumn = 0;

  bool IsKnown() const { return fLine > 0; }
};
