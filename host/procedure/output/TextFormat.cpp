#include "host/procedure/output/TextFormat.h"

#include <optional>

namespace {

// Characters that may separate the elements of a list construct.
bool IsSeparatorChar(char c) { return c == ',' || c == ';' || c == '*' || c == '/' || c == '&' || c == '|'; }

// The readable form of REST: its leading separator ("," or ", " or "* ") is
// rewritten to the house form; the rest of the template is kept.
std::string ReadableRest(std::string_view rest) {
  std::size_t end = 0;
  std::string punct;
  while (end < rest.size() && (rest[end] == ' ' || IsSeparatorChar(rest[end]))) {
    if (rest[end] != ' ') punct.push_back(rest[end]);
    ++end;
  }
  std::string head;
  if (punct == "," || punct == ";") {
    head = punct + " ";
  } else if (punct == "*") {
    head = "*";
  } else {
    head = std::string(rest.substr(0, end));
  }
  return head + std::string(rest.substr(end));
}

// Writes one element with a template: %k and ^k are its fields, "\:" a colon.
void ExpandTemplate(std::string_view tmpl, const std::vector<std::string>& fields, std::string& out) {
  for (std::size_t i = 0; i < tmpl.size(); ++i) {
    const char c = tmpl[i];
    if ((c == '%' || c == '^') && i + 1 < tmpl.size() && tmpl[i + 1] >= '1' && tmpl[i + 1] <= '9') {
      const std::size_t k = static_cast<std::size_t>(tmpl[i + 1] - '1');
      if (k < fields.size()) out += fields[k];
      ++i;
    } else if (c == '\\' && i + 1 < tmpl.size() && tmpl[i + 1] == ':') {
      out.push_back(':');
      ++i;
    } else {
      out.push_back(c);
    }
  }
}

// Position of the next colon at or after `from` that is not escaped.
std::size_t FindColon(std::string_view text, std::size_t from) {
  for (std::size_t i = from; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == ':') {
      ++i;
    } else if (text[i] == ':') {
      return i;
    } else if (text[i] == '[') {
      return std::string_view::npos; // no nesting
    }
  }
  return std::string_view::npos;
}

struct ListConstruct {
  std::string_view fFirst;
  std::string_view fRest;
  std::size_t fArg; // 0-based
  std::size_t fEnd; // one past the index digit
};

// Parses "[FIRST:REST:]n" starting at the "[" at `at`.
std::optional<ListConstruct> ParseList(std::string_view text, std::size_t at) {
  const std::size_t c1 = FindColon(text, at + 1);
  if (c1 == std::string_view::npos) return std::nullopt;
  const std::size_t c2 = FindColon(text, c1 + 1);
  // The second colon must be followed by "]" and the argument's digit.
  if (c2 == std::string_view::npos || c2 + 2 >= text.size() || text[c2 + 1] != ']') return std::nullopt;
  const char digit = text[c2 + 2];
  if (digit < '1' || digit > '9') return std::nullopt;
  return ListConstruct{text.substr(at + 1, c1 - at - 1), text.substr(c1 + 1, c2 - c1 - 1),
                       static_cast<std::size_t>(digit - '1'), c2 + 3};
}

} // namespace

TextArgument TextArgument::List(std::vector<std::vector<std::string>> elements) {
  TextArgument a;
  a.fbList = true;
  a.fvElements = std::move(elements);
  return a;
}

std::vector<std::vector<std::string>> TextArgument::GetElements() const {
  if (fbList) return fvElements;
  return {{fText}};
}

std::string TextArgument::Joined() const {
  if (!fbList) return fText;
  std::string out;
  for (std::size_t i = 0; i < fvElements.size(); ++i) {
    if (i > 0) out += ", ";
    for (std::size_t f = 0; f < fvElements[i].size(); ++f) {
      if (f > 0) out += " = ";
      out += fvElements[i][f];
    }
  }
  return out;
}

std::string FormatText(std::string_view text, std::span<const TextArgument> args) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '^' && i + 1 < text.size() && text[i + 1] >= '1' && text[i + 1] <= '9') {
      const std::size_t k = static_cast<std::size_t>(text[i + 1] - '1');
      if (k < args.size()) out += args[k].Joined();
      ++i;
    } else if (c == '\\' && i + 1 < text.size() && text[i + 1] == ':') {
      out.push_back(':');
      ++i;
    } else if (c == '[') {
      const std::optional<ListConstruct> list = ParseList(text, i);
      if (!list) {
        out.push_back(c);
        continue;
      }
      if (list->fArg < args.size()) {
        const std::vector<std::vector<std::string>> elements = args[list->fArg].GetElements();
        const std::string rest = ReadableRest(list->fRest);
        for (std::size_t e = 0; e < elements.size(); ++e) {
          ExpandTemplate(e == 0 ? list->fFirst : std::string_view(rest), elements[e], out);
        }
      }
      i = list->fEnd - 1;
    } else {
      out.push_back(c);
    }
  }
  return out;
}

std::string FormatText(std::string_view text, std::initializer_list<TextArgument> args) {
  return FormatText(text, std::span<const TextArgument>(args.begin(), args.size()));
}
