/*
 * Builds opening books from temp files of position keys and results, then checks the book, its
 * index, the statistics listing, the printed messages and the exit status. Build writes the temp
 * file and BuildFrom runs the builder and gathers the outputs into a Built, which Records decodes
 * into entries. Keys are grouped into 65536 clusters by their top 16 bits, and the index gives the
 * place of each cluster in the book. The later tests make a build fail at different stages and
 * check which files are on disk afterwards.
 */
#include "book/book_builder.h"

#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <tuple>

#include "book_files.h"
#include "test_util.h"

namespace {

struct Built {
  int status;
  std::string out;
  std::string book, index, stats;
};

class Builder : public testing::Test {
 protected:
  Built Build(const std::string& temp_bytes, int64_t max_bytes = MAX_BOOK_BYTES) {
    WriteFile(dir.Path("temp.dat"), temp_bytes);
    return BuildFrom(dir.Path("temp.dat"), max_bytes);
  }
  // Takes the temp path itself so that a test can name a file that does not exist. The output
  // files are read back after failed builds too, which lets tests see whether the old contents
  // survived.
  Built BuildFrom(const std::string& temp, int64_t max_bytes = MAX_BOOK_BYTES) {
    Built b;
    b.out = CaptureOutput([&] {
      b.status = BuildBook(temp.c_str(), dir.Path("book.bin").c_str(), dir.Path("index.dat").c_str(),
                           dir.Path("stats.txt").c_str(), max_bytes);
    });
    b.book = ReadFile(dir.Path("book.bin"));
    b.index = ReadFile(dir.Path("index.dat"));
    b.stats = ReadFile(dir.Path("stats.txt"));
    return b;
  }
  // Builds within one test share these paths, so a later build meets the files an earlier one
  // left.
  ScratchDir dir;
};

struct Entry {
  uint64_t key;
  int white, black, draws;
  bool operator==(const Entry& o) const {
    return std::tie(key, white, black, draws) == std::tie(o.key, o.white, o.black, o.draws);
  }
};

// The book's records, each checked for its marker.
std::vector<Entry> Records(const std::string& book) {
  std::vector<Entry> out;
  EXPECT_EQ(book.size() % 18, 0u);
  // A record takes 18 bytes: an 8-byte key, three 2-byte counters for White, Black and draws, and
  // a 4-byte marker. The bound keeps the loop inside the data even when the size check above has
  // failed, since EXPECT does not stop the function.
  for (size_t at = 0; at + 18 <= book.size(); at += 18) {
    out.push_back({ReadLittleEndian(book, at, 8), (int)ReadLittleEndian(book, at + 8, 2),
                   (int)ReadLittleEndian(book, at + 10, 2), (int)ReadLittleEndian(book, at + 12, 2)});
    EXPECT_EQ(ReadLittleEndian(book, at + 14, 4), 666666u);
  }
  return out;
}

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  // The search resumes one character after each match, so overlapping matches would be counted as
  // well.
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
  return n;
}

}  // namespace

TEST_F(Builder, EmptyTempFile) {
  Built b = Build("");
  EXPECT_EQ(b.status, 0);
  EXPECT_EQ(b.out, "0 positions so far ( max count = 0)\n0 unique positions\n");
  // The index has its full size even for an empty book: 65536 clusters times 8 bytes, a 4-byte
  // start and a 4-byte size each.
  EXPECT_EQ(b.index, std::string(524288, '\0'));
  EXPECT_TRUE(FileExists(dir.Path("book.bin")));
  EXPECT_EQ(b.book, "");
  EXPECT_EQ(Count(b.stats, " start = "), 65536u);
  // Asking rfind for a match at position 0 tests whether the listing begins with this text.
  EXPECT_EQ(b.stats.rfind("INDEX :\n\t0 start = 0 size = 0\n\t1 start = 0 size = 0\n", 0), 0u);
  EXPECT_NE(b.stats.find("\t65535 start = 0 size = 0\n0 unique positions\n0 max cluster size\n\n\n"),
            std::string::npos);
}

