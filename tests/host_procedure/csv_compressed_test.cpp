// A CSV text read in pieces gives what the whole text gives: the same
// values, types, formats and messages, wherever the pieces and the blocks of
// whole records fall (quoted line ends, doubled quotes, CR LF, blank lines, a
// byte-order mark, a column that shows text late). Compressed files (gzip
// and zstd, made by the command-line tools) read as their plain text, and a
// compressed file that is cut short, corrupt or not compressed at all gives
// one message naming the file.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/procedure/data/CompressedFileStream.h"
#include "host/procedure/data/CsvReader.h"
#include "host/procedure/data/CsvRecordBlocks.h"
#include "host/procedure/data/DataSetFile.h"
#include "host/procedure/data/ReadAheadSource.h"

namespace fs = std::filesystem;

namespace {

using DataResult = FileResult<std::unique_ptr<IndependentDataStore>>;

// A text in memory handed out `step` bytes at a time.
class PieceSource final : public CsvTextSource {
 public:
  PieceSource(std::string text, std::size_t step) : fText(std::move(text)), fStep(step) {}
  FileResult<std::size_t> Read(char* out, std::size_t capacity) override {
    const std::size_t n = std::min({capacity, fStep, fText.size() - fPos});
    std::copy_n(fText.data() + fPos, n, out);
    fPos += n;
    return FileResult<std::size_t>::Success(n);
  }
  FileStatus Rewind() override {
    fPos = 0;
    ++fRewinds;
    return FileStatus::Success();
  }
  int fRewinds = 0;

