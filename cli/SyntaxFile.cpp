/*
 * Walks the text line by line through three states: between commands, inside a comment, and inside
 * a command. Each command's lines are gathered together with padding that keeps file positions,
 * and a command is closed at the first line ending in a period.
 */
#include "cli/SyntaxFile.h"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; }

std::string_view TrimRight(std::string_view line) {
  while (!line.empty() && IsBlank(line.back())) line.remove_suffix(1);
  return line;
}

bool EndsCommand(std::string_view line) {
  const std::string_view t = TrimRight(line);
  return !t.empty() && t.back() == '.';
}

bool IsBlankLine(std::string_view line) { return TrimRight(line).empty(); }

} // namespace

std::vector<SyntaxCommand> SplitSyntax(std::string_view text) {
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);

  enum class State { Between, InComment, InCommand };
  State state = State::Between;
  std::vector<SyntaxCommand> commands;
  SyntaxCommand current;
  int lineNo = 0;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t eol = text.find('\n', pos);
    std::string_view line = text.substr(pos, eol == std::string_view::npos ? std::string_view::npos : eol - pos);
    pos = eol == std::string_view::npos ? text.size() : eol + 1;
    ++lineNo;
    // Removing the CR makes CR LF lines test like LF lines.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);

    switch (state) {
      case State::Between:
        if (IsBlankLine(line)) break;
        // front() is safe because blank lines were already passed over. Only a '*' in the first
        // column begins a comment, and a comment line ending in a period closes it at once.
        if (line.front() == '*') {
          state = EndsCommand(line) ? State::Between : State::InComment;
          break;
        }
        current = SyntaxCommand{std::string(static_cast<std::size_t>(lineNo - 1), '\n'), lineNo};
        current.fText.append(line);
        current.fText.push_back('\n');
        if (EndsCommand(line)) {
          commands.push_back(std::move(current));
        } else {
          state = State::InCommand;
        }
        break;
      case State::InComment:
        if (EndsCommand(line)) state = State::Between;
        break;
      case State::InCommand:
        // Inside a command, a line starting with '*' is part of the command.
        current.fText.append(line);
        current.fText.push_back('\n');
        if (EndsCommand(line)) {
          commands.push_back(std::move(current));
          state = State::Between;
        }
        break;
    }
  }
  // A final command without its period is kept. A comment still open at the end is dropped.
  if (state == State::InCommand) commands.push_back(std::move(current));
  return commands;
}
