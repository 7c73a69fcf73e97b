/*
 * Turns command text into tokens in one forward pass of a Lexer. Run skips blanks and line breaks,
 * then chooses a scanner from the next byte: a quote, a number start, a word start, a final period
 * or an operator. Each scanner measures its token with a lookahead count k, adds it to the output,
 * and then advances once, because only Advance updates line and column. The first error is
 * reported through ParserMessage and stops Run, leaving the tokens added so far.
 */
#include "host/procedure/parser/CommandTokenizer.h"

#include <charconv>
#include <fmt/format.h>
#include <string>
#include <system_error>

#include "host/procedure/parser/GrammarCodes.h"
#include "host/procedure/parser/ParserStrings.h"

namespace {

bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }
bool IsLetter(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
// A line break is not blank here, because the terminator rule needs to see where a line ends.
bool IsBlank(unsigned char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; }
bool IsWordStart(unsigned char c) {
  // Any byte from 0x80 up may start a word, so non-ASCII names become words. Word then checks that
  // these bytes form valid UTF-8.
  return IsLetter(c) || c == '@' || c == '#' || c == '$' || c == '_' || c >= 0x80;
}
bool IsWordChar(unsigned char c) { return IsWordStart(c) || IsDigit(c); }

// The length of the well-formed UTF-8 sequence starting at text[pos] (a lead
// byte >= 0x80), or 0 when it is malformed: a stray continuation byte, a
// truncated sequence, an overlong form, a surrogate or a value above U+10FFFF.
std::size_t Utf8SequenceLength(std::string_view text, std::size_t pos) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[pos + k]); };
  const unsigned char c = byte(0);
  std::size_t n = 0;
  unsigned char lo = 0x80;
  unsigned char hi = 0xBF;
  // C0 and C1 could only start overlong two-byte forms, so two-byte leads begin at C2. Stray
  // continuation bytes 80–BF and leads F5–FF reach the else branch and give 0. For example, "é" is
  // C3 A9, which gives n = 2.
  if (c >= 0xC2 && c <= 0xDF) {
    n = 2;
  } else if (c >= 0xE0 && c <= 0xEF) {
    n = 3;
    // After E0 the second byte must be at least A0, which excludes overlong three-byte forms.
    // After ED it must be at most 9F, which refuses the surrogates.
    if (c == 0xE0) lo = 0xA0;
    if (c == 0xED) hi = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    n = 4;
    // After F0 the second byte must be at least 90, which excludes overlong four-byte forms. After
    // F4 it must be at most 8F, which keeps the value at or below U+10FFFF.
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;
  } else {
    return 0;
  }
  // The byte lambda has no bounds check, so the sequence length is checked before any continuation
  // byte is read.
  if (pos + n > text.size()) return 0;
  if (byte(1) < lo || byte(1) > hi) return 0;
  for (std::size_t k = 2; k < n; ++k) {
    if (byte(k) < 0x80 || byte(k) > 0xBF) return 0;
  }
  return n;
}

class Lexer {
 public:
  Lexer(std::string_view text, ParserMessage& messages, VEXA_TokenSequence& out)
      : fText(text), fMessages(messages), fOut(out) {}

  bool Run() {
    // A UTF-8 byte order mark is skipped. Advance counts it as three columns, so a token right
    // after it is at column 4.
    if (fText.substr(0, 3) == "\xEF\xBB\xBF") Advance(3);
    while (true) {
      SkipWhitespace();
      if (AtEnd()) return true;
      const unsigned char c = Peek(0);
      // The location is taken before the scanner advances, so each token carries the line and
      // column where it starts.
      const MessageLocation where{fLine, fColumn};
      bool ok = true;
      if (c == '\'' || c == '"') {
        ok = Literal(where);
      } else if (StartsNumber()) {
        ok = Number(where);
      } else if (IsWordStart(c)) {
        ok = Word(where);
      } else if (c == '.' && IsTerminatorAt(fPos)) {
        return Terminator();
      } else if (const int code = OperatorCodeOf(c); code != OperatorCode::kNone) {
        fOut.Add(TokenInfoObj::MakeOperator(std::string(1, static_cast<char>(c)), code, where));
        Advance(1);
      } else {
        fMessages.UnexpectedCharacter(ShowCharacter(c), where);
        ok = false;
      }
      if (!ok) return false;
    }
  }

 private:
  static int OperatorCodeOf(unsigned char c) {
    switch (c) {
      case '/': return OperatorCode::kSlash;
      case '=': return OperatorCode::kEquals;
      case ',': return OperatorCode::kComma;
      case '(': return OperatorCode::kOpenParen;
      case ')': return OperatorCode::kCloseParen;
      case ':': return OperatorCode::kColon;
      case '*': return OperatorCode::kAsterisk;
      default: return OperatorCode::kNone;
    }
  }

