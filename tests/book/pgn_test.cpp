#include "book/pgn.h"

#include <algorithm>
#include <string>
#include <vector>

#include "book/book_builder.h"
#include "book/book_format.h"
#include "book_files.h"
#include "test_util.h"

namespace {

struct Converted {
  int status;
  std::string out;
  std::string temp;  // the temporary file's bytes
  std::vector<uint64_t> keys;
  std::vector<int> results;
};

class Pgn : public testing::Test {
 protected:
  void SetUp() override { InitEngineOnce(); }

  Converted ConvertFile(const std::string& pgn_path, int max_moves = 12) {
    Converted c;
    std::string temp = dir.Path("temp.dat");
    c.out = CaptureOutput([&] { c.status = ConvertPgn(pgn_path.c_str(), temp.c_str(), max_moves); });
    c.temp = ReadFile(temp);
    // Every record is 16 bytes, the last seven of them zero.
    EXPECT_EQ(c.temp.size() % 16, 0u);
    for (size_t at = 0; at + 16 <= c.temp.size(); at += 16) {
      c.keys.push_back(ReadLittleEndian(c.temp, at, 8));
      c.results.push_back((int)(signed char)c.temp[at + 8]);
      EXPECT_EQ(c.temp.substr(at + 9, 7), std::string(7, '\0')) << "record " << at / 16;
    }
    return c;
  }
  Converted Convert(const std::string& text, int max_moves = 12) {
    WriteFile(dir.Path("games.pgn"), text);
    return ConvertFile(dir.Path("games.pgn"), max_moves);
  }

  ScratchDir dir;
};

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
  return n;
}

// The keys of positions set up from their FEN, independent of making moves.
uint64_t KeyOf(const char* fen) {
  ::SetUp(fen);
  return pos.hash_key;
}

const char* const START = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -";
const char* const AFTER_E4 = "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq -";
const char* const AFTER_E5 = "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq -";
const char* const AFTER_NF3 = "rnbqkbnr/pppp1ppp/8/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R b KQkq -";
const char* const AFTER_NC6 = "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq -";

}  // namespace

// The games of the reader's description: how many records each gives, with
// which result byte, and what is printed.
TEST_F(Pgn, ExampleGames) {
  const struct {
    const char* moves;
    int max_moves;
    size_t records;
    int result;
    const char* printed;  // must appear
    const char* absent;   // must not appear
  } cases[] = {
      {"1. e4 e5 2. Nf3 Nc6 1-0", 12, 4, 1, nullptr, "couldn't"},
      {"1. e4 e5 2. Nf3 1-0", 12, 3, 1, "Test move : [1-0]", "couldn't"},
      {"1. e4 {best} e5 1/2-1/2", 12, 1, 0,
       "move {best} is not valid\nParsePgn : move {best} couldn't be converted\n", nullptr},
      {"1. Nf3 Nf6 2. g3 g6 3. Bg2 Bg7 4. 0-0 0-0 0-1", 12, 6, -1,
       "move 0-0 is not valid\nParsePgn : move 0-0 couldn't be converted\n", nullptr},
      {"1. Nf3 Nf6 2. g3 g6 3. Bg2 Bg7 4. O-O o-o 0-1", 12, 8, -1, nullptr, "couldn't"},
      {"1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 1-0", 1, 2, 1, nullptr, "Test move : [Nf3]"},
      {"1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 1-0", 0, 0, 1, nullptr, "Test move"},
      {"1. e4 e5 2. Nf3 Nc6 *", 12, 0, 0, nullptr, "Test move"},
      {"1. e4 e5 2. Nf3 Nc6", 12, 0, 0, nullptr, "Test move"},
      {"1.e4 e5 2.Nf3 Nc6 3.Bb5 1/2-1/2", 12, 5, 0, nullptr, "couldn't"},
      // Control characters and bytes above 127 are blanks.
      {"1. e4\x01" "e5 2. Nf3\xc2\xa0Nc6 0-1", 12, 4, -1, nullptr, "couldn't"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.moves);
    Converted got = Convert(std::string("[Event \"x\"]\n[Result \"?\"]\n\n") + c.moves + "\n", c.max_moves);
    EXPECT_EQ(got.status, 0);
    EXPECT_EQ(got.keys.size(), c.records);
    for (int r : got.results) EXPECT_EQ(r, c.result);
    if (c.printed) {
      EXPECT_NE(got.out.find(c.printed), std::string::npos) << got.out;
    }
    if (c.absent) {
      EXPECT_EQ(got.out.find(c.absent), std::string::npos) << got.out;
    }
  }
  // A NUL byte is a blank too; it does not end the text.
  const char with_nul[] = "[Event \"x\"]\n\n1. e4\0e5 2. Nf3 Nc6 1-0\n";
  EXPECT_EQ(Convert(std::string(with_nul, sizeof with_nul - 1)).keys.size(), 4u);
}

