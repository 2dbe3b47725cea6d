// Whole games from PGN text: tags, the words of the main line and the
// result, for the modes that replay a game from its first move to its last.
// The opening-book conversion keeps its own reader (pgn.h).
#pragma once
#include <istream>
#include <string>
#include <utility>
#include <vector>

// A tag value keeps at most this many characters; the rest is dropped with a note.
constexpr size_t PGN_TAG_VALUE_LIMIT = 65536;
// A move word keeps at most this many characters (enough for any move, and
// for a message naming a word that is none).
constexpr size_t PGN_WORD_LIMIT = 64;
constexpr size_t PGN_COMMENT_LIMIT = 256;

struct PgnGame {
  std::vector<std::pair<std::string, std::string>> tags;  // in the order read
  // The main line's move words with annotation marks, comments, variations,
  // move numbers and annotation glyphs left out ("Nf3+", "e8=Q", "O-O").
  std::vector<std::string> moves;
  // The first comment after each main-line move (its first
  // PGN_COMMENT_LIMIT characters), "" where there is none; one per move.
  std::vector<std::string> comments;
  // "1-0", "0-1", "1/2-1/2" or "*"; empty when the game text ended without one.
  std::string result;
  int first_line = 0;  // line of the file where the game starts, from 1
  // What the reader skipped or repaired, one message each (a malformed tag,
  // a comment never closed, NUL bytes).
  std::vector<std::string> notes;

  // The value of the first tag of that name, or nullptr.
  const std::string* Tag(const char* name) const;
};

class PgnGameReader {
 public:
  explicit PgnGameReader(std::istream& in) : in_(in) {}
  // The next game; false when the input holds no more (only blanks,
  // comments or escape lines).
  bool Next(PgnGame* game);
  // Bytes could not be read (as opposed to the input having ended).
  bool ReadFailed() const { return in_.bad(); }

 private:
  int Peek();
  int Get();
  void SkipLine();
  // Reads past a comment; its text goes to *keep (cut at the limit) when given.
  void SkipComment(PgnGame* record, std::string* keep = nullptr);
  void SkipVariation(PgnGame* record);
  void ReadTag(PgnGame* record);
  std::string ReadWord();

  std::istream& in_;
  int line_ = 1;
  bool line_start_ = true;
  bool nul_seen_ = false;
};

// The tag value with '\' and '"' escaped, as written between the quotes.
std::string EscapeTagValue(const std::string& value);
