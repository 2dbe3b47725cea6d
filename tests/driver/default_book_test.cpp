// A polyglot book found in the standard places when the user named none and
// the book folder holds no own book.
#include <string>
#include <vector>

#include "book/book.h"
#include "board/move_text.h"
#include "book/hand_book.h"
#include "book/polyglot.h"
#include "core/settings.h"
#include "driver/options.h"
#include "driver/uci.h"
#include "test_util.h"

namespace {

const char* const START = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -";

bool Has(const std::string& text, const std::string& what) { return text.find(what) != std::string::npos; }

class DefaultBook : public testing::Test {
 protected:
  void SetUp() override {
    InitEngineOnce();
    // A book of one game, built by Debian's polyglot: its only first move is 1. e4.
    WriteTextFile(dir / "game.pgn", "[Event \"x\"]\n[Result \"1-0\"]\n\n1. e4 e5 2. Nf3 Nc6 1-0\n");
    int status = -1;
    std::string out = RunCommand("cd '" + dir.Path() +
                                     "' && PATH=\"$PATH:/usr/games\" polyglot make-book -pgn game.pgn -bin made.bin "
                                     "-min-game 1 2>&1",
                                 &status);
    ASSERT_EQ(status, 0) << "polyglot (Debian's package polyglot) builds the test book:\n" << out;
    ASSERT_GT(ReadFileBytes(made).size(), 0u) << out;
    WriteTextFile(damaged, std::string(17, 'x'));
    use_books = 1;
    polyglot_book_file.clear();
    CloseBooks();
  }
  void TearDown() override {
    polyglot_book_file.clear();
    CloseBooks();
  }
  void CloseBooks() {
    OpenPolyglotBook("", nullptr);
    CollectMessages([](std::vector<std::string>* m) { OpenBook("", "", m); });
    SettleDefaultBook({}, nullptr);
  }
  std::string Settle(const std::vector<std::string>& places) {
    return CollectMessages([&](std::vector<std::string>* m) { SettleDefaultBook(places, m); });
  }
  std::string FirstBookMove() {
    ::SetUp(START);
    Move m = 0;
    CaptureOutput([&] { m = BookMove(1); });
    return m ? CoordinateText(m) : "none";
  }
  ScratchDir dir{"default_book"};
  const std::string made = dir / "made.bin", damaged = dir / "damaged.bin", missing = dir / "missing.bin",
                    empty = dir / "empty.bin";
};

}  // namespace

// The first place that holds a readable book wins; a missing file is passed
// over in silence, a damaged or empty one is reported; the book is said once.
TEST_F(DefaultBook, FirstReadableBookOfThePlaces) {
  WriteTextFile(empty, "");
  std::string out = Settle({missing, damaged, empty, made});
  EXPECT_TRUE(Has(out, "damaged.bin")) << out;
  // An empty file is no book: it is named and passed over.
  EXPECT_TRUE(Has(out, "Polyglot book " + empty + " : no entries, the next place is tried")) << out;
  EXPECT_FALSE(Has(out, "missing.bin")) << out;
  EXPECT_TRUE(Has(out, "Opening book : " + made + " (polyglot, found in the standard places)")) << out;
  EXPECT_EQ(DefaultBookInUse(), made);
  EXPECT_EQ(FirstBookMove(), "e2e4");
  EXPECT_EQ(Settle({made}), "");
  EXPECT_EQ(DefaultBookInUse(), made);
  // The UCI handshake says which book the engine plays from.
  EXPECT_TRUE(Has(CaptureOutput([] { RunUciText("uci\n"); }),
                  "info string opening book " + made + " (polyglot, found in the standard places)"));

  CloseBooks();
  EXPECT_EQ(Settle({missing}), "");
  EXPECT_EQ(DefaultBookInUse(), "");
  EXPECT_EQ(FirstBookMove(), "none");
}

// A book the user named, or an own book in the book folder, comes first: no
// book is looked for, and one found before is closed once they are there.
TEST_F(DefaultBook, NamedOrOwnBookComesFirst) {
  polyglot_book_file = made;
  EXPECT_EQ(Settle({made}), "");
  EXPECT_EQ(DefaultBookInUse(), "");
  polyglot_book_file.clear();

  Settle({made});
  ASSERT_EQ(DefaultBookInUse(), made);
  HandBook own;
  ASSERT_TRUE(own.Add("d2d4 d7d5", 5, 0));
  own.Write(dir / "book.bin", dir / "index.dat");
  CollectMessages([&](std::vector<std::string>* m) { OpenBook((dir / "book.bin").c_str(), (dir / "index.dat").c_str(), m); });
  ASSERT_TRUE(OwnBookOpen());
  Settle({made});
  EXPECT_EQ(DefaultBookInUse(), "");
  EXPECT_EQ(PolyglotBookName(), "");
  EXPECT_EQ(FirstBookMove(), "d2d4");
}