  static std::string ShowCharacter(unsigned char c) {
    // Printable ASCII is shown quoted, and any other byte as hex. A control byte 0x01, for
    // example, reads "byte 0x01".
    if (c >= 0x21 && c < 0x7F) return fmt::format("'{}'", static_cast<char>(c));
    return fmt::format("byte 0x{:02X}", static_cast<unsigned>(c));
  }

  bool AtEnd() const { return fPos >= fText.size(); }
  unsigned char Peek(std::size_t ahead) const {
    // Past the end Peek returns '\0'. Callers pair it with HasAt wherever a NUL byte in the text
    // could be confused with the end.
    return fPos + ahead < fText.size() ? static_cast<unsigned char>(fText[fPos + ahead]) : '\0';
  }
  bool HasAt(std::size_t ahead) const { return fPos + ahead < fText.size(); }

  // This is the only place that moves fPos and updates line and column. Every byte counts as one
  // column, so a two-byte character takes two columns. The loop also stops at the end of the text.
  void Advance(std::size_t n) {
    for (std::size_t k = 0; k < n && fPos < fText.size(); ++k) {
      if (fText[fPos] == '\n') {
        ++fLine;
        fColumn = 1;
      } else {
        ++fColumn;
      }
      ++fPos;
    }
  }

  void SkipWhitespace() {
    while (!AtEnd() && (IsBlank(Peek(0)) || Peek(0) == '\n')) Advance(1);
  }

  // A period at `pos` that only blanks follow up to the line break or the end.
  bool IsTerminatorAt(std::size_t pos) const {
    // Reaching the end of the text counts as a terminator, so "95." at the very end ends the
    // command.
    for (std::size_t k = pos + 1; k < fText.size(); ++k) {
      const unsigned char c = static_cast<unsigned char>(fText[k]);
      if (c == '\n') return true;
      if (!IsBlank(c)) return false;
    }
    return true;
  }

  bool StartsNumber() const {
    std::size_t k = 0;
    if (Peek(0) == '+' || Peek(0) == '-') k = 1;
    if (IsDigit(Peek(k)) && HasAt(k)) return true;
    // Accepts an optional sign followed by a digit, or by a period and a digit. "-.5" gives k = 1,
    // Peek(1) = '.' and Peek(2) = '5', so it is true. "-x" is false.
    return Peek(k) == '.' && HasAt(k + 1) && IsDigit(Peek(k + 1));
  }

  bool Number(MessageLocation where) {
    const std::size_t start = fPos;
    std::size_t k = 0;
    if (Peek(0) == '+' || Peek(0) == '-') ++k;
    while (HasAt(k) && IsDigit(Peek(k))) ++k;
    // The fraction is taken only when the period does not end the line. "2.5" continues, because
    // '5' follows the period. "95." at the end of a line stops at 95 and leaves the period to
    // Terminator.
    if (HasAt(k) && Peek(k) == '.' && !IsTerminatorAt(fPos + k)) {
      ++k;
      while (HasAt(k) && IsDigit(Peek(k))) ++k;
    }
    bool negativeExponent = false;
    // The exponent marker is consumed only when digits follow it, with or without a sign. In "2E"
    // the E stays unread, and the glued-word check below rejects "2E".
    if (HasAt(k) && (Peek(k) == 'e' || Peek(k) == 'E')) {
      if (HasAt(k + 1) && IsDigit(Peek(k + 1))) {
        k += 1;
      } else if (HasAt(k + 2) && (Peek(k + 1) == '+' || Peek(k + 1) == '-') && IsDigit(Peek(k + 2))) {
        negativeExponent = Peek(k + 1) == '-';
        k += 2;
      }
      while (HasAt(k) && IsDigit(Peek(k))) ++k;
    }
    // A number glued to word characters or to a further period is malformed.
    if (HasAt(k) && (IsWordChar(Peek(k)) || (Peek(k) == '.' && !IsTerminatorAt(fPos + k)))) {
      while (HasAt(k) && (IsWordChar(Peek(k)) || (Peek(k) == '.' && !IsTerminatorAt(fPos + k)))) ++k;
      // k has been extended over the whole glued run, so the message shows all of "1.2.3" or
      // "3abc". For "1.2.3" the scan reads "1.2", then meets a second period that does not end the
      // line.
      fMessages.InvalidNumber(Shorten(fText.substr(start, k)), where);
      return false;
    }
    const std::string_view text = fText.substr(start, k);
    std::string_view digits = text;
    // std::from_chars does not accept a leading '+', so it is removed first. A '-' stays and is
    // parsed.
    if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
    double value = 0.0;
    const auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (ec == std::errc::result_out_of_range) {
      // An out-of-range value with a negative exponent is an underflow, so "1E-400" becomes 0.
      // "-1E400" has a positive exponent and is refused as out of range.
      if (!negativeExponent) {
        fMessages.NumberOutOfRange(Shorten(text), where);
        return false;
      }
      value = 0.0; // underflow: the number is zero to double precision
    } else if (ec != std::errc() || ptr != digits.data() + digits.size()) {
      fMessages.InvalidNumber(Shorten(text), where);
      return false;
    }
    fOut.Add(TokenInfoObj::MakeNumber(std::string(text), value, where));
    Advance(k);
    return true;
  }

