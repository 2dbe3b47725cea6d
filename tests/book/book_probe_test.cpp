// The opening book in play: opening its files, loading clusters, and the
// move chosen from the book counts and the master book's marks.
#include "book/book.h"

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "board/move_text.h"
#include "book/hand_book.h"
#include "core/settings.h"
#include "game/game_record.h"
#include "learn/learn_line.h"
#include "learn/learn_tree.h"
#include "test_util.h"

namespace {

const std::string kBest = "Best book moves in this position : ";
const std::string kAnalyze = "1.\t0\t0\t0\t0 Book moves : ";

bool Has(const std::string& text, const std::string& what) { return text.find(what) != std::string::npos; }

class BookProbe : public testing::Test {
 protected:
  void SetUp() override {
    InitEngineOnce();
    ClearTree();
    analyze_mode = 0;
    position_edited = 0;
    SetBookRandomStart(1);
  }
  void TearDown() override {
    CollectMessages([](std::vector<std::string>* m) { OpenBook("", "", m); });  // no book for the tests that follow
    ClearTree();
    analyze_mode = 0;
    position_edited = 0;
    SetBookRandomStart(-1);
  }

  std::string Open() {
    return CollectMessages([&](std::vector<std::string>* m) { OpenBook(book_name.c_str(), index_name.c_str(), m); });
  }
  void WriteAndOpen() {
    book.Write(book_name, index_name);
    ASSERT_EQ(Open(), "");
  }
  // The master book made of the given lines.
  void Learn(const std::vector<std::string>& lines) {
    ClearTree();
    std::vector<std::string> messages;
    for (const std::string& l : lines) ParseLearnLine(l + "\n", &messages);
  }
  // BookMove for the side to move after the game's moves; the move in
  // coordinates ("" for none) and what was printed.
  std::string Probe(const std::string& moves, std::string* out = nullptr) {
    EXPECT_TRUE(StartGame(moves)) << moves;
    Move m = 0;
    std::string printed = CaptureOutput([&] { m = BookMove(game.wtm); });
    if (out) *out = printed;
    return m ? CoordinateText(m) : "";
  }

  ScratchDir dir{"book_probe"};
  std::string book_name = dir / "book.bin";
  std::string index_name = dir / "index.dat";
  HandBook book;
};

}  // namespace

TEST_F(BookProbe, OpenReportsMissingAndShortFiles) {
  ASSERT_TRUE(book.Add("e2e4", 10, 0));
  book.Write(book_name, index_name);
  std::string out;

  std::filesystem::rename(index_name, dir / "other.dat");
  EXPECT_EQ(Open(), "Cannot open index file " + index_name + " (there is no such file or folder)\n");
  EXPECT_EQ(Probe("", &out), "");
  EXPECT_EQ(out, "") << "without a book nothing is probed, the master book neither";

  std::string index = ReadFileBytes(dir / "other.dat");
  WriteTextFile(index_name, index.substr(0, index.size() - 1));
  EXPECT_EQ(Open(), "Index file size isn't right\n");
  EXPECT_EQ(Probe(""), "");

  WriteTextFile(index_name, index + "trailing bytes");
  EXPECT_EQ(Open(), "") << "a longer index is read up to its size";
  EXPECT_EQ(Probe(""), "e2e4");

  std::filesystem::remove(book_name);
  EXPECT_EQ(Open(), "Cannot open index book " + book_name + " (there is no such file or folder)\n");
  EXPECT_EQ(Probe("", &out), "");
  EXPECT_EQ(out, "");
}

TEST_F(BookProbe, GamesWonMoreThanOnceByTheMoverScore) {
  ASSERT_TRUE(book.Add("e2e4", 2, 40, 90));  // White won twice with it
  ASSERT_TRUE(book.Add("d2d4", 1, 0, 90));   // once: no score
  ASSERT_TRUE(book.Add("c2c4", 0, 0, 500));  // draws never count
  ASSERT_TRUE(book.Add("e2e4 e7e5", 0, 3));
  ASSERT_TRUE(book.Add("e2e4 c7c5", 0, 1));
  WriteAndOpen();
  std::string out;
  EXPECT_EQ(Probe("", &out), "e2e4");
  EXPECT_EQ(out,
            "Score Moves :\nMove number = 0\nMoves so far : [ ]\nmaster book moves found in this position : []\n" +
                kBest + "e4 (2) \n");
  // Black's moves score by Black's wins.
  EXPECT_EQ(Probe("e2e4", &out), "e7e5");
  EXPECT_TRUE(Has(out, kBest + "e5 (3) \n")) << out;
  // Nothing won more than once: no book move and no book move line.
  ASSERT_TRUE(StartGame(""));
  book = HandBook();
  ASSERT_TRUE(book.Add("d2d4", 1, 0, 90));
  WriteAndOpen();
  EXPECT_EQ(Probe("", &out), "");
  EXPECT_FALSE(Has(out, kBest)) << out;
}

