// Data as users have it: the example's data written as statistics packages'
// files (with ReadStat's writer, labels and levels in the file where the
// format holds them, from the dictionary file where it does not) and as
// compressed CSV give the tables of the CSV file with its dictionary, byte
// for byte; --describe prints the dictionary korvel reads or infers;
// --save-data writes the format back; a bad data file ends the run with one
// message, exit status 2 and nothing written.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <readstat.h>

#include "cli_test_util.h"
#include "tests/support/stat_file_writer.h"

namespace {

using namespace clitest;
using stattest::StatColumn;
using stattest::StatFile;
using stattest::StatFormat;

// Every test in this file runs this one Poisson command with an offset, so two runs can be
// compared byte for byte. Its final character is the period that ends the command, which
// SaveDataWritesTheFormatBack replaces to append a subcommand.
const char* kCommand =
    "KORVEL Claims BY District Group Age /MODEL District Group Age OFFSET=logHolders DISTRIBUTION=POISSON "
    "LINK=LOG /PRINT MODELINFO CPS FIT SUMMARY SOLUTION(EXPONENTIATED).";

// Both paths are relative to the test data directory and lead to the shipped example, so the tests
// use the same files as the documentation example.
std::string ExampleData() { return TestData("../../examples/insurance.csv"); }
std::string ExampleDictionary() { return TestData("../../examples/insurance.json"); }

// The example as a statistics package's file: its values, and from the
// dictionary korvel reads for the CSV file the formats, labels, value labels
// and (where the format holds them) the levels.
StatFile ExampleAsStatFile(const json& dictionary, StatFormat format) {
  StatFile file;
  file.fLabel = dictionary.value("label", "");
  // The whole CSV file is read at once; the first getline below consumes its header, which is
  // never consulted.
  std::istringstream in(ReadFile(ExampleData()));
  std::string line;
  std::getline(in, line);
  // Columns are built in the order of the dictionary's variables, and each data row is later split
  // in that same order. The CSV columns must therefore appear in dictionary order for values to
  // land under the right name.
  for (const json& v : dictionary["variables"]) {
    StatColumn c;
    c.fName = v["name"].get<std::string>();
    c.fLabel = v.value("label", "");
    const int width = v["width"].get<int>();
    const int decimals = v["decimals"].get<int>();
    // Each format gets the same width and decimals in its own notation. For width 8 and decimals 2
    // this gives "%8.2f" for .dta, "8.2" for .sas7bdat, and "F8.2" for .sav and .zsav.
    c.fFormat = format == StatFormat::Dta ? "%" + std::to_string(width) + "." + std::to_string(decimals) + "f"
                : format == StatFormat::Sas7bdat ? std::to_string(width) + "." + std::to_string(decimals)
                                                 : "F" + std::to_string(width) + "." + std::to_string(decimals);
    if (v.contains("value_labels")) {
      stattest::StatLabelSet set{.fName = c.fName};
      // Value-label keys are JSON strings turned into numbers by std::stod; for example, "3"
      // becomes 3.0 and keeps its label text.
      for (const auto& [value, label] : v["value_labels"].items()) set.fvNumeric.emplace_back(std::stod(value), label.get<std::string>());
      file.fvLabelSets.push_back(set);
      // The label set is named after its column, so each labelled column points at its own set.
      c.fLabelSet = c.fName;
    }
    const std::string measure = v.value("measure", "");
    // Any measure other than "nominal" or "ordinal", including a missing one, is written as scale.
    c.fMeasure = measure == "nominal" ? READSTAT_MEASURE_NOMINAL
                 : measure == "ordinal" ? READSTAT_MEASURE_ORDINAL
                                        : READSTAT_MEASURE_SCALE;
    file.fvColumns.push_back(c);
  }
  // Each remaining line is one case, with one cell consumed per column.
  while (std::getline(in, line)) {
    std::istringstream row(line);
    std::string cell;
    for (StatColumn& c : file.fvColumns) {
      std::getline(row, cell, ',');
      // Every column is stored as numbers. A cell std::stod cannot convert throws
      // std::invalid_argument, so the example's cells must all be numeric.
      c.fvNumbers.push_back(std::stod(cell));
    }
  }
  return file;
}

struct FormatCase {
  StatFormat fFormat;
  const char* fExtension;
  bool fbNeedsDictionary; // the format holds no levels (or labels): the dictionary file gives them
};

TEST(DataFormats, EachFormatGivesTheTablesOfTheCsvFile) {
  ScratchDir dir;
  // The dictionary korvel itself reports for the CSV file with its dictionary serves two purposes:
  // it is the source for building each package file and the expected --describe output for formats
  // that carry their own dictionary.
  const RunResult described = RunKorvel({"--describe", "--data", ExampleData(), "--dictionary", ExampleDictionary()}, dir);
  ASSERT_EQ(described.fExit, 0) << described.fErr;
  const json dictionary = json::parse(described.fOut);
  // This CSV run is the reference output that every other format must reproduce exactly.
  const RunResult expected = RunKorvel({"--data", ExampleData(), "--dictionary", ExampleDictionary(), "--no-progress",
                                        "--command", kCommand}, dir);
  ASSERT_EQ(expected.fExit, 0) << expected.fErr;
  // This guards against two failing runs matching each other: the reference must actually contain
  // the estimates table.
  ASSERT_NE(expected.fOut.find("Parameter Estimates"), std::string::npos);

  // .sav and .zsav are read on their own; .dta and .sas7bdat also get the dictionary file, as
  // fbNeedsDictionary marks.
  for (const FormatCase& f : {FormatCase{StatFormat::Sav, ".sav", false}, FormatCase{StatFormat::Zsav, ".zsav", false},
                              FormatCase{StatFormat::Dta, ".dta", true},
                              FormatCase{StatFormat::Sas7bdat, ".sas7bdat", true}}) {
    SCOPED_TRACE(f.fExtension);
    const std::string path = dir.File(std::string("insurance") + f.fExtension);
    ASSERT_EQ(stattest::WriteStatFile(path, f.fFormat, ExampleAsStatFile(dictionary, f.fFormat)), "");
    std::vector<std::string> args{"--data", path, "--no-progress", "--command", kCommand};
    if (f.fbNeedsDictionary) args.insert(args.end(), {"--dictionary", ExampleDictionary()});
    const RunResult run = RunKorvel(args, dir);
    ASSERT_EQ(run.fExit, 0) << run.fErr;
    EXPECT_EQ(run.fOut, expected.fOut);
    // Only formats read without a dictionary file can be expected to describe themselves exactly
    // as the CSV file with its dictionary does.
    if (!f.fbNeedsDictionary) {
      // The file's own dictionary is the CSV file's with its dictionary.
      const RunResult describe = RunKorvel({"--describe", "--data", path}, dir);
      ASSERT_EQ(describe.fExit, 0) << describe.fErr;
      EXPECT_EQ(json::parse(describe.fOut), dictionary);
    }
  }
}

TEST(DataFormats, CompressedCsvGivesTheTablesOfThePlainFile) {
  ScratchDir dir;
  const RunResult expected = RunKorvel({"--data", ExampleData(), "--dictionary", ExampleDictionary(), "--no-progress",
                                        "--command", kCommand}, dir);
  ASSERT_EQ(expected.fExit, 0) << expected.fErr;
  // Each tool runs through the shell and must be on the PATH. With -c the compressed stream goes
  // to standard output, which is redirected into the scratch file.
  for (const auto& [tool, extension] : {std::pair<std::string, std::string>{"gzip", ".gz"}, {"zstd", ".zst"}}) {
    const std::string compressed = dir.File("insurance.csv" + extension);
    const std::string command = tool + " -q -c '" + ExampleData() + "' > '" + compressed + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const RunResult run = RunKorvel({"--data", compressed, "--dictionary", ExampleDictionary(), "--no-progress",
                                     "--command", kCommand}, dir);
    ASSERT_EQ(run.fExit, 0) << run.fErr;
    EXPECT_EQ(run.fOut, expected.fOut) << extension;
    // --data-format for a name that does not say it.
    const std::string renamed = dir.File("insurance" + extension + ".data");
    std::filesystem::copy_file(compressed, renamed);
    const RunResult named = RunKorvel({"--data", renamed, "--data-format", "csv" + extension, "--dictionary",
                                       ExampleDictionary(), "--no-progress", "--command", kCommand}, dir);
    ASSERT_EQ(named.fExit, 0) << named.fErr;
    EXPECT_EQ(named.fOut, expected.fOut) << extension;
  }
}

TEST(DataFormats, DescribeInfersTheDictionaryOfACsvFile) {
  ScratchDir dir;
  // Column name holds strings, and the second case leaves score empty, so inference must handle
  // both text and a missing number.
  const std::string data = dir.Write("d.csv", "id,name,score\n1,ann,2.25\n2,bo,\n");
  const RunResult run = RunKorvel({"--describe", "--data", data}, dir);
  ASSERT_EQ(run.fExit, 0) << run.fErr;
  const json d = json::parse(run.fOut);
  ASSERT_EQ(d["variables"].size(), 3u);
  EXPECT_EQ(d["variables"][1]["type"], "string");
  // A width of 3 is the length of the longest value, "ann".
  EXPECT_EQ(d["variables"][1]["width"], 3);
  EXPECT_EQ(d["variables"][2]["type"], "numeric");
  // Two decimals come from 2.25, the only score given.
  EXPECT_EQ(d["variables"][2]["decimals"], 2);
  // Written to --output, it reads back as the dictionary of the same data.
  const std::string written = dir.File("d.json");
  // Writing to --output and then reading back as --dictionary must both reproduce the inferred
  // dictionary unchanged.
  ASSERT_EQ(RunKorvel({"--describe", "--data", data, "--output", written}, dir).fExit, 0);
  EXPECT_EQ(json::parse(ReadFile(written)), d);
  const RunResult again = RunKorvel({"--describe", "--data", data, "--dictionary", written}, dir);
  ASSERT_EQ(again.fExit, 0) << again.fErr;
  EXPECT_EQ(json::parse(again.fOut), d);
  // --describe runs no command.
  const RunResult both = RunKorvel({"--describe", "--data", data, "--command", "KORVEL score."}, dir);
  // Combining --describe with --command is refused with status 2.
  EXPECT_EQ(both.fExit, 2);
  EXPECT_NE(both.fErr.find("--describe prints the data set's dictionary and runs no command"), std::string::npos);
}

TEST(DataFormats, SaveDataWritesTheFormatBack) {
  ScratchDir dir;
  // The final period is replaced by " /SAVE MEANPRED.", so the saved data gains the variable
  // MeanPredicted.
  const std::string command = std::string(kCommand).replace(std::string(kCommand).size() - 1, 1, " /SAVE MEANPRED.");
  for (const std::string extension : {".sav", ".dta", ".sas7bdat", ".xpt"}) {
    SCOPED_TRACE(extension);
    const std::string saved = dir.File("saved" + extension);
    const RunResult run = RunKorvel({"--data", ExampleData(), "--dictionary", ExampleDictionary(), "--no-progress",
                                     "--save-data", saved, "--command", command},
                                    dir);
    ASSERT_EQ(run.fExit, 0) << run.fErr;
    // These formats get no JSON dictionary written beside them; their labels must therefore be
    // inside the file itself.
    EXPECT_FALSE(std::filesystem::exists(dir.File("saved" + extension + ".json")));
    const RunResult describe = RunKorvel({"--describe", "--data", saved}, dir);
    ASSERT_EQ(describe.fExit, 0) << describe.fErr;
    const json d = json::parse(describe.fOut);
    // Seven variables means MeanPredicted, at index 6, comes after the six variables that precede
    // it.
    ASSERT_EQ(d["variables"].size(), 7u);
    EXPECT_EQ(d["variables"][6]["name"], "MeanPredicted");
    EXPECT_EQ(d["variables"][1]["label"], "District of residence");
    if (extension == ".sav" || extension == ".dta")
      EXPECT_EQ(d["variables"][1]["value_labels"]["3"], "4 (major cities)");
    // The measure is checked for .sav only.
    if (extension == ".sav") EXPECT_EQ(d["variables"][2]["measure"], "ordinal");
  }
  // A .dta file labels whole numbers only: refused, naming the variable, nothing written.
  const std::string data = dir.Write("d.csv", "y,x\n1,2.5\n2,1\n3,4\n5,3\n");
  // A value label on 2.5 cannot be stored in a .dta file, which is the case the refusal must name.
  const std::string dictionary = dir.Write("d.json", R"json({"variables": [{"name": "x", "value_labels": {"2.5": "half"}}]})json");
  const RunResult refused = RunKorvel({"--data", data, "--dictionary", dictionary, "--no-progress", "--save-data",
                                       dir.File("saved2.dta"), "--command", "KORVEL y WITH x /MODEL x."},
                                      dir);
  // This refusal exits with 1, not the 2 used for a bad data file or bad options, and the partial
  // .dta must not remain.
  EXPECT_EQ(refused.fExit, 1);
  EXPECT_NE(refused.fErr.find("saved2.dta, variable x: the value label of 2.5 cannot be written to a .dta file"),
            std::string::npos)
      << refused.fErr;
  EXPECT_FALSE(std::filesystem::exists(dir.File("saved2.dta")));
  // Saving to a compressed CSV name is refused with status 2 before anything is written.
  const RunResult compressed = RunKorvel({"--data", ExampleData(), "--no-progress", "--save-data",
                                          dir.File("saved.csv.gz"), "--command", kCommand},
                                         dir);
  EXPECT_EQ(compressed.fExit, 2);
  EXPECT_NE(compressed.fErr.find("korvel writes CSV uncompressed"), std::string::npos) << compressed.fErr;
  EXPECT_FALSE(std::filesystem::exists(dir.File("saved.csv.gz")));
}

TEST(DataFormats, ABadDataFileEndsTheRunWithOneMessageAndNothingWritten) {
  ScratchDir dir;
  const std::string good = dir.File("good.dta");
  StatFile file;
  file.fvColumns.push_back(StatColumn{.fName = "y", .fvNumbers = {1, 2, 3, 4, 5, 6}});
  file.fvColumns.push_back(StatColumn{.fName = "x", .fvNumbers = {2, 1, 4, 3, 6, 5}});
  ASSERT_EQ(stattest::WriteStatFile(good, StatFormat::Dta, file), "");
  // These are the bytes of a valid .dta file, which the loop cuts short by 30 bytes to make a
  // truncated one.
  const std::string bytes = ReadFile(good);
  const std::string gzipped = dir.File("data.csv.gz");
  // The gzip stream is cut to its first 20 bytes, so decompression fails partway.
  ASSERT_EQ(std::system(("printf 'y,x\\n1,2\\n2,1\\n3,4\\n' | gzip -c | head -c 20 > '" + gzipped + "'").c_str()), 0);
  // There are three bad inputs: a truncated .dta, a truncated gzip CSV, and plain CSV text under a
  // .sas7bdat name.
  for (const std::string& path : {dir.Write("cut.dta", bytes.substr(0, bytes.size() - 30)), gzipped,
                                  dir.Write("text.sas7bdat", "y,x\n1,2\n")}) {
    const std::string output = dir.File("out.txt");
    // Both --output and --save-data are given so the test can check that neither file is created
    // when the data cannot be read.
    const RunResult run = RunKorvel({"--data", path, "--no-progress", "--output", output, "--save-data",
                                     dir.File("saved.csv"), "--command", "KORVEL y WITH x /MODEL x."},
                                    dir);
    EXPECT_EQ(run.fExit, 2) << path;
    ASSERT_EQ(run.ErrorLines().size(), 1u) << run.fErr;
    // The single error names the file, followed by ": ".
    EXPECT_NE(run.ErrorLines()[0].find(path + ": "), std::string::npos) << run.fErr;
    EXPECT_FALSE(std::filesystem::exists(output));
    EXPECT_FALSE(std::filesystem::exists(dir.File("saved.csv")));
  }
  // An unknown --data-format value exits with 2 and names the format.
  const RunResult unknown = RunKorvel({"--data", good, "--data-format", "xls", "--command", "KORVEL y."}, dir);
  EXPECT_EQ(unknown.fExit, 2);
  EXPECT_NE(unknown.fErr.find("Unknown data format 'xls'"), std::string::npos) << unknown.fErr;
}

} // namespace
