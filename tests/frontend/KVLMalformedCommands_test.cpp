// Malformed commands never crash the parse: each is refused with exactly one
// error. A deterministic mutation of valid commands (tokens dropped,
// repeated, swapped or replaced) checks the same invariant broadly: an
// accepted command has no error, a refused one exactly one.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "KVLParseFixture.h"

namespace kvltest {
namespace {

// Each command is malformed in a single place: in the leading specification, a subcommand's value
// or qualifier, an empty subcommand, a repeated MODEL, an unterminated literal, text after the
// terminator, or the command name.
const char* const kMalformed[] = {
    "KORVEL",
    "KORVEL y",
    "KORVEL /",
    "KORVEL y /",
    "KORVEL y BY /MODEL",
    "KORVEL y WITH /MODEL",
    "KORVEL y BY a BY b /MODEL",
    "KORVEL 3 /MODEL",
    "KORVEL 'y' /MODEL",
    "KORVEL y OF /MODEL",
    "KORVEL ev OF nt OF 3 /MODEL",
    "KORVEL ev OF -4 /MODEL",
    "KORVEL y ( /MODEL",
    "KORVEL y (ORDER) /MODEL",
    "KORVEL y (COLOR=RED) /MODEL",
    "KORVEL y BY a (ORDER=ASC REFERENCE=FIRST) /MODEL a",
    "KORVEL y BY a /MODEL a(",
    "KORVEL y BY a /MODEL a)",
    "KORVEL y BY a /MODEL ()",
    "KORVEL y BY a /MODEL a* *a",
    "KORVEL y BY a /MODEL a DISTRIBUTION=",
    "KORVEL y BY a /MODEL a DISTRIBUTION=CAUCHY",
    "KORVEL y BY a /MODEL a DISTRIBUTION=TWEEDIE",
    "KORVEL y BY a /MODEL a DISTRIBUTION=TWEEDIE(2)",
    "KORVEL y BY a /MODEL a DISTRIBUTION=NEGBIN(-1)",
    "KORVEL y BY a /MODEL a LINK=POWER",
    "KORVEL y BY a /MODEL a LINK=CUM",
    "KORVEL y BY a /MODEL a OFFSET=nosuch",
    "KORVEL y BY a /MODEL a OFFSET=off off",
    "KORVEL y BY a /MODEL a SCALEWEIGHT=2",
    "KORVEL y BY a /MODEL a SCALEWEIGHT=sw w",
    "KORVEL y BY a /MODEL a INTERCEPT=MAYBE",
    "KORVEL y BY a /MODEL a /MODEL a",
    "KORVEL y BY a /CRITERIA",
    "KORVEL y BY a /CRITERIA CILEVEL=100",
    "KORVEL y BY a /CRITERIA MAXITERATIONS=-1",
    "KORVEL y BY a /CRITERIA MAXITERATIONS=2.5",
    "KORVEL y BY a /CRITERIA MAXSTEPHALVING=0",
    "KORVEL y BY a /CRITERIA SINGULAR=0",
    "KORVEL y BY a /CRITERIA ANALYSISTYPE=3(SCORE)",
    "KORVEL y BY a /CRITERIA PCONVERGE=1E-6(SOMETIMES)",
    "KORVEL pos /MODEL DISTRIBUTION=GAMMA /CRITERIA INITIAL=1 two",
    "KORVEL pos /MODEL DISTRIBUTION=GAMMA /CRITERIA INITIAL=''",
    "KORVEL pos /MODEL DISTRIBUTION=GAMMA /CRITERIA INITIAL='a.csv' 'b.csv'",
    "KORVEL pos /MODEL DISTRIBUTION=GAMMA /CRITERIA INITIAL=1 NEGBIN",
    "KORVEL y BY a /REPEATED",
    "KORVEL y BY a /REPEATED SUBJECT=",
    "KORVEL y BY a /REPEATED SUBJECT=nosuch",
    "KORVEL y BY a /REPEATED SUBJECT=id CORRTYPE=FIXED(1.5)",
    "KORVEL y BY a /REPEATED SUBJECT=id CORRTYPE=MDEPENDENT(0)",
    "KORVEL y BY a /REPEATED SUBJECT=id UPDATECORR=-1",
    "KORVEL y BY a /EMMEANS TABLES=nosuch",
    "KORVEL y BY a /EMMEANS TABLES=a a",
    "KORVEL y BY a WITH x /EMMEANS TABLES=a CONTROL=x",
    "KORVEL y BY a WITH x /EMMEANS TABLES=a CONTROL=x(HIGH)",
    "KORVEL y BY a /EMMEANS TABLES=a COMPARE=a CONTRAST=SIMPLE()",
    "KORVEL y BY a /EMMEANS TABLES=a COMPARE=a CONTRAST=POLYNOMIAL()",
    "KORVEL y BY a /EMMEANS TABLES=a COMPARE=a CONTRAST=ODD",
    "KORVEL y BY a /EMMEANS TABLES=a PADJUST=TUKEY",
    "KORVEL y BY a /MISSING",
    "KORVEL y BY a /MISSING CLASSMISSING=SOMETIMES",
    "KORVEL y BY a /PRINT",
    "KORVEL y BY a /PRINT HISTORY(0)",
    "KORVEL y BY a /PRINT SOLUTION(LOG)",
    "KORVEL y BY a /PRINT CPS(2)",
    "KORVEL y BY a /PRINT TABLES",
    "KORVEL y BY a /SAVE",
    "KORVEL y BY a /SAVE XBPRED(1abc)",
    "KORVEL y BY a /SAVE XBPRED(a b)",
    "KORVEL y BY a /SAVE RESID(TO)",
    "KORVEL y BY a /OUTFILE",
    "KORVEL y BY a /OUTFILE COVB=3",
    "KORVEL y BY a /OUTFILE MODEL=''",
    "KORVEL y BY a /UNKNOWN",
    "KORVEL y BY a /MODEL a DISTRIBUTION='unterminated",
    "KORVEL y BY a /MODEL a . more",
    "REGRESS y BY a /MODEL a",
};

class MalformedCommands : public ::testing::TestWithParam<const char*> {};

// Only error-level messages are counted, so warnings raised along the way do not break the
// one-error rule.
TEST_P(MalformedCommands, FailWithExactlyOneError) {
  const ParseResult r = Parse(GetParam());
  EXPECT_FALSE(r.fbOk) << GetParam();
  EXPECT_EQ(r.Count(MessageLevel::Error), 1) << GetParam() << "\n" << Describe(r.fvMessages);
}

INSTANTIATE_TEST_SUITE_P(Commands, MalformedCommands, ::testing::ValuesIn(kMalformed));

// Splits a command into its tokens' texts (blanks separate; punctuation
// stands alone) so that mutations act on whole tokens.
std::vector<std::string> Pieces(const std::string& text) {
  std::vector<std::string> out;
  std::string current;
  bool inLiteral = false;
  for (const char c : text) {
    // A quote toggles literal mode, and the quote itself is kept in the token; blanks and
    // punctuation inside quotes therefore stay put, so COVB='c.csv' splits into COVB, = and
    // 'c.csv'.
    if (c == '\'') inLiteral = !inLiteral;
    // Only the characters in /=()*,: stand alone, so "-1", "1E-6" and "mp" stay whole, while
    // "XBPRED(eta)" splits into XBPRED, (, eta and ).
    const bool punct = !inLiteral && std::string_view("/=()*,:").find(c) != std::string_view::npos;
    if (!inLiteral && (c == ' ' || punct)) {
      if (!current.empty()) out.push_back(current);
      current.clear();
      if (punct) out.emplace_back(1, c);
    } else {
      current += c;
    }
  }
  // The last token has no blank after it, so it is flushed here.
  if (!current.empty()) out.push_back(current);
  return out;
}

std::string Join(const std::vector<std::string>& pieces) {
  std::string out;
  // A blank goes between every pair of pieces but not before the first, so the mutated text comes
  // out as "KORVEL y BY a ( ... )".
  for (const std::string& p : pieces) out += (out.empty() ? "" : " ") + p;
  return out;
}

TEST(MalformedCommands, MutationsNeverBreakTheOneErrorRule) {
  const std::vector<std::string> valid = {
      "KORVEL y BY a b WITH x /MODEL a b(a) x*x a*x DISTRIBUTION=GAMMA LINK=POWER(-1) OFFSET=off "
      "/CRITERIA METHOD=FISHER(2) MAXITERATIONS=50 PCONVERGE=1E-6(RELATIVE) SCALE=PEARSON CITYPE=PROFILE(1E-4) "
      "/PRINT HISTORY(2) SOLUTION(EXPONENTIATED) LMATRIX /SAVE XBPRED(eta) COOK /OUTFILE COVB='c.csv' MODEL='m.xml'",
      "KORVEL ev OF nt BY a WITH x /MODEL a x /REPEATED SUBJECT=id WITHINSUBJECT=time CORRTYPE=AR(1) "
      "UPDATECORR=2 /EMMEANS TABLES=a COMPARE=a CONTRAST=SIMPLE(1) PADJUST=SEQSIDAK CONTROL=x(MEAN) "
      "/MISSING CLASSMISSING=INCLUDE",
      "KORVEL y (ORDER=DESCENDING) BY a /MODEL a DISTRIBUTION=MULTINOMIAL LINK=CUMPROBIT "
      "/SAVE MEANPRED(cp:4) PREDVAL /EMMEANS TABLES=a /PRINT NONE",
      "KORVEL count BY a /MODEL a DISTRIBUTION=NEGBIN(MLE) /CRITERIA INITIAL=1 2 NEGBIN(0.5) "
      "/EMMEANS TABLES=a COMPARE=a CONTRAST=POLYNOMIAL(1, 2, 4)",
  };
  // Replacements mix punctuation, role words, keywords, known and unknown variables, and numbers
  // on either side of common bounds.
  const std::vector<std::string> pool = {"/",     "=",    "(",     ")",    "*",   ",",     ":",     "BY",
                                         "WITH",  "OF",   "a",     "x",    "y",   "nosuch", "3",    "-1",
                                         "0",     "1E-17", "'f.csv'", "MODEL", "NONE", "MLE", "NEGBIN", "ALL"};
  // The fixed seed makes every run produce the same sequence of mutations, so a failing text can
  // be reproduced.
  std::mt19937 random(20240613u);
  int accepted = 0;
  int refused = 0;
  for (const std::string& command : valid) {
    const std::vector<std::string> base = Pieces(command);
    // Every base command must parse cleanly, so any failure below comes from the mutations.
    ASSERT_TRUE(Parse(command).fbOk) << command;
    for (int trial = 0; trial < 400; ++trial) {
      std::vector<std::string> p = base;
      // Each trial makes one to three edits.
      const int nEdits = 1 + static_cast<int>(random() % 3);
      // Editing stops once only the command name is left.
      for (int e = 0; e < nEdits && p.size() > 1; ++e) {
        // i ranges from 1 to size-1, so index 0, the command name, is never edited; with 10 pieces
        // i falls in 1 to 9.
        const std::size_t i = 1 + random() % (p.size() - 1);  // keep the command name
        // The four edits are deleting piece i, duplicating it in place, swapping it with the next
        // piece (nothing happens at the last piece), or replacing it with a word from the pool.
        switch (random() % 4) {
          case 0: p.erase(p.begin() + static_cast<std::ptrdiff_t>(i)); break;
          case 1: p.insert(p.begin() + static_cast<std::ptrdiff_t>(i), p[i]); break;
          case 2:
            if (i + 1 < p.size()) std::swap(p[i], p[i + 1]);
            break;
          default: p[i] = pool[random() % pool.size()]; break;
        }
      }
      const std::string text = Join(p);
      const ParseResult r = Parse(text);
      const int errors = r.Count(MessageLevel::Error);
      // An accepted mutation must report no error, and a refused one exactly one.
      if (r.fbOk) {
        ++accepted;
        EXPECT_EQ(errors, 0) << text << "\n" << Describe(r.fvMessages);
      } else {
        ++refused;
        EXPECT_EQ(errors, 1) << text << "\n" << Describe(r.fvMessages);
      }
    }
  }
  // The mutations exercise both outcomes.
  EXPECT_GT(accepted, 0);
  // Both counters must be positive, which shows the 1600 trials reached both the accepted and the
  // refused path.
  EXPECT_GT(refused, 0);
}

} // namespace
} // namespace kvltest
