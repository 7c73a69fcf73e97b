// The model-file pooling: the name of each split group's file, and documents
// that reach their files only when the run completes them, each whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "host/procedure/data/VEXA_PMMLPooling.h"

namespace {

namespace fs = std::filesystem;

std::string Slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Sorted so that comparisons do not depend on the order in which the directory is iterated.
std::vector<std::string> Listing(const fs::path& dir) {
  std::vector<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

class PMMLPooling : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the trailing Xs in place, so the pattern must be a writable array; it
    // returns null on failure.
    char pattern[] = "/tmp/korvel_pmml_pooling_XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    fDir = pattern;
  }
  // Removes the directory with any files a test left behind, so each test starts in an empty
  // directory.
  void TearDown() override { fs::remove_all(fDir); }
  fs::path fDir;
};

TEST_F(PMMLPooling, FileNamesOfTheSplitGroups) {
  struct NameCase {
    std::string fGiven;
    bool fbSplit;
    int fGroup;
    std::string fExpected;
  };
  // Without a split the group is ignored. With a split, group n becomes "_split" followed by n +
  // 1, put before the last extension of the file name only. Dots in directory names are skipped,
  // and a name without an extension gets the suffix at its end.
  const std::vector<NameCase> cases{
      {"model.xml", false, 0, "model.xml"},
      {"model.xml", false, 3, "model.xml"},
      {"model.xml", true, 0, "model_split1.xml"},
      {"model.xml", true, 11, "model_split12.xml"},
      {"out/dir.v2/model.pmml", true, 1, "out/dir.v2/model_split2.pmml"},
      {"model", true, 0, "model_split1"},
      {"a.b.xml", true, 2, "a.b_split3.xml"},
  };
  for (const NameCase& c : cases) {
    const VEXA_PMMLPooling pooling(c.fGiven, c.fbSplit);
    EXPECT_EQ(pooling.GetCurrentPMMLName(c.fGroup), c.fExpected) << c.fGiven << " group " << c.fGroup;
  }
}

TEST_F(PMMLPooling, DocumentsAppearWholeOnlyWhenCompleted) {
  const fs::path first = fDir / "model_split1.xml";
  const fs::path second = fDir / "model_split2.xml";
  // An existing file at the second target shows that staging leaves it alone until completion.
  std::ofstream(second) << "an earlier file";
  VEXA_PMMLPooling pooling((fDir / "model.xml").string(), true);
  ASSERT_TRUE(pooling.AddDocument(pooling.GetCurrentPMMLName(0), "<PMML>one</PMML>").Ok());
  ASSERT_TRUE(pooling.AddDocument(pooling.GetCurrentPMMLName(1), "<PMML>two</PMML>").Ok());
  // Staged: no target written yet, the earlier file untouched.
  EXPECT_FALSE(fs::exists(first));
  EXPECT_EQ(Slurp(second), "an earlier file");
  EXPECT_TRUE(pooling.GetWrittenFiles().empty());

  // After completion both targets hold their documents. The written files keep the order in which
  // they were added, and the listing shows nothing else left in the directory.
  ASSERT_TRUE(pooling.CompletePMML().Ok());
  EXPECT_EQ(Slurp(first), "<PMML>one</PMML>");
  EXPECT_EQ(Slurp(second), "<PMML>two</PMML>");
  EXPECT_EQ(pooling.GetWrittenFiles(), (std::vector<std::string>{first.string(), second.string()}));
  EXPECT_EQ(Listing(fDir), (std::vector<std::string>{"model_split1.xml", "model_split2.xml"}));
}

TEST_F(PMMLPooling, ARunThatEndsWithoutCompletingLeavesNothing) {
  const fs::path target = fDir / "model.xml";
  std::ofstream(target) << "an earlier file";
  {
    VEXA_PMMLPooling pooling(target.string(), false);
    ASSERT_TRUE(pooling.AddDocument(target.string(), "<PMML/>").Ok());
  }
  EXPECT_EQ(Slurp(target), "an earlier file");
  EXPECT_EQ(Listing(fDir), (std::vector<std::string>{"model.xml"}));
}

TEST_F(PMMLPooling, AFileThatCannotBeMadeIsReportedAndNotStaged) {
  const std::string missing = (fDir / "no-such-directory" / "model.xml").string();
  VEXA_PMMLPooling pooling(missing, false);
  // A target in a missing directory fails at AddDocument, and the error names the file. The
  // document is not kept, so completion succeeds and writes nothing.
  const FileStatus staged = pooling.AddDocument(missing, "<PMML/>");
  EXPECT_FALSE(staged.Ok());
  EXPECT_NE(staged.Error().find("model.xml"), std::string::npos) << staged.Error();
  EXPECT_TRUE(pooling.CompletePMML().Ok());
  EXPECT_TRUE(pooling.GetWrittenFiles().empty());
  EXPECT_TRUE(fs::is_empty(fDir));
}

} // namespace
