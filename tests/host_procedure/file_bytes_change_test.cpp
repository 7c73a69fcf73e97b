// A mapped input file that changes while it is read: shortened (reading past
// its new end would raise SIGBUS), rewritten, grown. The read goes on without
// a signal and the change is reported by CheckUnchanged, naming the file; a
// file replaced by a rename leaves the old contents, which are whole.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "host/procedure/data/CsvReader.h"
#include "host/procedure/data/FileBytes.h"

namespace {

class ChangedFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/korvel_file_bytes_XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    fDir = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(fDir); }
  std::string Write(const std::string& name, const std::string& text) const {
    const std::string path = fDir + "/" + name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  std::string fDir;
};

// Text of `size` bytes, no byte zero.
std::string Text(std::size_t size) {
  std::string text(size, 'a');
  for (std::size_t i = 0; i < size; ++i) text[i] = static_cast<char>('a' + i % 26);
  return text;
}

// Modification times a second apart, so that a rewrite is seen on any file system.
void TouchLater(const std::string& path) {
  struct stat info {};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  const struct timespec times[2] = {info.st_atim, {info.st_mtim.tv_sec + 1, info.st_mtim.tv_nsec}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

struct Change {
  const char* fName;
  std::function<void(const std::string& path, const std::string& directory)> fApply;
  bool fbChanged;          // CheckUnchanged must fail
  std::size_t fZerosFrom;  // bytes from here read as zeros (npos: none)
};

constexpr std::size_t kSize = std::size_t{4} << 20; // mapped (a megabyte or more)

TEST_F(ChangedFiles, AChangeIsReportedNeverASignal) {
  const std::vector<Change> changes{
      {"untouched", [](const std::string&, const std::string&) {}, false, std::string::npos},
      {"shortened", [](const std::string& p, const std::string&) { ASSERT_EQ(::truncate(p.c_str(), 10000), 0); },
       true, 10000},
      {"emptied", [](const std::string& p, const std::string&) { ASSERT_EQ(::truncate(p.c_str(), 0), 0); }, true, 0},
      {"rewritten in place",
       [](const std::string& p, const std::string&) {
         std::fstream(p, std::ios::in | std::ios::out | std::ios::binary).seekp(1000) << "XYZ";
         TouchLater(p);
       },
       true, std::string::npos},
      {"grown", [](const std::string& p, const std::string&) { std::ofstream(p, std::ios::app) << "more\n"; }, true,
       std::string::npos},
      {"replaced by a rename",
       [](const std::string& p, const std::string& dir) {
         const std::string other = dir + "/other";
         std::ofstream(other) << "short";
         ASSERT_EQ(::rename(other.c_str(), p.c_str()), 0);
       },
       false, std::string::npos},
  };
  const std::string text = Text(kSize);
  for (const Change& change : changes) {
    SCOPED_TRACE(change.fName);
    const std::string path = Write("data.csv", text);
    auto bytes = FileBytes::Read(path);
    ASSERT_TRUE(bytes.Ok()) << bytes.Error();
    const std::string_view view = bytes.Value().View();
    ASSERT_EQ(view.size(), kSize);
    change.fApply(path, fDir);
    // Every byte is read, past the new end of a shortened file too.
    std::size_t firstZero = std::string::npos;
    std::size_t nZeros = 0;
    for (std::size_t i = 0; i < view.size(); ++i) {
      if (view[i] != '\0') continue;
      if (firstZero == std::string::npos) firstZero = i;
      ++nZeros;
    }
    EXPECT_EQ(firstZero, change.fZerosFrom);
    if (firstZero != std::string::npos) {
      EXPECT_EQ(nZeros, kSize - firstZero);
    }
    if (firstZero == std::string::npos && !change.fbChanged) {
      EXPECT_TRUE(view == text);
    }
    const FileStatus unchanged = bytes.Value().CheckUnchanged();
    EXPECT_EQ(unchanged.Ok(), !change.fbChanged) << unchanged.Error();
    if (change.fbChanged) {
      EXPECT_EQ(unchanged.Error(), path + ": the file changed while it was read (another program wrote to it or "
                                          "shortened it); run again once it is complete.");
    }
  }
}

// The reader of a data file, with the file cut short when the scan has
// passed its first 8 MB (where it first hands bytes back): the scan goes on
// over zeros to the end without a signal, and the check after it reports the
// change.
TEST_F(ChangedFiles, ACsvScanOverAShortenedFileEndsAndTheChangeIsReported) {
  std::string text = "x,y\n";
  while (text.size() < (std::size_t{20} << 20)) text += "1.25,3\n";
  const std::string path = Write("big.csv", text);
  auto bytes = FileBytes::Read(path);
  ASSERT_TRUE(bytes.Ok()) << bytes.Error();
  const FileBytes& file = bytes.Value();
  bool cut = false;
  const auto data = ReadCsvData(file.View(), path, CsvOptions{}, {}, [&](std::size_t begin, std::size_t end) {
    if (!cut) {
      ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(end / 2)), 0);
    }
    cut = true;
    file.Release(begin, end);
  });
  ASSERT_TRUE(cut);
  const FileStatus unchanged = file.CheckUnchanged();
  ASSERT_FALSE(unchanged.Ok());
  EXPECT_NE(unchanged.Error().find("changed while it was read"), std::string::npos) << unchanged.Error();
  // Whatever the scan made of the zeros, it was not the file's data.
  if (data.Ok()) {
    EXPECT_NE(data.Value()->CaseCount(), static_cast<long long>((text.size() - 4) / 7));
  }
}

// Small files are read, not mapped; they are whole and unchanged.
TEST_F(ChangedFiles, ASmallFileIsReadWhole) {
  const std::string text = Text(5000);
  const std::string path = Write("small.csv", text);
  const auto bytes = FileBytes::Read(path);
  ASSERT_TRUE(bytes.Ok()) << bytes.Error();
  EXPECT_TRUE(bytes.Value().View() == text);
  EXPECT_TRUE(bytes.Value().CheckUnchanged().Ok());
}

} // namespace