TEST(BookCandidates, TheBestAndThoseCloseToItInARow) {
  struct Case {
    std::vector<int> scores;
    int candidates;
  };
  const Case cases[] = {
      {{300, 250, 199}, 2}, {{50, 3}, 1},      {{50, 4}, 2},           {{300, 201}, 2},
      {{300, 200}, 1},      {{7}, 1},          {{9, 8, 3, 8}, 2},      {{20000000, 20000005, 400}, 2},
      {{20000400, 20000000, 20000000}, 1},     {{0, 0}, 1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CountCandidates(c.scores.data(), (int)c.scores.size()), c.candidates) << c.scores[0];
}

TEST(BookSort, HighestFirstAndStable) {
  Move moves[] = {1, 2, 3, 4, 5, 6};
  int scores[] = {0, 5, -3, 5, 20000000, 0};
  SortByScore(moves, scores, 6);
  EXPECT_EQ(std::vector<Move>(moves, moves + 6), (std::vector<Move>{5, 2, 4, 1, 6, 3}));
  EXPECT_EQ(std::vector<int>(scores, scores + 6), (std::vector<int>{20000000, 5, 5, 0, 0, -3}));
}

TEST_F(BookProbe, RandomChoiceAmongTheCandidatesOnly) {
  ASSERT_TRUE(book.Add("e2e4", 300, 0));
  ASSERT_TRUE(book.Add("d2d4", 250, 0));
  ASSERT_TRUE(book.Add("c2c4", 199, 0));
  WriteAndOpen();
  std::set<std::string> chosen;
  for (long start = 0; start < 40; start++) {
    SetBookRandomStart(start);
    chosen.insert(Probe(""));
  }
  EXPECT_EQ(chosen, (std::set<std::string>{"e2e4", "d2d4"}));
  // A fixed starting value from a fixed start of the engine's generator repeats itself.
  std::vector<std::string> first, second;
  for (auto* run : {&first, &second}) {
    ResetRandom();
    for (long start = 0; start < 10; start++) {
      SetBookRandomStart(start);
      run->push_back(Probe(""));
    }
  }
  EXPECT_EQ(first, second);
}

TEST_F(BookProbe, MasterBookMarksDominateTheCounts) {
  ASSERT_TRUE(book.Add("e2e4", 300, 0));
  ASSERT_TRUE(book.Add("d2d4", 250, 0));
  WriteAndOpen();
  std::string out;
  Learn({"d4!"});
  for (long start = 0; start < 10; start++) {
    SetBookRandomStart(start);
    EXPECT_EQ(Probe("", &out), "d2d4");
  }
  EXPECT_TRUE(Has(out, "master book moves found in this position : [d4! ]\n" + kBest + "d4 (20000250) e4 (300) \n"))
      << out;
  // A move marked "?" is never chosen while another has a positive score.
  Learn({"e4?"});
  for (long start = 0; start < 10; start++) {
    SetBookRandomStart(start);
    EXPECT_EQ(Probe("", &out), "d2d4");
  }
  EXPECT_TRUE(Has(out, kBest + "d4 (250) e4 (-19999700) \n")) << out;
  // The master book alone supplies a move where the book has none.
  Learn({"e4 e5 Nf3 Nc6 Bb5!!"});
  EXPECT_EQ(Probe("e2e4 e7e5 g1f3 b8c6", &out), "f1b5");
  EXPECT_TRUE(Has(out, kBest + "Bb5 (30000000) \n")) << out;
}

TEST_F(BookProbe, AnalyzeModeTakesTheBestWithItsOwnHeader) {
  ASSERT_TRUE(book.Add("e2e4", 300, 0));
  ASSERT_TRUE(book.Add("d2d4", 299, 0));
  WriteAndOpen();
  analyze_mode = 1;
  std::string out;
  for (long start = 0; start < 10; start++) {
    SetBookRandomStart(start);
    EXPECT_EQ(Probe("", &out), "e2e4");
  }
  EXPECT_TRUE(Has(out, "]\n" + kAnalyze + "e4 (300) d4 (299) \n")) << out;
  EXPECT_FALSE(Has(out, kBest));
}

TEST_F(BookProbe, EditedPositionsUseTheCountsOnly) {
  ASSERT_TRUE(book.Add("d2d4", 5, 0));
  WriteAndOpen();
  Learn({"e4!!"});
  std::string out;
  EXPECT_EQ(Probe("", &out), "e2e4");
  position_edited = 1;
  EXPECT_EQ(Probe("", &out), "d2d4");
  EXPECT_EQ(out, kBest + "d4 (5) \n") << "the master book is not even asked";
}

TEST_F(BookProbe, NoMovePrintsNoBookLine) {
  ASSERT_TRUE(book.Add("e2e4", 50, 0));
  WriteAndOpen();
  std::string out;
  // Off the book, and mated (no legal move at all).
  for (const char* game_moves : {"a2a3", "f2f3 e7e5 g2g4 d8h4"}) {
    EXPECT_EQ(Probe(game_moves, &out), "") << game_moves;
    EXPECT_FALSE(Has(out, kBest)) << out;
  }
}

TEST_F(BookProbe, ClustersOfAnySizeTheFileHolds) {
  // The start position's cluster with 1000 records, e2e4 among them.
  ASSERT_TRUE(StartGame(""));
  const uint64_t top = pos.hash_key & 0xFFFF000000000000ULL;
  std::vector<BookRecord> records;
  for (uint64_t i = 1; i <= 1000; i++)
    records.push_back(BookRecord{top | (i * 0x9E3779B97F4AULL & 0xFFFFFFFFFFFFULL), 500, 0, 0, BOOK_MARKER});
  records[700] = BookRecord{KeyOfMove("e2e4", 1), 7, 0, 0, BOOK_MARKER};
  std::vector<IndexEntry> index(BOOK_CLUSTERS, IndexEntry{0, 0});
  const int cluster = ComputeIndex(top);
  index[cluster] = IndexEntry{0, 1000 * BOOK_RECORD_BYTES + 5};  // a partial record at the end is left out
  WriteIndexFile(index_name, index);
  WriteBookFile(book_name, records);
  {
    std::ofstream extra(book_name, std::ios::binary | std::ios::app);
    extra << "12345";
  }
  ASSERT_EQ(Open(), "");
  std::string out;
  EXPECT_EQ(Probe("", &out), "e2e4");
  EXPECT_TRUE(Has(out, kBest + "e4 (7) \n")) << out;
  EXPECT_FALSE(Has(out, "Too big")) << out;
}

TEST_F(BookProbe, DamagedIndexEntriesAndRecords) {
  ASSERT_TRUE(StartGame(""));
  const uint64_t start_key = pos.hash_key;
  const int cluster = ComputeIndex(start_key);
  std::vector<BookRecord> records = {
      BookRecord{KeyOfMove("e2e4", 1), 9, 0, 0, BOOK_MARKER},
      BookRecord{KeyOfMove("d2d4", 1) ^ 0x0001000000000000ULL, 99, 0, 0, BOOK_MARKER},  // filed wrongly
  };
  WriteBookFile(book_name, records);
  Learn({"c4!"});
  const std::string too_big = "Too big opening book cluster\n";
  struct Case {
    IndexEntry entry;
    std::string message;
    std::string move;
  };
  const Case cases[] = {
      {{-18, 36}, too_big, "c2c4"},
      {{0, -18}, too_big, "c2c4"},
      {{18, 36}, too_big, "c2c4"},               // runs past the end of the file
      {{0x7FFFFFF0, 0x7FFFFFF0}, too_big, "c2c4"},  // and past 2 GB
      {{0, 36},
       "Damaged opening book : 1 records of cluster " + std::to_string(cluster) +
           " belong to other clusters and are ignored\n",
       "c2c4"},  // c4! by the master book beats e4's 9
      {{0, 18}, "", "c2c4"},
      {{0, 0}, "", "c2c4"},
  };
  for (const Case& c : cases) {
    std::vector<IndexEntry> index(BOOK_CLUSTERS, IndexEntry{0, 0});
    index[cluster] = c.entry;
    WriteIndexFile(index_name, index);
    ASSERT_EQ(Open(), "");
    std::string out;
    for (int probe = 0; probe < 2; probe++) {
      EXPECT_EQ(Probe("", &out), c.move) << c.entry.start << " " << c.entry.size;
      EXPECT_EQ(out.substr(0, c.message.size()), c.message) << c.entry.start << " " << c.entry.size;
    }
  }
  // Without the master book, the sound record alone decides.
  ClearTree();
  std::vector<IndexEntry> index(BOOK_CLUSTERS, IndexEntry{0, 0});
  index[cluster] = IndexEntry{0, 36};
  WriteIndexFile(index_name, index);
  ASSERT_EQ(Open(), "");
  std::string out;
  EXPECT_EQ(Probe("", &out), "e2e4");
  EXPECT_TRUE(Has(out, kBest + "e4 (9) \n")) << out;
  // The book file shrinks while the engine runs: the read comes up short.
  std::filesystem::resize_file(book_name, 20);
  EXPECT_EQ(Probe("", &out), "");
  EXPECT_EQ(out.find("there was some error reading an opening book cluster\n"), 0u) << out;
}
