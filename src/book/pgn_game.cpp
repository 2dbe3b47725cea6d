/*
 * Splits a PGN stream into games, one per call of Next, reading a character at a time with one
 * character of look-ahead. Next chooses a branch from the character Peek shows, and the skipping
 * and tag routines consume their construct from its opening character on, adding a note to the
 * game when it is broken. Get does the consuming, so the line count and line-start flag stay right
 * across calls. A game ends at its result, at a tag after move text, or at end of input.
 */
#include "book/pgn_game.h"

#include <cstring>

namespace {

// As in the book's reader: control characters, NUL and bytes above 127 separate words.
bool IsBlank(int c) { return (signed char)c <= 32; }

// Characters that end a word of move text.
bool EndsWord(int c) { return IsBlank(c) || std::strchr("{}();[]$!?.*", (char)c); }

bool IsTagNameChar(int c) { return !IsBlank(c) && !std::strchr("[]\"{}", (char)c); }

bool IsResult(const std::string& w) { return w == "1-0" || w == "0-1" || w == "1/2-1/2" || w == "*"; }

bool IsNumber(const std::string& w) {
  for (char c : w)
    if (c < '0' || c > '9') return false;
  return !w.empty();
}

std::string AtLine(int line) { return " at line " + std::to_string(line); }

}  // namespace

// Names are compared with case, and the pointer is good only while the game's tags stay unchanged.
const std::string* PgnGame::Tag(const char* name) const {
  for (const auto& t : tags)
    if (t.first == name) return &t.second;
  return nullptr;
}

int PgnGameReader::Peek() { return in_.peek(); }

int PgnGameReader::Get() {
  int c = in_.get();
  if (c == std::char_traits<char>::eof()) return c;
  if (c == 0) nul_seen_ = true;
  line_start_ = c == '\n';
  if (c == '\n') line_++;
  return c;
}

void PgnGameReader::SkipLine() {
  int c;
  while ((c = Get()) != EOF && c != '\n') {
  }
}

// Comments do not nest: the first '}' closes. An unclosed one swallows the rest of the input,
// hence the note with its opening line.
void PgnGameReader::SkipComment(PgnGame* game, std::string* keep) {
  int start = line_;
  Get();  // '{'
  int c;
  while ((c = Get()) != EOF) {
    if (c == '}') return;
    if (keep && keep->size() < PGN_COMMENT_LIMIT) keep->push_back(c == '\n' || c == '\r' ? ' ' : (char)c);
  }
  game->notes.push_back("comment opened" + AtLine(start) + " is never closed");
}

void PgnGameReader::SkipVariation(PgnGame* game) {
  int start = line_;
  int depth = 0;
  int c;
  while ((c = Peek()) != EOF) {
    // Comments are stepped over whole, so a parenthesis inside one does not change the depth. The
    // brace is only peeked at because SkipComment consumes it itself.
    if (c == '{') {
      SkipComment(game);
      continue;
    }
    if (c == ';') {
      SkipLine();
      continue;
    }
    Get();
    if (c == '(') depth++;
    // Nested variations count: "(a (b) c)" takes depth through 1, 2, 1 and 0, and only the last
    // ')' returns.
    if (c == ')' && --depth == 0) return;
  }
  game->notes.push_back("variation opened" + AtLine(start) + " is never closed");
}