// Results count by their byte: 1 White, -1 Black, anything else a draw; a
// partial record at the end is left out.
TEST_F(Builder, CountsResultsAndDropsPartialTail) {
  const uint64_t key = 0x0001000000000042ull;
  std::string temp = TempBytes(key, 1) + TempBytes(key, -1) + TempBytes(key, 0) + TempBytes(key, 5) +
                     TempBytes(key, -128) + TempBytes(key, 1) + std::string("\x01\x02\x03\x04\x05\x06\x07", 7);
  Built b = Build(temp);
  EXPECT_EQ(b.status, 0);
  EXPECT_EQ(b.out, "6 positions so far ( max count = 1)\n1 unique positions\n");
  // The results 0, 5 and -128 make the three draws; the two ones and the single -1 are the wins.
  // All six records share a key, so they merge into one entry.
  EXPECT_EQ(Records(b.book), (std::vector<Entry>{{key, 2, 1, 3}}));
  // Cluster 1 starts at 0 and holds 18 bytes; cluster 2 starts after it.
  EXPECT_EQ(b.index.substr(8, 16), LittleEndian(0, 4) + LittleEndian(18, 4) + LittleEndian(18, 4) + LittleEndian(0, 4));
  EXPECT_NE(b.stats.find("\t1 start = 0 size = 1\n\t2 start = 18 size = 0\n"), std::string::npos);
}

TEST_F(Builder, ExactlyOneBatch) {
  std::string temp;
  for (int i = 0; i < 5000; i++) temp += TempBytes(0x0007000000000000ull + (uint64_t)(i % 3), 1);
  Built b = Build(temp);
  // 5000 records fill a batch exactly. The progress line comes once for that batch and once more
  // at the end of the file, where nothing is left to add.
  EXPECT_EQ(b.out, "5000 positions so far ( max count = 3)\n5000 positions so far ( max count = 3)\n"
                   "3 unique positions\n");
  std::vector<Entry> r = Records(b.book);
  ASSERT_EQ(r.size(), 3u);
  EXPECT_EQ(r[0].white + r[1].white + r[2].white, 5000);
}

// A key merged in batch after batch stops at 65535; a key new to a later
// batch starts from zero, wherever it sorts in that batch.
TEST_F(Builder, CountersAcrossBatches) {
  // The busy key sorts before the other two yet first appears in the second batch, so it has to be
  // merged in ahead of entries that already have counts.
  const uint64_t busy = 0x0100000000000001ull, low = 0x0200000000000001ull, high = 0x0200000000000002ull;
  std::string temp;
  for (int i = 0; i < 2500; i++) temp += TempBytes(low, 1) + TempBytes(high, 1);  // batch 1
  temp += TempBytes(low, 0) + TempBytes(high, 0);                                // batch 2 begins
  for (int i = 0; i < 70000; i++) temp += TempBytes(busy, -1);
  Built b = Build(temp);
  EXPECT_EQ(b.status, 0);
  // The counters have 16 bits, and 70000 losses must stop at 65535 instead of wrapping round to
  // 4464.
  EXPECT_EQ(Records(b.book), (std::vector<Entry>{{busy, 0, 65535, 0}, {low, 2500, 0, 1}, {high, 2500, 0, 1}}));
  // The maximum is the number of keys in the fullest cluster, not a counter value: low and high
  // share cluster 0x0200, which gives 2.
  EXPECT_NE(b.out.find("\n75002 positions so far ( max count = 2)\n3 unique positions\n"), std::string::npos);
}

