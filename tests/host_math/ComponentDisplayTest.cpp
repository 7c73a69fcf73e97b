/*
 * Checks DisplayContext, which writes one labelled line per value to an attached output stream and
 * nothing when it has no stream. DisplayEverything calls each display method once with sample
 * values, including missing ones, so both tests drive the same sequence.
 */
#include <sstream>
#include <vector>

#include <gtest/gtest.h>

#include "host/math/MCComponentDisplay.h"
#include "host/math/MCMV.h"

namespace {

using MCComponentDisplay::DisplayContext;

void DisplayEverything(const DisplayContext& d) {
  MCBitSet set(5);
  set.Set(1);
  set.Set(4);
  MCSymMatrix s(2);
  s.SetElem(1, 0, 0.5);
  MCRectMatrix r(1, 2);
  // A missing element is written as sysmis, as the expected text shows.
  r.SetElem(0, 1, MCMV::gMissingValue);
  d.DisplayStart("QVRAlgorithm");
  d.DisplayText("plain");
  d.DisplayB("Flag", true);
  d.DisplayI("Count", -3);
  d.DisplayD("Deviance value", 0.1);
  d.DisplayD("Missing", MCMV::gMissingValue);
  // With three digits, 2/3 appears as 0.667.
  d.DisplayDF("Fixed", 2.0 / 3.0, 3);
  d.DisplayS("Name", "x");
  d.DisplayIV("Codes", std::vector<int>{1, 2});
  d.DisplayDV("Values", std::vector<double>{1.5, MCMV::gMissingValue});
  d.DisplayBS("Set", set);
  d.DisplaySM("Sym", s);
  d.DisplayRM("Rect", r);
  d.DisplayEnd("QVRAlgorithm");
}

TEST(ComponentDisplay, OffByDefaultWritesNothing) {
  // A default-constructed context has no stream.
  const DisplayContext off;
  EXPECT_FALSE(off.IsOn());
  DisplayEverything(off);  // must not touch any stream
}

TEST(ComponentDisplay, WritesLabelledLinesWhenOn) {
  std::ostringstream out;
  DisplayContext on(&out);
  EXPECT_TRUE(on.IsOn());
  DisplayEverything(on);
  // Each matrix prints a header with its size, then one indented line per row; the symmetric
  // matrix shows both triangles.
  EXPECT_EQ(out.str(),
            "QVRAlgorithm display start\n"
            "plain\n"
            "Flag: true\n"
            "Count: -3\n"
            "Deviance value: 0.1\n"
            "Missing: sysmis\n"
            "Fixed: 0.667\n"
            "Name: x\n"
            "Codes: 1 2\n"
            "Values: 1.5 sysmis\n"
            "Set (size 5): 1 4\n"
            "Sym (2 x 2):\n"
            "  0 0.5\n"
            "  0.5 0\n"
            "Rect (1 x 2):\n"
            "  0 sysmis\n"
            "QVRAlgorithm display end\n");
  // Setting a null stream turns the output off again.
  on.SetStream(nullptr);
  on.DisplayText("gone");
  EXPECT_EQ(out.str().find("gone"), std::string::npos);
}

} // namespace
