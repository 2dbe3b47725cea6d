/*
 * Reads PGN text, splits it into games and replays each one to add a temporary record per move.
 * ConvertPgn cuts the input into lines, FeedLine passes them on by character, and PgnReader
 * collects move text until a '[' or the end of input closes the game; ProcessGame then hands it to
 * ParsePgn. Games are replayed on the global pos, so a conversion overwrites the current position.
 * Start must precede the first character, and Finish must follow the last or the final game is
 * lost.
 */
#include "book/pgn.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <iostream>

#include "board/epd.h"
#include "book/san.h"
#include "core/assert.h"
#include "core/output.h"
#include "core/progress.h"
#include "movegen/make.h"

namespace {

// The signed cast makes bytes 128 to 255 negative, so they count as blanks along with the control
// characters.
bool IsBlank(char c) { return (signed char)c <= 32; }

bool IsResult(const char* token) {
  return std::strstr(token, "1-0") || std::strstr(token, "0-1") || std::strstr(token, "1/2-1/2");
}

// The result of a game's text: where its first "1/2-1/2", or failing that
// "1-0", or failing that "0-1" starts.
const char* FindResult(const char* text) {
  const char* r = std::strstr(text, "1/2-1/2");
  if (!r) r = std::strstr(text, "1-0");
  if (!r) r = std::strstr(text, "0-1");
  return r;
}

// Every game starts from the same position; it is set up once and copied,
// since a setup also clears the search's tables, which conversion never uses.
void SetGameStart() {
  static Position start;
  static bool ready = false;
  if (!ready) {
    SetInitialPosition();
    start = pos;
    ready = true;
  } else {
    pos = start;
  }
}

}  // namespace

// Returns false only when the temporary file has failed. A missing move number or a word that is
// no move ends the game early, but the records already added stay and the result is true.
bool ParsePgn(const char* text, long long full_moves, const char* result_tail, TempFile& out) {
  int8_t result = ResultByte(result_tail);
  SetGameStart();
  SaveState(0);
  uint64_t parent = pos.hash_key;
  for (long long n = 1; n <= full_moves; n++) {
    char number[32];
    std::snprintf(number, sizeof number, "%lld.", n);
    // The search restarts at the beginning for each number; with numbers in ascending order "1."
    // is met before the "1." inside "11.".
    const char* p = std::strstr(text, number);
    if (!p) break;
    p += std::strlen(number);
    for (int side = WHITE; side >= BLACK; side--) {
      while (*p && IsBlank(*p)) p++;
      char token[11];
      int k = 0;
      // A word longer than a move is cut for the conversion but skipped whole.
      for (; *p && !IsBlank(*p); p++)
        if (k < 10) token[k++] = *p;
      token[k] = 0;
      Move move = TestMove(token, side);
      if (!move) {
        if (!IsResult(token)) std::cout << "ParsePgn : move " << token << " couldn't be converted" << std::endl;
        return !out.Failed();
      }
      MakeMove(move, 0, side);
      // The record needs the key before the move and the key after it, so parent moves on only
      // once the record is added.
      if (!out.Add(parent, pos.hash_key, result)) return false;
      parent = pos.hash_key;
    }
  }
  return !out.Failed();
}

// ConvertPgn keeps one static reader, so all state left by an earlier conversion has to be cleared
// here.
void PgnReader::Start(TempFile* out, int max_moves) {
  state_ = PGN_IDLE;
  depth_ = 0;
  buf_[0] = 0;
  length_ = 0;
  tail_length_ = 0;
  overflow_reported_ = false;
  games_ = 0;
  max_moves_ = max_moves;
  out_ = out;
}

// Adds a character while there is room and keeps buf_ terminated, as ParsePgn and FindResult
// search it as a C string.
void PgnReader::Append(char c, int limit) {
  if (length_ < limit) {
    buf_[length_++] = c;
    buf_[length_] = 0;
    return;
  }
  if (state_ == PGN_MOVES) {
    // Past the limit only the end of the text is kept, for its result.
    if (tail_length_ == PGN_TAIL_SIZE - 1) {
      // Slides the window by one: if PGN_TAG_SIZE were 5, a full tail "abcd" followed by 'e' would
      // become "bcde", leaving the last place for the NUL.
      std::memmove(tail_, tail_ + 1, PGN_TAIL_SIZE - 2);
      tail_length_--;
    }
    tail_[tail_length_++] = c;
    tail_[tail_length_] = 0;
    if (!overflow_reported_)
      std::cout << "PGN reader : game text longer than " << PGN_MOVES_LIMIT
                << " characters, the moves beyond are ignored" << std::endl;
  } else if (state_ == PGN_TAG_STRING && !overflow_reported_) {
    std::cout << "buf = {\n" << buf_ << "\n}\n" << std::flush;
  }
  overflow_reported_ = true;
}

