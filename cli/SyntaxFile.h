// Splitting a syntax file into its commands.
//
// A command ends with a period that is the last character of a line (blanks
// after it are ignored); the last command of the file may omit it. A line
// starting with '*' where no command is open begins a comment, which runs up
// to the next line ending with a period. Blank lines between commands are
// skipped. Line ends may be LF or CR LF; a UTF-8 byte-order mark at the start
// is ignored.
#pragma once

#include <string>
#include <string_view>
#include <vector>

struct SyntaxCommand {
  // The command's lines, preceded by one empty line per line of the file
  // before it, so that positions in the text are positions in the file.
  std::string fText;
  int fFirstLine = 1;  // 1-based line of the file where the command starts
};

std::vector<SyntaxCommand> SplitSyntax(std::string_view text);
