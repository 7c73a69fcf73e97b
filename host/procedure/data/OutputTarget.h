// What writing to an output path means. A user names an output file by a
// path, and the path may name a regular file (existing or not), a symbolic
// link to one, or something that is no file at all: a device, a named pipe,
// a terminal, or one of the process's own descriptors (/dev/stdout,
// /dev/fd/N, /proc/self/fd/N).
//
// A regular file is replaced whole: the new bytes go to a temporary file in
// the directory of the file that is replaced and are renamed onto it. For a
// symbolic link that file is the link's final target, so that the link
// itself stays as it was and the file it names gets the new contents (a link
// to a file not yet there makes that file). Anything else is written in
// place: a rename over a device or a pipe would put a regular file where the
// device was, and a descriptor of the process reached through /proc is
// written where it already points (appending to a file opened by `>>`).
#pragma once

#include <string>

#include "host/procedure/data/FileResult.h"

struct OutputTarget {
  enum class Kind {
    Replace, // a regular file, or none yet: written beside fFile and renamed onto it
    InPlace, // a device, pipe, terminal or descriptor: opened and written as it is
  };
  Kind fKind = Kind::Replace;
  // The file a Replace renames onto: the path itself, or the final target of
  // its links. For InPlace, the path as given.
  std::string fFile;
};

// Follows the path's links; a directory, a loop of links or a path that
// cannot be examined is a failure that names the path and the reason.
FileResult<OutputTarget> ResolveOutputTarget(const std::string& path);