 private:
  std::string fText;
  std::size_t fStep;
  std::size_t fPos = 0;
};

// Everything a read gives, as one text to compare.
std::string Describe(const DataResult& result) {
  if (!result.Ok()) return "error: " + result.Error();
  const IndependentDataStore& data = *result.Value();
  std::string out = std::to_string(data.CaseCount()) + " cases\n";
  for (int c = 0; c < data.ColumnCount(); ++c) {
    const VEXA_Variable& v = *data.GetVariable(c);
    out += v.GetName().str() + (v.IsNumeric() ? " F" : " A") + std::to_string(v.GetFormat().fWidth) + "." +
           std::to_string(v.GetFormat().fDecimals) + " width " + std::to_string(v.GetStringWidth()) + ":";
    for (long long r = 0; r < data.CaseCount(); ++r) {
      out += v.IsNumeric() ? " " + std::to_string(data.GetNumericValue(r, c))
                           : " [" + std::string(data.GetStringValue(r, c)) + "]";
    }
    out += "\n";
  }
  return out;
}

TEST(CsvInPieces, BlocksEndAfterWholeRecordsAndJoinToTheText) {
  const std::string text = "a,b\n\"x\ny\",1\n\n\"q\"\"\n\",2\r\n3,4\n\n\n";
  for (const std::size_t blockSize : {1, 2, 5, 8, 64}) {
    PieceSource source(text, 3);
    CsvRecordBlocks blocks(source, blockSize);
    std::string joined;
    std::string_view block;
    for (;;) {
      ASSERT_TRUE(blocks.Next(block).Ok());
      if (block.empty()) break;
      joined += block;
      // Every block but the last ends with the line end of a record that is not blank.
      if (joined.size() < text.size()) {
        EXPECT_EQ(block.back(), '\n') << blockSize;
        EXPECT_EQ(std::count(block.begin(), block.end(), '"') % 2, 0) << blockSize;
        const std::string_view body = block.substr(0, block.find_last_not_of("\r\n") + 1);
        EXPECT_FALSE(body.empty()) << blockSize;
      }
    }
    EXPECT_EQ(joined, text) << blockSize;
  }
}

TEST(CsvInPieces, ReadsAsTheWholeTextWhereverThePiecesFall) {
  const std::vector<std::string> texts{
      "x,y,s\n1,2.5,a\n3,,b\n",
      "\xEF\xBB\xBFx,y\r\n1,2\r\n3,4\r\n",
      "x,s\n1,\"line\nbreak\"\n2,\"say \"\"hi\"\"\"\n3,\"\"\n",
      // a column that shows text only in its fourth row: its earlier values are read again
      "n,t\n1,10\n2,20\n3,30\n4,abc\n5,40\n",
      // blank lines: a record of one empty field between records, the end after the last
      "x\n1\n\n2\n\n\n",
      "x,y\n1,2\n\n3,4\n",  // a blank line in two columns: a row too short
      "x,y\n1,2\n3\n",      // a row too short
      "x\n1\n\"open\n2\n",  // a quote never closed
      "x,y\n1,1e400\n2,3\n",  // out of range in a numeric column
      "x,y\n1,1e400\n2,text\n", // the same cell is text in a string column
      "x,y\n",              // the header alone
      "",                   // empty
      "\n\n",               // blank lines only
      "a,a\n1,2\n",         // a repeated name
      ",v\n1,2\n3,4\n",     // row names
      "\xEF\xBB\xBF\nx\n1\n", // a byte-order mark on a line of its own: a blank first line
  };
  for (const std::string& text : texts) {
    const std::string whole = Describe(ReadCsvData(text, "data.csv", CsvOptions{}, {}));
    for (const std::size_t step : {1, 2, 7, 1000}) {
      for (const std::size_t blockSize : {1, 3, 8, 4096}) {
        PieceSource source(text, step);
        EXPECT_EQ(Describe(ReadCsvData(source, "data.csv", CsvOptions{}, {}, blockSize)), whole)
            << "text:\n" << text << "\nstep " << step << ", block " << blockSize;
      }
    }
  }
}

TEST(CsvInPieces, DeclaredColumnsAndTheHeaderFromPieces) {
  const std::string text = "id,name,score\n1,ann,3.5\n2,bo,4\n";
  PieceSource source(text, 2);
  const auto header = ReadCsvHeader(source, "data.csv", CsvOptions{});
  ASSERT_TRUE(header.Ok()) << header.Error();
  EXPECT_EQ(header.Value(), (std::vector<std::string>{"id", "name", "score"}));
  const std::vector<CsvColumnDeclaration> declared{{VEXA_VarType::String, 0}, {VEXA_VarType::String, 5}, {}};
  EXPECT_EQ(Describe(ReadCsvData(source, "data.csv", CsvOptions{}, declared, 8)),
            Describe(ReadCsvData(text, "data.csv", CsvOptions{}, declared)));
}

TEST(CsvInPieces, AColumnOfTextFromItsFirstRowIsNotReadAgain) {
  PieceSource source("s,n\nabc,1\ndef,2\n", 3);
  const auto data = ReadCsvData(source, "data.csv", CsvOptions{}, {}, 4);
  ASSERT_TRUE(data.Ok()) << data.Error();
  EXPECT_EQ(source.fRewinds, 0);
  EXPECT_EQ(data.Value()->GetStringValue(1, 0), "def");
  PieceSource late("s,n\n1,1\ndef,2\n", 3);
  ASSERT_TRUE(ReadCsvData(late, "data.csv", CsvOptions{}, {}, 4).Ok());
  EXPECT_EQ(late.fRewinds, 1);
}

// A source that fails after giving `good` bytes.
class FailingSource final : public CsvTextSource {
 public:
  explicit FailingSource(std::size_t good) : fGood(good) {}
  FileResult<std::size_t> Read(char* out, std::size_t capacity) override {
    if (fPos == fGood) return FileResult<std::size_t>::Failure("data.csv.gz: the compressed data end early.");
    const std::size_t n = std::min(capacity, fGood - fPos);
    std::fill_n(out, n, 'x');
    fPos += n;
    return FileResult<std::size_t>::Success(n);
  }
  FileStatus Rewind() override {
    fPos = 0;
    return FileStatus::Success();
  }