void PgnGameReader::ReadTag(PgnGame* game) {
  int start = line_;
  Get();  // '['
  while (Peek() == ' ' || Peek() == '\t') Get();
  std::string name;
  while (Peek() != EOF && IsTagNameChar(Peek())) name.push_back((char)Get());
  while (Peek() == ' ' || Peek() == '\t') Get();
  bool ok = !name.empty() && Peek() == '"';
  std::string value;
  bool cut = false;
  if (ok) {
    Get();
    ok = false;
    int c;
    while ((c = Peek()) != EOF && c != '\n') {
      Get();
      if (c == '"') {
        ok = true;
        break;
      }
      // A backslash counts as an escape only before a quote or another backslash; elsewhere it
      // stays in the value.
      if (c == '\\' && (Peek() == '"' || Peek() == '\\')) c = Get();
      // A control character could not be written back inside quotes.
      if (IsBlank(c) && !((unsigned char)c & 0x80)) c = ' ';
      if (value.size() < PGN_TAG_VALUE_LIMIT)
        value.push_back((char)c);
      else
        cut = true;
    }
  }
  if (ok) {
    while (Peek() == ' ' || Peek() == '\t') Get();
    ok = Peek() == ']';
  }
  if (!ok) {
    game->notes.push_back("tag" + AtLine(start) + " is malformed and left out");
    // An unclosed value stops in front of the newline; skipping from there would lose the
    // following line, perhaps a good tag.
    if (Peek() != '\n') SkipLine();
    return;
  }
  Get();  // ']'
  if (cut)
    game->notes.push_back("tag " + name + " is longer than " + std::to_string(PGN_TAG_VALUE_LIMIT) +
                          " characters and cut");
  game->tags.emplace_back(name, value);
}

std::string PgnGameReader::ReadWord() {
  std::string word;
  while (Peek() != EOF && !EndsWord(Peek())) {
    int c = Get();
    // Characters past the limit are still consumed, otherwise the rest would come back as a second
    // word.
    if (word.size() < PGN_WORD_LIMIT) word.push_back((char)c);
  }
  return word;
}

bool PgnGameReader::Next(PgnGame* game) {
  *game = PgnGame();
  nul_seen_ = false;
  bool any = false;       // tags, moves or a result belong to this game
  bool in_moves = false;  // its move text has begun: a tag now starts the next game
  bool done = false;
  int c;
  while (!done && (c = Peek()) != EOF) {
    if (c == '%' && line_start_) {
      SkipLine();
      continue;
    }
    if (IsBlank(c)) {
      Get();
      continue;
    }
    if (!any) game->first_line = line_;
    switch (c) {
      case '[':
        if (in_moves) {
          // The '[' stays unread, so the next call starts with this tag.
          done = true;
          continue;
        }
        ReadTag(game);
        any = true;
        continue;
      case '{': {
        // The first comment after a move is kept with it.
        std::string* keep = nullptr;
        if (!game->comments.empty() && game->comments.back().empty()) keep = &game->comments.back();
        SkipComment(game, keep);
        continue;
      }
      case ';':
        SkipLine();
        continue;
      case '(':
        SkipVariation(game);
        continue;
      case '$':
        Get();
        while (Peek() >= '0' && Peek() <= '9') Get();
        continue;
      case ')': case ']': case '}': case '!': case '?': case '.':
        Get();
        continue;
    }
    // '*' ends words, so ReadWord would return nothing for it and the loop would not advance.
    std::string word = c == '*' ? std::string(1, (char)Get()) : ReadWord();
    any = true;
    in_moves = true;
    if (IsResult(word)) {
      game->result = word;
      done = true;
    } else if (!IsNumber(word)) {
      // Castling written with zeros, as some programs export it.
      if (word.rfind("0-0-0", 0) == 0 || word.rfind("0-0", 0) == 0)
        for (char& ch : word)
          if (ch == '0') ch = 'O';
      game->moves.push_back(word);
      // Adds the empty slot that keeps comments parallel to moves; the next comment fills it.
      game->comments.emplace_back();
    }
  }
  if (nul_seen_) game->notes.push_back("NUL bytes read as blanks");
  if (!any && game->first_line == 0) game->first_line = line_;
  return any;
}

// The reverse of the unescaping in ReadTag: a"b becomes a\"b and reads back as a"b.
std::string EscapeTagValue(const std::string& value) {
  std::string out;
  out.reserve(value.size());
  for (char c : value) {
    if (c == '\\' || c == '"') out.push_back('\\');
    out.push_back(c);
  }
  return out;
}