// Brackets count only outside quotes, so a ']' in a tag's value does not close the tag. For
// "[a[b]]" depth_ runs 1, 2, 1, 0, and the reader is idle again at the last bracket.
void PgnReader::ProcessPgnChar(char c) {
  // A NUL would end the text early: it counts as the blank it is.
  if (c == 0) c = ' ';
  switch (state_) {
    case PGN_IDLE:
      if (c == '[') {
        depth_ = 1;
        state_ = PGN_TAG;
        length_ = 0;
        overflow_reported_ = false;
        Append(c, PGN_TAG_LIMIT);
      } else if (!IsBlank(c)) {
        state_ = PGN_MOVES;
        length_ = 0;
        tail_length_ = 0;
        overflow_reported_ = false;
        Append(c, PGN_MOVES_LIMIT);
      }
      break;
    case PGN_TAG:
      if (c == '"') {
        state_ = PGN_TAG_STRING;
        Append(c, PGN_TAG_LIMIT);
      } else if (c == '[') {
        depth_++;
        Append(c, PGN_TAG_LIMIT);
      } else if (c == ']') {
        Append(c, PGN_TAG_LIMIT);
        if (--depth_ == 0) {
          length_ = 0;
          buf_[0] = 0;
          state_ = PGN_IDLE;
        }
      } else {
        Append(c, PGN_TAG_LIMIT);
      }
      break;
    case PGN_TAG_STRING:
      if (c == '"')
        state_ = PGN_TAG;
      else
        Append(c, PGN_TAG_LIMIT);
      break;
    case PGN_MOVES:
      if (c == '[') {
        depth_ = 1;
        // Must run before length_ is reset and the '[' is stored, since the game's text still lies
        // in buf_.
        ProcessGame();
        state_ = PGN_TAG;
        length_ = 0;
        overflow_reported_ = false;
        Append(c, PGN_TAG_LIMIT);
      } else {
        Append(c, PGN_MOVES_LIMIT);
      }
      break;
  }
}

// The tail is consulted only when the stored text has no result, and only if it was filled for
// this game. A game without a result adds no records but is still counted.
void PgnReader::ProcessGame() {
  const char* result = FindResult(buf_);
  if (!result && tail_length_) result = FindResult(tail_);
  if (result && out_) ParsePgn(buf_, max_moves_, result, *out_);
  games_++;
  if (games_ % 50 == 0) {
    std::cout << games_ << " so far" << std::endl;
    FlushBatchOutput();
  }
}

void PgnReader::Finish() {
  // No '[' follows the last game, so it is still pending here. Going idle afterwards makes a
  // second call harmless.
  if (state_ == PGN_MOVES) ProcessGame();
  state_ = PGN_IDLE;
}

namespace {

// Echoes one line (or one piece of a long line) as read and feeds it to the
// reader. A tag line becomes an empty tag section.
void FeedLine(PgnReader& reader, const char* line, int len) {
  std::cout.write(line, len);
  if (line[len - 1] != '\n') std::cout << '\n';
  std::cout.flush();
  if (std::memchr(line, '[', len) && std::memchr(line, ']', len)) {
    reader.ProcessPgnChar('[');
    reader.ProcessPgnChar('T');
    reader.ProcessPgnChar(']');
    return;
  }
  for (int i = 0; i < len; i++) {
    char c = line[i];
    // An escaped quote inside the move text must not open a string.
    if (c == '"' && i > 0 && line[i - 1] == '\\' && !(i + 1 < len && line[i + 1] == ']')) c = 'o';
    reader.ProcessPgnChar(c);
  }
}

// Longer lines are fed in pieces. Move text is unaffected, because the reader gathers characters
// across calls; the tag test sees one piece at a time.
constexpr int LINE_PIECE = 1023;

}  // namespace

int ConvertPgn(const char* pgn_name, const char* temp_name, int max_moves) {
  if (!temp_name) AssertFailed("filename", __FILE__, __LINE__);
  static TempFile writer;
  static PgnReader reader;
  if (!writer.Open(temp_name)) {
    std::cout << "Cannot create temp file " << temp_name << std::endl;
    return 1;
  }
  std::FILE* in = std::fopen(pgn_name, "rb");
  if (!in) {
    writer.Close();
    return 1;
  }
  reader.Start(&writer, max_moves);

  static char chunk[1 << 16];
  char line[LINE_PIECE + 1];
  int len = 0;
  size_t got;
  bool read_error = false;
  struct stat st;
  Progress progress("PGN conversion", "games", fstat(fileno(in), &st) == 0 ? (int64_t)st.st_size : 0);
  int64_t read_bytes = 0;
  // Stops early once the writer has failed. A read of 0 means the end or an error, which ferror
  // tells apart below.
  while (!writer.Failed() && (got = std::fread(chunk, 1, sizeof chunk, in)) > 0) {
    read_bytes += (int64_t)got;
    progress.Update(reader.Games(), read_bytes);
    for (size_t i = 0; i < got; i++) {
      line[len++] = chunk[i];
      if (chunk[i] == '\n' || len == LINE_PIECE) {
        FeedLine(reader, line, len);
        len = 0;
      }
    }
  }
  if (std::ferror(in)) read_error = true;
  // The last line may lack its newline and is still waiting in the buffer.
  if (len > 0 && !writer.Failed()) FeedLine(reader, line, len);
  // Finish can still add records, so it comes before the writer is closed.
  if (!writer.Failed()) reader.Finish();
  progress.Finish(reader.Games(), read_bytes);
  std::fclose(in);

  int status = 0;
  // Games read before the error are still converted; only the status tells that the input was cut
  // short.
  if (read_error) {
    std::cout << "Cannot read PGN file " << pgn_name << " to its end" << std::endl;
    status = 1;
  }
  if (!writer.Close()) {
    std::cout << "Cannot write temp file " << temp_name << std::endl;
    status = 1;
  }
  return status;
}