 private:
  std::size_t fGood;
  std::size_t fPos = 0;
};

TEST(CsvInPieces, ReadAheadGivesTheTextThenTheFailureInOrder) {
  std::string text;
  for (int i = 0; i < 400000; ++i) text += std::to_string(i) + ",";
  PieceSource inner(text, 70000);
  ReadAheadSource ahead(inner);
  for (int pass = 0; pass < 2; ++pass) {
    std::string got;
    char buffer[12345];
    for (;;) {
      const auto read = ahead.Read(buffer, sizeof buffer);
      ASSERT_TRUE(read.Ok());
      if (read.Value() == 0) break;
      got.append(buffer, read.Value());
    }
    EXPECT_EQ(got, text) << "pass " << pass;
    ASSERT_TRUE(ahead.Rewind().Ok());
  }
  // Rewound in the middle: from the start again.
  char buffer[100];
  ASSERT_TRUE(ahead.Read(buffer, sizeof buffer).Ok());
  ASSERT_TRUE(ahead.Rewind().Ok());
  const auto first = ahead.Read(buffer, 3);
  ASSERT_TRUE(first.Ok());
  EXPECT_EQ(std::string(buffer, first.Value()), text.substr(0, first.Value()));

  FailingSource failing(3 * ReadAheadSource::kPieceSize + 5);
  ReadAheadSource failingAhead(failing);
  std::size_t total = 0;
  std::vector<char> big(ReadAheadSource::kPieceSize);
  for (;;) {
    const auto read = failingAhead.Read(big.data(), big.size());
    if (!read.Ok()) {
      EXPECT_EQ(read.Error(), "data.csv.gz: the compressed data end early.");
      break;
    }
    ASSERT_GT(read.Value(), 0u);
    total += read.Value();
  }
  EXPECT_EQ(total, 3 * ReadAheadSource::kPieceSize + 5);
}

// Compressed files made by the command-line tools, in a fresh directory.
class CompressedCsvFile : public ::testing::Test {
 protected:
  void SetUp() override {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    fDir = fs::temp_directory_path() / (std::string("korvel_compressed_") + info->name() + "_" +
                                        std::to_string(::getpid()));
    fs::remove_all(fDir);
    fs::create_directories(fDir);
  }
  void TearDown() override { fs::remove_all(fDir); }

