// Catalogue texts: placeholder substitution, the list constructs and their
// readable separators, and the procedure's table of full English texts.
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>
#include <vector>

#include "host/procedure/output/FacSTDictionary.h"
#include "host/procedure/output/FacSTDictionaryTexts.h"
#include "host/procedure/output/TextFormat.h"

namespace {

using Elements = std::vector<std::vector<std::string>>;

// A list argument of two elements, each a variable and its value; several format cases and the
// dictionary tests reuse it, so each expansion of it is expected as "region = North, year = 2020".
const TextArgument kSplit = TextArgument::List({{"region", "North"}, {"year", "2020"}});

// One table-driven case: fName is streamed with a failure to tell which case broke, and fvArgs are
// numbered from 1 by the placeholders ^1, ^2 and so on.
struct FormatCase {
  const char* fName;
  std::string fText;
  std::vector<TextArgument> fvArgs;
  std::string fExpected;
};

// In a list construct "[first:rest]n", n picks the argument; "%k" in the first template and "^k"
// in the second are fields of an element. Traced with kSplit, "[%1 = %2:,^1 = ^2:]1" gives "region
// = North", then ",year = 2020" for the second element, and the bare comma is shown as ", ". A
// star separator goes the other way: "* " is shown as "*".
TEST(TextFormat, SubstitutesPlaceholdersAndExpandsLists) {
  const std::vector<FormatCase> cases = {
      {"plain placeholders", "Tests ^1 failed for ^2", {"Type I", "x"}, "Tests Type I failed for x"},
      {"order as numbered", "^2 before ^1", {"a", "b"}, "b before a"},
      {"missing argument is empty", "value ^3.", {"a"}, "value ."},
      {"no placeholder", "Parameter is redundant", {}, "Parameter is redundant"},
      {"one pass: arguments are not expanded", "^1 and ^2", {"^2", "[%1:,^1:]1"}, "^2 and [%1:,^1:]1"},
      {"split list, tight separator made readable",
       "split [%1 = %2:,^1 = ^2:]1",
       {kSplit},
       "split region = North, year = 2020"},
      {"split list after plain arguments",
       "Response category ^1, reference category ^2, split [%1 = %2:,^1 = ^2:]3",
       {"Yes", "No", kSplit},
       "Response category Yes, reference category No, split region = North, year = 2020"},
      {"one element only uses the first template",
       "[%1 = %2:,^1 = ^2:]1",
       {TextArgument::List({{"region", "North"}})},
       "region = North"},
      {"empty list", "Fixed ([%1:, ^1:]1)", {TextArgument::List({})}, "Fixed ()"},
      {"list of single fields", "Metric = [%1:,^1:]1", {TextArgument::List({{"1"}, {"2"}, {"4"}})}, "Metric = 1, 2, 4"},
      {"effects joined by star",
       "Estimated Marginal Means [%1:* ^1:]1",
       {TextArgument::List({{"a"}, {"b"}, {"c"}})},
       "Estimated Marginal Means a*b*c"},
      {"tight star",
       "tests the effect of [%1:*^1:]1...",
       {TextArgument::List({{"a"}, {"b"}})},
       "tests the effect of a*b..."},
      {"spaced separator kept",
       "Model [%1:, ^1:]2 Offset ^3",
       {"y", TextArgument::List({{"(Intercept)"}, {"x"}}), "off"},
       "Model (Intercept), x Offset off"},
      {"compact equals kept",
       "Covariates in model [%1=%2:, ^1=^2:]1",
       {TextArgument::List({{"x", "1.5"}, {"z", "2"}})},
       "Covariates in model x=1.5, z=2"},
      {"two lists",
       "Split [%1 = %2:,^1 = ^2:]1...Covariates [%1=%2:, ^1=^2:]2",
       {kSplit, TextArgument::List({{"x", "3"}})},
       "Split region = North, year = 2020...Covariates x=3"},
      {"list used as plain placeholder", "split ^1", {kSplit}, "split region = North, year = 2020"},
      {"plain argument used as list", "[%1:, ^1:]1 only", {"x"}, "x only"},
      {"list argument absent", "none [%1:, ^1:]2 here", {"a"}, "none  here"},
      {"escaped colon", "Trials variable\\: ^1", {"n"}, "Trials variable: n"},
      {"escaped colon inside a template", "[%1\\:%2:; ^1\\:^2:]1", {kSplit}, "region:North; year:2020"},
      {"unterminated construct is literal", "a [%1:, ^1 b", {"x"}, "a [%1:, x b"},
      {"construct without index is literal", "[%1 = %2:,^1 = ^2:]", {}, "[%1 = %2:, = :]"},
      {"bracket in ordinary text", "[ a = 1* b = 2 ]", {}, "[ a = 1* b = 2 ]"},
      {"caret that is no placeholder", "x^y and ^0", {"a"}, "x^y and ^0"},
  };
  // EXPECT rather than ASSERT, so one failing case does not hide the ones after it.
  for (const FormatCase& c : cases) {
    EXPECT_EQ(FormatText(c.fText, c.fvArgs), c.fExpected) << c.fName;
  }
}

// Joined gives the same text a list yields as a plain placeholder, and a plain argument behaves as
// a list of one single-field element.
TEST(TextFormat, ListArgumentJoinsReadably) {
  EXPECT_EQ(kSplit.Joined(), "region = North, year = 2020");
  EXPECT_EQ(TextArgument("plain").Joined(), "plain");
  EXPECT_EQ(TextArgument("plain").GetElements(), (Elements{{"plain"}}));
  EXPECT_TRUE(kSplit.IsList());
}

TEST(FacSTDictionary, LooksUpFullTextsOfTheSelectedProcedure) {
  FacSTDictionary dictionary;
  const std::string key = "Cases used listwise in korvel ...";
  // With no procedure selected, a key comes back unchanged.
  EXPECT_EQ(dictionary.LookUp(key), key); // no procedure selected
  // An unknown name is refused and the selection stays as it was, so the next lookup still returns
  // the key.
  EXPECT_FALSE(dictionary.SetProcedure("NOSUCH"));
  EXPECT_EQ(dictionary.LookUp(key), key);
  // The name is matched without regard to case and kept in upper case, as the GetProcedure check
  // shows.
  EXPECT_TRUE(dictionary.SetProcedure("korvel"));
  EXPECT_EQ(dictionary.GetProcedure(), "KORVEL");
  EXPECT_EQ(dictionary.LookUp(key),
            "Statistics are based on the cases with valid data for all variables in the model.");
  // A key that has no entry in the table is returned as itself.
  EXPECT_EQ(dictionary.LookUp("Parameter Estimates"), "Parameter Estimates"); // its own text
  // The full text is formatted with the arguments given for the key, so both must use the same
  // argument numbers.
  EXPECT_EQ(dictionary.LookUp("Error building model for split [%1 = %2:,^1 = ^2:]1...", {kSplit}),
            "An error occurred while the model was built for split region = North, year = 2020.");
  EXPECT_EQ(dictionary.LookUp("Dependent ^1 Model [%1:, ^1:]2", {"y", TextArgument::List({{"(Intercept)"}, {"x*z"}})}),
            "Dependent Variable: y. Model: (Intercept), x*z.");
  // The key whose list shares the number of its first placeholder takes the
  // test type first and the split values second.
  EXPECT_EQ(dictionary.LookUp("Tests ^1 failed for split [%1 = %2:,^1 = ^2:]1 ...", {"Type III", kSplit}),
            "The Type III tests could not be computed for split region = North, year = 2020.");

  // An added entry replaces the built-in text for the same key of that procedure; the empty
  // procedure name adds a common entry.
  dictionary.AddText("KORVEL", "Parameter Estimates", "Estimates of the Parameters");
  dictionary.AddText("", "Notes", "Remarks");
  EXPECT_EQ(dictionary.LookUp("Parameter Estimates"), "Estimates of the Parameters");
  EXPECT_EQ(dictionary.LookUp("Notes"), "Remarks"); // common entries apply to every procedure
}

// The argument numbers a text refers to: "^n" and the n of "[...]n".
std::set<int> ArgumentNumbers(const std::string& text) {
  // Collects argument numbers without duplicates, so a number used twice counts once.
  std::set<int> numbers;
  // Placeholders outside list constructs; constructs are removed first.
  static const std::regex list(R"(\[[^\[\]]*:\]([1-9]))");
  // Text outside the constructs; the "^k" inside a template names a field of an element, not an
  // argument, so it must not be counted.
  std::string rest;
  std::sregex_iterator it(text.begin(), text.end(), list);
  std::size_t last = 0;
  for (; it != std::sregex_iterator(); ++it) {
    numbers.insert(std::stoi((*it)[1].str()));
    // The positions count from the start of text, so this takes the gap between the previous
    // construct's end and this one's start. Traced with "Tests ^1 failed for split [...]1 ...",
    // the construct gives {1}, and the rest "Tests ^1 failed for split  ..." adds 1 again, so the
    // result is {1}.
    rest += text.substr(last, static_cast<std::size_t>(it->position()) - last);
    last = static_cast<std::size_t>(it->position() + it->length());
  }
  rest += text.substr(last);
  // Only one digit is read after the caret, the same range as the construct index.
  static const std::regex plain(R"(\^([1-9]))");
  for (std::sregex_iterator p(rest.begin(), rest.end(), plain); p != std::sregex_iterator(); ++p) {
    numbers.insert(std::stoi((*p)[1].str()));
  }
  return numbers;
}

TEST(FacSTDictionary, FullTextsKeepTheirKeysArgumentsAndExpandCleanly) {
  // Keys left out of the argument-number check below, since the text of this key numbers its
  // arguments differently from the key.
  const std::set<std::string> renumbered = {"Tests ^1 failed for split [%1 = %2:,^1 = ^2:]1 ..."};
  // Nine list arguments, each of two two-field elements, cover every number from 1 to 9 that
  // ArgumentNumbers can report, so every placeholder and construct has something to expand.
  const std::vector<TextArgument> args(9, TextArgument::List({{"A", "B"}, {"C", "D"}}));
  for (const FacSTEntry& e : KorvelEnglishTexts()) {
    const std::string key(e.fKey);
    const std::string text(e.fText);
    if (renumbered.count(key) == 0) {
      // Each argument a full text uses must also be one its key uses, or the text would refer to
      // an argument that callers of the key never pass.
      const std::set<int> inKey = ArgumentNumbers(key);
      for (int n : ArgumentNumbers(text)) EXPECT_EQ(inKey.count(n), 1u) << key << " -> argument " << n;
    }
    // Every construct of the text is complete: nothing of the syntax is left.
    const std::string shown = FormatText(text, args);
    // A construct that fails to parse is kept literally, as the unterminated case above shows, so
    // a leftover "%1", caret or "..." reveals it.
    EXPECT_EQ(shown.find("%1"), std::string::npos) << key << " -> " << shown;
    EXPECT_EQ(shown.find('^'), std::string::npos) << key << " -> " << shown;
    EXPECT_EQ(shown.find("..."), std::string::npos) << key << " -> " << shown;
  }
}

} // namespace
