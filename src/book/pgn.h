// PGN games into the temporary book file.
#pragma once
#include "book/temp_file.h"

// Replays the first max_moves full moves of every finished game of the PGN
// file and writes one record per move into the temporary file. Returns the
// exit status: 0, or 1 when the temporary file cannot be created or written
// or the PGN file cannot be opened.
int ConvertPgn(const char* pgn_name, const char* temp_name, int max_moves);

// The reader's states: between sections, in a tag section, in a quoted tag
// value, in the move text of a game.
enum PgnState { PGN_IDLE, PGN_TAG, PGN_TAG_STRING, PGN_MOVES };

constexpr int PGN_BUF_SIZE = 16384;
// A tag section keeps its first 16300 characters, the move text of a game its
// first 16000 and, beyond that, its last PGN_TAIL_SIZE - 1, where the result
// is looked for when the kept start has none.
constexpr int PGN_TAG_LIMIT = 16300;
constexpr int PGN_MOVES_LIMIT = 16000;
constexpr int PGN_TAIL_SIZE = 64;

// The character-by-character reader of ConvertPgn, kept apart so that text
// can be fed to it directly.
class PgnReader {
 public:
  // Starts reading from the idle state; finished games go to out.
  void Start(TempFile* out, int max_moves);
  void ProcessPgnChar(char c);
  // The move text in the buffer is complete: converts it if it has a result.
  void ProcessGame();
  // End of input: the last game, if one is open.
  void Finish();
  PgnState State() const { return state_; }
  const char* Buffer() const { return buf_; }
  int Games() const { return games_; }

 private:
  void Append(char c, int limit);

  PgnState state_ = PGN_IDLE;
  int depth_ = 0;
  char buf_[PGN_BUF_SIZE] = {0};
  int length_ = 0;
  char tail_[PGN_TAIL_SIZE] = {0};  // the last characters past the moves limit
  int tail_length_ = 0;
  bool overflow_reported_ = false;
  int games_ = 0;
  int max_moves_ = 0;
  TempFile* out_ = nullptr;
};

// Replays the opening of one game from the initial position: for each move
// number up to full_moves, White's and Black's tokens after "n.", each written
// as a record with the result of result_tail. Stops at the first move number
// missing from the text and at the first token that is not a move. False when
// writing the temporary file failed.
bool ParsePgn(const char* text, long long full_moves, const char* result_tail, TempFile& out);