// The records of a short game against keys of positions set up from their
// FEN, byte for byte; then the book built from them against one put
// together by hand.
TEST_F(Pgn, TempFileAndBookByAnIndependentRoute) {
  uint64_t keys[5] = {KeyOf(START), KeyOf(AFTER_E4), KeyOf(AFTER_E5), KeyOf(AFTER_NF3), KeyOf(AFTER_NC6)};
  std::string expected;
  for (int i = 0; i < 4; i++) {
    uint64_t key = (keys[i] & 0xFFFF000000000000ull) | (keys[i + 1] & 0x0000FFFFFFFFFFFFull);
    expected += TempBytes(key, 1);
  }
  Converted got = Convert("[Event \"x\"]\n\n1. e4 e5 2. Nf3 Nc6 1-0\n");
  ASSERT_EQ(got.temp.size(), 64u);
  EXPECT_EQ(got.temp, expected);

  std::vector<uint64_t> sorted(got.keys);
  std::sort(sorted.begin(), sorted.end());
  std::string book, index;
  int32_t start[BOOK_CLUSTERS] = {0}, size[BOOK_CLUSTERS] = {0};
  for (uint64_t k : sorted) {
    book += LittleEndian(k, 8) + LittleEndian(1, 2) + LittleEndian(0, 2) + LittleEndian(0, 2) +
            LittleEndian(666666, 4);
    size[k >> 48] += 18;
  }
  for (int i = 1; i < BOOK_CLUSTERS; i++) start[i] = start[i - 1] + size[i - 1];
  for (int i = 0; i < BOOK_CLUSTERS; i++) index += LittleEndian((uint32_t)start[i], 4) + LittleEndian((uint32_t)size[i], 4);

  int status = -1;
  CaptureOutput([&] {
    status = BuildBook(dir.Path("temp.dat").c_str(), dir.Path("book.bin").c_str(), dir.Path("index.dat").c_str(),
                       dir.Path("stats.txt").c_str());
  });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(ReadFile(dir.Path("book.bin")), book);
  EXPECT_EQ(ReadFile(dir.Path("index.dat")), index);
}

// A promotion keeps its piece: the knight on a8 is another position than the queen.
TEST_F(Pgn, UnderPromotionReachesItsOwnPosition) {
  Converted knight = Convert("[Event \"x\"]\n\n1. e4 d5 2. exd5 c6 3. dxc6 Nf6 4. cxb7 Nbd7 5. bxa8=N e5 1-0\n");
  Converted queen = Convert("[Event \"x\"]\n\n1. e4 d5 2. exd5 c6 3. dxc6 Nf6 4. cxb7 Nbd7 5. bxa8 e5 1-0\n");
  ASSERT_EQ(knight.keys.size(), 10u);
  ASSERT_EQ(queen.keys.size(), 10u);
  uint64_t before = KeyOf("r1bqkb1r/pP1npppp/5n2/8/8/8/PPPP1PPP/RNBQKBNR w KQkq -");
  uint64_t after = KeyOf("N1bqkb1r/p2npppp/5n2/8/8/8/PPPP1PPP/RNBQKBNR b KQk -");
  EXPECT_EQ(knight.keys[8], BookKey(before, after));
  EXPECT_NE(queen.keys[8], knight.keys[8]);
}

// Each line is echoed once, a long line in pieces of 1023 characters, and a
// last line without a line end gets one.
TEST_F(Pgn, EchoAndLineEnds) {
  std::string game = "[Event \"x\"]\n\n1. e4 e5 2. Nf3 Nc6 1-0\n";
  Converted with_end = Convert(game);
  EXPECT_EQ(with_end.out.rfind(game, 0), 0u) << with_end.out;
  EXPECT_EQ(Count(with_end.out, "1. e4 e5 2. Nf3 Nc6 1-0\n"), 1u);

  Converted without_end = Convert("[Event \"x\"]\n\n1. e4 e5 2. Nf3 Nc6 1-0");
  EXPECT_EQ(without_end.keys.size(), 4u);
  EXPECT_EQ(Count(without_end.out, "1. e4 e5 2. Nf3 Nc6 1-0\n"), 1u);

  std::string spaces(2500, ' ');
  Converted long_line = Convert("[Event \"x\"]\n\n1. e4 e5" + spaces + "2. Nf3 Nc6 1-0\n");
  EXPECT_EQ(long_line.keys.size(), 4u);
  std::string first_piece = "1. e4 e5" + spaces.substr(0, 1015) + "\n";
  EXPECT_NE(long_line.out.find(first_piece), std::string::npos);
  EXPECT_EQ(long_line.keys, with_end.keys);
}

// Tag sections: a tag line is skipped whole; a tag spread over lines is read
// through, an escaped quote inside its value included.
TEST_F(Pgn, TagSections) {
  Converted plain = Convert("[Event \"x\"]\n\n1. e4 e5 2. Nf3 Nc6 1-0\n");
  Converted spread = Convert("[Event \"a\n b\\\"c 0-1 \"\n]\n1. e4 e5 2. Nf3 Nc6 1-0\n");
  EXPECT_EQ(spread.keys, plain.keys);
  EXPECT_EQ(spread.results, plain.results);
  // The next tag section ends a game.
  Converted bracket = Convert("[Event \"x\"]\n\n1. e4 e5 2. Nf3 Nc6 1-0\n[Event \"y\"]\n\n1. d4 d5 0-1\n");
  ASSERT_EQ(bracket.keys.size(), 6u);
  EXPECT_EQ(bracket.results, (std::vector<int>{1, 1, 1, 1, -1, -1}));
}