  std::string Write(const std::string& name, const std::string& text) const {
    const std::string path = (fDir / name).string();
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  // `tool` (gzip or zstd) compresses `plain` into `plain` + `extension`.
  std::string Compress(const std::string& plain, const std::string& tool, const std::string& extension) const {
    const std::string target = plain + extension;
    const std::string command = tool + " -q -c '" + plain + "' > '" + target + "'";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return target;
  }
  static std::string Bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  fs::path fDir;
};

// A text of several blocks: quoted line ends, a string column, missing values.
std::string LargeText() {
  std::string text = "id,group,x,note\n";
  for (int i = 0; i < 300000; ++i) {
    text += std::to_string(i) + "," + (i % 3 == 0 ? "a" : "b") + "," + (i % 17 == 0 ? "" : std::to_string(i * 0.25)) +
            "," + (i % 1000 == 0 ? "\"two\nlines\"" : "n" + std::to_string(i % 7)) + "\n";
  }
  return text;
}

TEST_F(CompressedCsvFile, GzipAndZstdReadAsThePlainFile) {
  const std::string plain = Write("data.csv", LargeText());
  const std::string expected = Describe(ReadDataSetFile(plain, ""));
  ASSERT_EQ(expected.rfind("300000 cases", 0), 0u) << expected.substr(0, 200);
  EXPECT_EQ(Describe(ReadDataSetFile(Compress(plain, "gzip", ".gz"), "")), expected);
  EXPECT_EQ(Describe(ReadDataSetFile(Compress(plain, "zstd", ".zst"), "")), expected);
  // The format named rather than taken from the name.
  const std::string renamed = (fDir / "data.bin").string();
  fs::rename(plain + ".zst", renamed);
  EXPECT_EQ(Describe(ReadDataSetFile(renamed, DataFileFormat::CsvZstd, "")), expected);
}

TEST_F(CompressedCsvFile, ADictionaryDeclaresTheColumnsOfACompressedFile) {
  const std::string plain = Write("data.csv", "id,code\n1,007\n2,010\n");
  const std::string dictionary =
      Write("dict.json", R"({"variables": [{"name": "code", "type": "string", "label": "Code"}]})");
  const auto data = ReadDataSetFile(Compress(plain, "gzip", ".gz"), dictionary);
  ASSERT_TRUE(data.Ok()) << data.Error();
  EXPECT_EQ(data.Value()->GetStringValue(0, 1), "007");
  EXPECT_EQ(data.Value()->GetVariable(1)->GetLabel(), "Code");
  EXPECT_EQ(Describe(data), Describe(ReadDataSetFile(plain, dictionary)));
}

TEST_F(CompressedCsvFile, GzipMembersOneAfterAnotherAreOneText) {
  const std::string first = Write("a.csv", "x,y\n1,2\n");
  const std::string second = Write("b.csv", "3,4\n");
  const std::string joined = (fDir / "ab.csv.gz").string();
  const std::string command = "gzip -c '" + first + "' > '" + joined + "' && gzip -c '" + second + "' >> '" + joined + "'";
  ASSERT_EQ(std::system(command.c_str()), 0);
  const auto data = ReadDataSetFile(joined, "");
  ASSERT_TRUE(data.Ok()) << data.Error();
  EXPECT_EQ(data.Value()->CaseCount(), 2);
  EXPECT_EQ(data.Value()->GetNumericValue(1, 1), 4.0);
}

TEST_F(CompressedCsvFile, BadCompressedFilesGiveOneMessageNamingTheFile) {
  const std::string plain = Write("data.csv", LargeText());
  for (const auto& [tool, extension] : {std::pair<std::string, std::string>{"gzip", ".gz"}, {"zstd", ".zst"}}) {
    const std::string compressed = Compress(plain, tool, extension);
    const std::string bytes = Bytes(compressed);
    struct Case {
      std::string fName;
      std::string fBytes;
      std::string fMessage;
    };
    std::string corrupt = bytes;
    for (std::size_t i = bytes.size() / 2; i < bytes.size() / 2 + 64; ++i) corrupt[i] = static_cast<char>(~corrupt[i]);
    const std::vector<Case> cases{
        {"cut" + extension, bytes.substr(0, bytes.size() / 2), "the compressed data end early, after "},
        {"corrupt" + extension, corrupt, "the compressed data are corrupt near byte "},
        {"plain" + extension, "x,y\n1,2\n", "the file is not " + tool + " data ("},
        {"empty" + extension, "", "the file is empty; a " + tool + " file holds at least"},
    };
    for (const Case& c : cases) {
      const std::string path = Write(c.fName, c.fBytes);
      const auto data = ReadDataSetFile(path, "");
      ASSERT_FALSE(data.Ok()) << c.fName;
      EXPECT_EQ(data.Error().rfind(path + ": " + c.fMessage, 0), 0u) << data.Error();
      EXPECT_EQ(std::count(data.Error().begin(), data.Error().end(), '\n'), 0) << data.Error();
    }
  }
}

TEST_F(CompressedCsvFile, AMissingFileOrADirectoryIsNamed) {
  const auto missing = ReadDataSetFile((fDir / "none.csv.gz").string(), "");
  ASSERT_FALSE(missing.Ok());
  EXPECT_NE(missing.Error().find("none.csv.gz: cannot open the file"), std::string::npos) << missing.Error();
  fs::create_directories(fDir / "dir.csv.zst");
  const auto directory = ReadDataSetFile((fDir / "dir.csv.zst").string(), "");
  ASSERT_FALSE(directory.Ok());
  EXPECT_NE(directory.Error().find("it is a directory"), std::string::npos) << directory.Error();
}

} // namespace