  bool Word(MessageLocation where) {
    std::size_t k = 0;
    while (HasAt(k)) {
      const unsigned char c = Peek(k);
      if (c >= 0x80) {
        const std::size_t n = Utf8SequenceLength(fText, fPos + k);
        if (n == 0) {
          // The position is first advanced to the malformed byte, so the message points at that
          // byte rather than at the start of the word.
          Advance(k);
          fMessages.InvalidEncoding({fLine, fColumn});
          return false;
        }
        k += n;
      } else if (IsWordChar(c)) {
        ++k;
      } else if (c == '.' && HasAt(k + 1) && IsWordChar(Peek(k + 1))) {
        ++k;
      } else {
        break;
      }
    }
    std::string text(fText.substr(fPos, k));
    // BY in any letter case becomes the crossing operator, and the token keeps the text as
    // written.
    if (AreStringsEqualCase(text, "BY")) {
      fOut.Add(TokenInfoObj::MakeOperator(std::move(text), OperatorCode::kBy, where));
    } else {
      fOut.Add(TokenInfoObj::MakeWord(std::move(text), where));
    }
    Advance(k);
    return true;
  }

  bool Literal(MessageLocation where) {
    const char quote = static_cast<char>(Peek(0));
    std::string content;
    std::size_t k = 1;
    while (true) {
      // A line break or the end of the text before the closing quote is an error, reported at the
      // opening quote.
      if (!HasAt(k) || Peek(k) == '\n') {
        fMessages.UnterminatedLiteral(where);
        return false;
      }
      if (Peek(k) >= 0x80) {
        const std::size_t n = Utf8SequenceLength(fText, fPos + k);
        if (n == 0) {
          Advance(k);
          fMessages.InvalidEncoding({fLine, fColumn});
          return false;
        }
        content.append(fText.substr(fPos + k, n));
        k += n;
        continue;
      }
      const char c = static_cast<char>(Peek(k));
      if (c == quote) {
        // Only the same quote doubled stands for one quote, while the other quote character is an
        // ordinary one. 'it''s' gives content it's, and 'say "hi"' keeps its double quotes.
        if (HasAt(k + 1) && static_cast<char>(Peek(k + 1)) == quote) {
          content.push_back(quote);
          k += 2;
          continue;
        }
        ++k;
        break;
      }
      content.push_back(c);
      ++k;
    }
    // The token holds both the content, with quotes removed and doubled quotes collapsed, and the
    // text as written.
    fOut.Add(TokenInfoObj::MakeLiteral(std::move(content), std::string(fText.substr(fPos, k)), where));
    Advance(k);
    return true;
  }

  bool Terminator() {
    // The flag is set before the check on what follows, so it is already set on the error path
    // too.
    fOut.SetTerminator(true);
    Advance(1);
    SkipWhitespace();
    if (AtEnd()) return true;
    const MessageLocation where{fLine, fColumn};
    std::size_t k = 0;
    while (HasAt(k) && k < TokenInfoObj::kMaxShownLength && !IsBlank(Peek(k)) && Peek(k) != '\n') ++k;
    fMessages.TextAfterTerminator(Shorten(fText.substr(fPos, k)), where);
    return false;
  }

  // An excerpt of the text for a message: at most kMaxShownLength bytes, cut
  // at a character boundary, with malformed UTF-8 shown as '?'.
  static std::string Shorten(std::string_view s) {
    // Three bytes are kept for the "..." that marks a cut.
    const std::size_t limit = TokenInfoObj::kMaxShownLength - 3;
    std::string out;
    std::size_t i = 0;
    while (i < s.size() && out.size() < limit) {
      const unsigned char c = static_cast<unsigned char>(s[i]);
      const std::size_t n = c < 0x80 ? 1 : Utf8SequenceLength(s, i);
      if (n == 0) {
        out += '?';
        ++i;
      } else if (out.size() + n > limit) {
        break;
      } else {
        out.append(s.substr(i, n));
        i += n;
      }
    }
    if (i < s.size()) out += "...";
    return out;
  }

  // fText is only a view, so the text passed to Tokenize must outlive the lexer, which it does
  // within that call.
  std::string_view fText;
  ParserMessage& fMessages;
  VEXA_TokenSequence& fOut;
  std::size_t fPos = 0;
  int fLine = 1;
  int fColumn = 1;
};

} // namespace

bool CommandTokenizer::Tokenize(std::string_view text, ParserMessage& messages, VEXA_TokenSequence& out) {
  // out is cleared first, so after a failure it holds only this text's tokens up to the error.
  out.Clear();
  Lexer lexer(text, messages, out);
  return lexer.Run();
}