// The games counter counts every game, also one without a result.
TEST_F(Pgn, GamesCounter) {
  std::string text;
  for (int i = 0; i < 49; i++) text += "[Event \"x\"]\n\n1. e4 e5 1-0\n\n";
  Converted before = Convert(text);
  EXPECT_EQ(before.out.find("so far"), std::string::npos);
  Converted at = Convert(text + "[Event \"x\"]\n\n1. d4 *\n");
  EXPECT_EQ(Count(at.out, "\n50 so far\n"), 1u);
  EXPECT_EQ(at.keys.size(), 98u);
}

// Text too long for the reader's buffer: nothing is written past it, the
// start of the move text is converted and the result found at its end.
TEST_F(Pgn, OverlongText) {
  std::string comment(20000, 'x');
  Converted moves = Convert("[Event \"x\"]\n\n1. e4 e5 2. Nf3 Nc6 {" + comment + "} 0-1\n");
  EXPECT_EQ(moves.keys.size(), 4u);
  EXPECT_EQ(moves.results, (std::vector<int>{-1, -1, -1, -1}));
  EXPECT_NE(moves.out.find("PGN reader : game text longer than 16000 characters"), std::string::npos);

  std::string value(17000, 'v');
  Converted tag = Convert("[Event \"\n" + value + "\n\"\n]\n\n1. e4 e5 1/2-1/2\n");
  EXPECT_EQ(tag.keys.size(), 2u);
  EXPECT_EQ(Count(tag.out, "buf = {\n"), 1u);
}

// Excerpts of two real databases: every move of the first twelve converts.
TEST_F(Pgn, RealGames) {
  Converted twic = ConvertFile(std::string(QUELM_TEST_DATA) + "/twic0920_first3.pgn");
  EXPECT_EQ(twic.status, 0);
  EXPECT_EQ(twic.keys.size(), 72u);
  EXPECT_EQ(twic.out.find("couldn't"), std::string::npos);
  EXPECT_EQ(twic.results[0], 0);
  EXPECT_EQ(twic.results[24], 1);
  EXPECT_EQ(twic.results[48], -1);

  Converted carlsen = ConvertFile(std::string(QUELM_TEST_DATA) + "/carlsen_first2.pgn");
  EXPECT_EQ(carlsen.status, 0);
  EXPECT_EQ(carlsen.keys.size(), 48u);
  EXPECT_EQ(carlsen.out.find("couldn't"), std::string::npos);
  EXPECT_EQ(carlsen.results[0], 0);
  EXPECT_EQ(carlsen.results[47], -1);
}

// Files that cannot be opened or created.
TEST_F(Pgn, FileFailures) {
  Converted missing = ConvertFile(dir.Path("missing.pgn"));
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.out, "");
  EXPECT_TRUE(FileExists(dir.Path("temp.dat")));
  EXPECT_EQ(missing.temp, "");

  WriteFile(dir.Path("games.pgn"), "1. e4 e5 1-0\n");
  std::string temp = dir.Path("no/such/dir/temp.dat");
  int status = 0;
  std::string out = CaptureOutput([&] { status = ConvertPgn(dir.Path("games.pgn").c_str(), temp.c_str(), 12); });
  EXPECT_EQ(status, 1);
  EXPECT_EQ(out, "Cannot create temp file " + temp + "\n");
}

// The writer: blocks of 16384 records, a record written for every Add.
TEST(TempFileWriter, BlocksAndResult) {
  ScratchDir dir;
  TempFile writer;
  ASSERT_TRUE(writer.Open(dir.Path("t.dat").c_str()));
  for (int i = 0; i < TEMP_BLOCK_RECORDS; i++) writer.Add(0x1111000000000000ull, (uint64_t)i, 1);
  EXPECT_EQ(writer.count, TEMP_BLOCK_RECORDS);
  writer.Add(0x2222FFFF00000000ull, 0xAAAA123456789ABCull, -1);
  EXPECT_EQ(writer.count, 1);
  EXPECT_EQ(ReadFile(dir.Path("t.dat")).size(), 16u * TEMP_BLOCK_RECORDS);
  EXPECT_TRUE(writer.Close());
  std::string bytes = ReadFile(dir.Path("t.dat"));
  ASSERT_EQ(bytes.size(), 16u * (TEMP_BLOCK_RECORDS + 1));
  EXPECT_EQ(bytes.substr(16u * TEMP_BLOCK_RECORDS), TempBytes(0x2222123456789ABCull, -1));
  EXPECT_EQ(bytes.substr(16, 16), TempBytes(0x1111000000000001ull, 1));

  EXPECT_EQ(ResultByte("1-0"), 1);
  EXPECT_EQ(ResultByte("0-1"), -1);
  EXPECT_EQ(ResultByte("1/2-1/2"), 0);
  EXPECT_EQ(ResultByte("1/2-1/2 {1-0 was expected}"), 1);
}
