// Small opening books written by hand for the tests, through the book's own
// record formats, and a scratch directory to hold them.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "book/book_format.h"

// Books as -buildbook would write them: each added line of coordinate moves
// from the initial position counts its results for every one of its moves.
class HandBook {
 public:
  // false when a move of the line is not legal where it is played.
  bool Add(const std::string& moves, int white_wins, int black_wins, int draws = 0);
  // Writes "book.bin" and "index.dat" under the given names.
  void Write(const std::string& book_name, const std::string& index_name) const;
  std::map<uint64_t, BookRecord> records;
};

// The book key of the move given in coordinates, played by side wtm in the
// current position; 0 when the move is not legal there.
uint64_t KeyOfMove(const std::string& coordinates, int wtm);

// A new game in the game record from the initial position, with the moves
// given in coordinates ("e2e4 e7e5"); false when one of them is not played.
bool StartGame(const std::string& moves);

// The files themselves, for damaged books.
void WriteIndexFile(const std::string& name, const std::vector<IndexEntry>& entries);
void WriteBookFile(const std::string& name, const std::vector<BookRecord>& records);

// A fresh empty directory of the test's own under the temporary directory,
// removed with its files when the object goes.
class ScratchDir {
 public:
  explicit ScratchDir(const std::string& tag);
  ~ScratchDir();
  std::string operator/(const std::string& file) const { return path_ + "/" + file; }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

void WriteTextFile(const std::string& name, const std::string& text);
std::string ReadFileBytes(const std::string& name);