// Random keys, many sharing clusters: every cluster sorted, in its place,
// described by the index and the listing, with the counts of a plain tally.
TEST_F(Builder, ClustersSortedAndIndexed) {
  std::mt19937_64 random(7);
  std::map<uint64_t, Entry> tally;
  std::string temp;
  for (int i = 0; i < 12000; i++) {
    // Only the lowest bit of the second draw survives the shift by 63, so keys fall into clusters
    // 0 to 4 and 0x8000 to 0x8004. Keys with the top bit set would sort first if they were
    // compared as signed numbers.
    uint64_t key = ((random() % 5) << 48) | ((random() % 4) << 63) | (random() % 3000);
    int result = (int)(random() % 3) - 1;
    // A key seen for the first time gets an entry with zero counts.
    Entry& e = tally[key];
    e.key = key;
    (result == 1 ? e.white : result == -1 ? e.black : e.draws)++;
    temp += TempBytes(key, result);
  }
  Built b = Build(temp);
  ASSERT_EQ(b.status, 0);
  std::vector<Entry> expected;
  for (auto& kv : tally) expected.push_back(kv.second);
  std::sort(expected.begin(), expected.end(), [](const Entry& x, const Entry& y) { return x.key < y.key; });
  std::vector<Entry> r = Records(b.book);
  EXPECT_EQ(r, expected);
  ASSERT_EQ(b.index.size(), 524288u);
  int64_t next = 0;
  for (int i = 0; i < 65536; i++) {
    int64_t start = (int32_t)ReadLittleEndian(b.index, 8 * i, 4), size = (int32_t)ReadLittleEndian(b.index, 8 * i + 4, 4);
    // Clusters lie end to end without gaps, so each start equals the sum of the sizes before it.
    // Empty clusters keep to this too and carry the start of whatever follows.
    ASSERT_EQ(start, next) << i;
    ASSERT_EQ(size % 18, 0);
    // Reading the cluster number back from each key proves that the index range holds no record of
    // a neighbour.
    for (int64_t at = start; at < start + size; at += 18) EXPECT_EQ(ReadLittleEndian(b.book, at, 8) >> 48, (uint64_t)i);
    if (size) {
      // The listing gives the size in records while the index gives it in bytes, hence the
      // division by 18.
      EXPECT_NE(b.stats.find("\t" + std::to_string(i) + " start = " + std::to_string(start) +
                             " size = " + std::to_string(size / 18) + "\n"),
                std::string::npos);
    }
    next += size;
  }
  // Nothing may follow the last cluster.
  EXPECT_EQ(next, (int64_t)b.book.size());
  EXPECT_NE(b.stats.find(std::to_string(expected.size()) + " unique positions\n"), std::string::npos);
}

// Failures leave no new book behind: a book and index already there stay as
// they were, and the exit status is 1.
TEST_F(Builder, FailuresLeaveTheOldBook) {
  std::string temp = TempBytes(0x0001000000000001ull, 1) + TempBytes(0x0002000000000001ull, 1) +
                     TempBytes(0x0003000000000001ull, 1);
  WriteFile(dir.Path("book.bin"), "old book");
  WriteFile(dir.Path("index.dat"), "old index");

  Built missing = BuildFrom(dir.Path("missing.dat"));
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.out, "Cannot open temp file " + dir.Path("missing.dat") + "\n");

  // Three different keys need 54 bytes, one record more than the limit of 36 allows.
  Built too_big = Build(temp, 2 * 18);
  EXPECT_EQ(too_big.status, 1);
  EXPECT_NE(too_big.out.find("Opening book would be larger than 36 bytes"), std::string::npos);

  // The counter is static so that the lambda can use it without a capture; a capturing lambda
  // would not convert to a plain function pointer.
  static int allocations;
  allocations = 0;
  // The first two requests succeed and the third returns null, so memory runs out partway through
  // the build.
  SetBookRealloc([](void* p, size_t n) -> void* { return ++allocations > 2 ? nullptr : std::realloc(p, n); });
  Built no_memory = Build(temp);
  // The failing allocator is removed before the checks, so that it cannot affect later builds.
  SetBookRealloc(nullptr);
  EXPECT_EQ(no_memory.status, 1);
  EXPECT_NE(no_memory.out.find("Not enough memory for the opening book"), std::string::npos);

  for (const Built& b : {missing, too_big, no_memory}) {
    EXPECT_EQ(b.book, "old book");
    EXPECT_EQ(b.index, "old index");
  }
  // The new files are written under these temporary names, and a failed build must not leave them
  // behind.
  EXPECT_FALSE(FileExists(dir.Path("book.bin.new")));
  EXPECT_FALSE(FileExists(dir.Path("index.dat.new")));
}

