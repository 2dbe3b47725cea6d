// The PGN conversion and book-building modes end with exit status 1 when a
// file cannot be opened or created, and 0 when the work is done.
#include <string>

#include "book/book_files.h"
#include "test_util.h"

TEST(BookModes, ExitStatus) {
  ScratchDir dir;
  WriteFile(dir.Path("games.pgn"), "[Event \"x\"]\n\n1. e4 e5 1-0\n");
  const struct {
    std::string args;
    int status;
    const char* printed;
  } cases[] = {
      {"-pgnsource " + dir.Path("games.pgn") + " -tempfile " + dir.Path("t.dat"), 0, "Test move : [e5]\n"},
      {"-pgnsource " + dir.Path("missing.pgn") + " -tempfile " + dir.Path("t2.dat"), 1, nullptr},
      {"-pgnsource " + dir.Path("games.pgn") + " -tempfile " + dir.Path("no/dir/t.dat"), 1,
       "Cannot create temp file "},
      {"-buildbook -tempfile " + dir.Path("missing.dat"), 1, "Cannot open temp file "},
  };
  for (const auto& c : cases) {
    int status = -1;
    std::string out = RunQuelm(c.args, "", &status);
    EXPECT_EQ(status, c.status) << c.args << "\n" << out;
    if (c.printed) {
      EXPECT_NE(out.find(c.printed), std::string::npos) << out;
    }
  }
  EXPECT_EQ(ReadFile(dir.Path("t.dat")).size(), 32u);
}

namespace {

uint64_t Fnv1a(const std::string& bytes) {
  uint64_t h = 0xcbf29ce484222325ull;
  for (unsigned char c : bytes) h = (h ^ c) * 0x100000001b3ull;
  return h;
}

// Standard output of the engine run in dir, without the echoed arguments
// (which hold paths); standard error, where progress goes, is left out.
std::string RunIn(const std::string& dir, const std::string& args, int echoed) {
  std::string command = "cd '" + dir + "' && '" QUELM_EXE "' " + args + " </dev/null 2>/dev/null";
  FILE* p = popen(command.c_str(), "r");
  std::string out;
  if (!p) return out;
  char buffer[65536];
  size_t got;
  while ((got = fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, got);
  EXPECT_EQ(pclose(p), 0) << args;
  size_t at = 0;
  for (int i = 0; i < echoed && at != std::string::npos; i++) at = out.find('\n', at) + 1;
  return at == std::string::npos ? "" : out.substr(at);
}

}  // namespace

// The conversion and the build of a real database give, byte for byte, the
// files and the console text they always gave (fingerprints taken from the
// line-by-line implementation).
TEST(BookModes, FilesAndOutputStayByteForByte) {
  ScratchDir dir;
  std::string converted = RunIn(dir.Path(""), "-pgnsource " QUELM_TEST_DATA "/carlsen.pgn -tempfile t.dat", 5);
  std::string built = RunIn(dir.Path(""), "-buildbook -tempfile t.dat", 4);
  const struct {
    const char* name;
    std::string bytes;
    size_t size;
    uint64_t fingerprint;
  } expected[] = {
      {"console of -pgnsource", converted, 2023656, 0xbb974cf4a36027c4ull},
      {"console of -buildbook", built, 394, 0x3e02f0cc70d93c20ull},
      {"t.dat", ReadFile(dir.Path("t.dat")), 683456, 0x3ec7c7720793494cull},
      {"book.bin", ReadFile(dir.Path("book.bin")), 397206, 0x7bd4e5e45cf33102ull},
      {"index.dat", ReadFile(dir.Path("index.dat")), 524288, 0x1d35714ac3c8f410ull},
      {"stats.txt", ReadFile(dir.Path("stats.txt")), 2002487, 0x737c7e011da425a6ull},
  };
  for (const auto& e : expected) {
    EXPECT_EQ(e.bytes.size(), e.size) << e.name;
    EXPECT_EQ(Fnv1a(e.bytes), e.fingerprint) << e.name;
  }
  EXPECT_EQ(built.substr(0, 12), "InitHT [17]\n");
}
