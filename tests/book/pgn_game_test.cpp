// The whole-game PGN reader: what it keeps of a game's text, where games
// end, and what it does with broken text.
#include "book/pgn_game.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "book/pgn_games.h"

namespace {

std::string Joined(const std::vector<std::string>& words) {
  std::string s;
  for (const std::string& w : words) s += (s.empty() ? "" : " ") + w;
  return s;
}

}  // namespace

// Every kind of move-text element in one game: only the main line's moves stay.
TEST(PgnGameReader, KeepsTheMainLineOnly) {
  const std::string text =
      "% an escape line [Event \"no tag\"] 1. h4\n"
      "[Event \"A \\\"quoted\\\" \\\\ name\"]\n"
      "[White  \"W\"] [Black \"B\"]\n"
      "\n"
      "1.e4 e5!? 2. Nf3 {a comment (with a paren} Nc6 $14 3. Bb5 ; rest of line 3. h3\n"
      "3... a6 (3... Nf6 (3... d6 {nested}) 4. O-O) 4. Ba4?! Nf6 5. 0-0 b5 6. Bb3 d6\n"
      "7. c3 O-O 8. h3 Nb8 9. d4 Nbd7 10. c4 c6 11. cxb5 axb5 12. Nc3 Bb7 13. Bg5 b4\n"
      "14. Nb1 h6 15. Bh4 c5 16. dxe5 Nxe4 17. Bxe7 Qxe7 18. exd6 Qf6 19. Nbd2 Nxd6\n"
      "20. Nc4 Nxc4 21. Bxc4 Nb6 22. Ne5 Rae8 23. Bxf7+ Rxf7 24. Nxf7 Rxe1+ 25. Qxe1\n"
      "Kxf7 26. Qe3 Qg5 27. Qxg5 hxg5 28. b3 Ke6 29. a3 Kd6 30. axb4 cxb4 31. Ra5 Nd5\n"
      "32. f3 Bc8 33. Kf2 Bf5 34. Ra7 g6 35. Ra6+ Kc5 36. Ke1 Nf4 37. g3 Nxh3\n"
      "38. Kd2 Kb5 39. Rd6 Kc5 40. Ra6 Nf2 41. g4 Bd3 42. Re6 1/2-1/2\n";
  std::vector<PgnGame> games = ReadPgnGames(text);
  ASSERT_EQ(games.size(), 1u);
  const PgnGame& g = games[0];
  ASSERT_EQ(g.tags.size(), 3u);
  EXPECT_EQ(*g.Tag("Event"), "A \"quoted\" \\ name");
  EXPECT_EQ(EscapeTagValue(*g.Tag("Event")), "A \\\"quoted\\\" \\\\ name");
  EXPECT_EQ(*g.Tag("White"), "W");
  EXPECT_EQ(g.result, "1/2-1/2");
  EXPECT_EQ(g.first_line, 2);
  EXPECT_TRUE(g.notes.empty()) << g.notes[0];
  ASSERT_EQ(g.moves.size(), 83u);
  EXPECT_EQ(Joined(std::vector<std::string>(g.moves.begin(), g.moves.begin() + 12)),
            "e4 e5 Nf3 Nc6 Bb5 a6 Ba4 Nf6 O-O b5 Bb3 d6");
  EXPECT_EQ(g.moves.back(), "Re6");
  // The comment after a main-line move stays with it; one inside a variation does not.
  ASSERT_EQ(g.comments.size(), g.moves.size());
  for (size_t i = 0; i < g.comments.size(); i++)
    EXPECT_EQ(g.comments[i], i == 2 ? "a comment (with a paren" : "") << i;
  std::vector<PgnGame> long_comment = ReadPgnGames("1. e4 {" + std::string(1000, 'x') + "\nend} e5 *\n");
  ASSERT_EQ(long_comment.size(), 1u);
  EXPECT_EQ(long_comment[0].comments[0], std::string(PGN_COMMENT_LIMIT, 'x'));
}

// Where one game ends and the next begins, and the four results.
TEST(PgnGameReader, SplitsGames) {
  const std::string text =
      "[White \"a\"]\n1. e4 e5 1-0\n"
      "1. d4 d5 0-1 {after the result} 1. c4 *\n"
      "[White \"b\"]\n1. f4 e8=Q e8Q\n"  // no result: the tag ends it
      "[White \"c\"]\n[Black \"d\"]\n\n1. g4";
  std::vector<PgnGame> games = ReadPgnGames(text);
  ASSERT_EQ(games.size(), 5u);
  EXPECT_EQ(games[0].result, "1-0");
  EXPECT_EQ(Joined(games[1].moves), "d4 d5");
  EXPECT_EQ(games[1].result, "0-1");
  EXPECT_TRUE(games[1].tags.empty());
  EXPECT_EQ(games[2].result, "*");
  EXPECT_EQ(Joined(games[3].moves), "f4 e8=Q e8Q");
  EXPECT_EQ(games[3].result, "");
  EXPECT_EQ(games[4].tags.size(), 2u);
  EXPECT_EQ(Joined(games[4].moves), "g4");
  EXPECT_EQ(games[4].result, "");
  EXPECT_EQ(games[4].first_line, 6);
}

// Broken text: each problem gets a note and the reading goes on.
TEST(PgnGameReader, BrokenText) {
  struct Case {
    std::string text;
    const char* moves;
    const char* note;  // the start of the first note
  } cases[] = {
      {"1. e4 {never closed 2. d4 1-0", "e4", "comment opened at line 1 is never closed"},
      {"1. e4 (1. d4 (1. c4) 2. d5", "e4", "variation opened at line 1 is never closed"},
      {"[White \"x]\n1. e4 *", "e4", "tag at line 1 is malformed"},
      {"[White x]\n1. e4 *", "e4", "tag at line 1 is malformed"},
      {std::string("1. e4\0 e5 *", 11), "e4 e5", "NUL bytes read as blanks"},
      {"[Event \"" + std::string(70000, 'x') + "\"]\n1. e4 *", "e4", "tag Event is longer than 65536"},
  };
  for (const Case& c : cases) {
    std::vector<PgnGame> games = ReadPgnGames(c.text);
    ASSERT_EQ(games.size(), 1u) << c.text.substr(0, 40);
    EXPECT_EQ(Joined(games[0].moves), c.moves) << c.text.substr(0, 40);
    ASSERT_FALSE(games[0].notes.empty()) << c.text.substr(0, 40);
    EXPECT_EQ(games[0].notes[0].rfind(c.note, 0), 0u) << games[0].notes[0];
  }
  // A word of any length is kept to its first characters.
  std::vector<PgnGame> games = ReadPgnGames("1. " + std::string(100000, 'N') + " *");
  ASSERT_EQ(games.size(), 1u);
  EXPECT_EQ(games[0].moves[0].size(), PGN_WORD_LIMIT);
  // Nothing but blanks, comments and escape lines: no game.
  EXPECT_TRUE(ReadPgnGames("").empty());
  EXPECT_TRUE(ReadPgnGames("\n% escape\n{comment}\n; line\n  \n").empty());
}