TEST_F(Builder, UnwritableBookFile) {
  WriteFile(dir.Path("temp.dat"), TempBytes(0x0001000000000001ull, 1));
  std::string book = dir.Path("no/such/dir/book.bin");
  Built b;
  b.out = CaptureOutput([&] {
    b.status = BuildBook(dir.Path("temp.dat").c_str(), book.c_str(), dir.Path("index.dat").c_str(),
                         dir.Path("stats.txt").c_str());
  });
  EXPECT_EQ(b.status, 1);
  std::string message = "Cannot open opening book " + book + " for writing\n";
  EXPECT_NE(b.out.find(message), std::string::npos);
  // The message goes into the statistics file as well as to the output.
  EXPECT_NE(ReadFile(dir.Path("stats.txt")).find(message), std::string::npos);
  EXPECT_FALSE(FileExists(dir.Path("index.dat")));
  EXPECT_FALSE(FileExists(dir.Path("index.dat.new")));

  std::string index = dir.Path("no/such/dir/index.dat");
  b.out = CaptureOutput([&] {
    b.status = BuildBook(dir.Path("temp.dat").c_str(), dir.Path("book.bin").c_str(), index.c_str(),
                         dir.Path("stats.txt").c_str());
  });
  EXPECT_EQ(b.status, 1);
  EXPECT_NE(b.out.find("Cannot open index for opening book " + index + "\n"), std::string::npos);
  // Here the book could be opened but the index could not, and the book must still not appear
  // under its final name.
  EXPECT_FALSE(FileExists(dir.Path("book.bin")));
}

// The index is put in place after the book: when that fails, the book already
// renamed must give way to the one that was there before, so the pair on disk
// is the old pair.
TEST_F(Builder, FailedIndexRenameKeepsTheOldBook) {
  for (bool had_book : {true, false}) {
    // The second round must start without a book, so whatever the first one left is removed.
    std::remove(dir.Path("book.bin").c_str());
    if (had_book) WriteFile(dir.Path("book.bin"), "old book");
    // A directory stands where the index should go, and a plain file cannot be renamed onto a
    // directory. The -p lets the second round find it already there.
    ASSERT_EQ(std::system(("mkdir -p '" + dir.Path("index.dat") + "'").c_str()), 0);
    WriteFile(dir.Path("temp.dat"), TempBytes(0x0001000000000001ull, 1));
    int status = -1;
    std::string out = CaptureOutput([&] {
      status = BuildBook(dir.Path("temp.dat").c_str(), dir.Path("book.bin").c_str(), dir.Path("index.dat").c_str(),
                         dir.Path("stats.txt").c_str());
    });
    EXPECT_EQ(status, 1);
    EXPECT_NE(out.find("Cannot rename "), std::string::npos) << out;
    // With no earlier book, undoing the rename means that no book remains at all.
    EXPECT_EQ(FileExists(dir.Path("book.bin")), had_book);
    if (had_book) {
      EXPECT_EQ(ReadFile(dir.Path("book.bin")), "old book");
    }
    // The old book is set aside as book.bin.old during the exchange, and that copy must be gone
    // again along with the new files.
    for (const char* left : {"book.bin.new", "index.dat.new", "book.bin.old"})
      EXPECT_FALSE(FileExists(dir.Path(left))) << left;
  }
}
